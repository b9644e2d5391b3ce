#pragma once

#include "recorder/browser/filtercriteria.h"

#include <QString>

class TranslationStore;

// What the line above a filter result says: how many rows it holds and the criteria it was
// made with (the range, then each text condition that is set, then the kinds when they narrow
// it), and that the run was stopped when it was. Empty when the table has no text for the
// count in the current language.
QString filterSummary(const FilterCriteria& criteria, qint64 rows, bool cancelled,
                      const TranslationStore& tr);
