#pragma once

#include "recorder/browser/calllistorder.h"

struct FilterCriteria;

// The filter's conditions on the rows' annotations, kept apart from the conditions on the
// call-record columns: they read the day's annotation file (AnnotationArchive), which the day
// reader attaches as the schema kAnnotationSchema beside the day archive while it reads a day.
namespace AnnotationFilter {

inline const QString kAnnotationSchema = QStringLiteral("notes");

// Whether `criteria` asks anything of the annotations; a day without an annotation file then
// has no matching row.
bool needed(const FilterCriteria& criteria);
// " AND ..." over the row's record id (CNP) with every value bound: its note holds the text
// (compared case-folded, taken literally), it is held. Empty when nothing is asked.
ListQuery condition(const FilterCriteria& criteria);

} // namespace AnnotationFilter
