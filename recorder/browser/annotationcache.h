#pragma once

#include "recorder/archive/annotationarchive.h"

#include <QDate>
#include <QString>
#include <map>

struct CallRecordRow;
class TranslationStore;

// The notes and holds of the rows the call list shows, read a day at a time from the
// annotation archive and kept until that day's annotations change (forget) or more than
// kMaxDays days are held. A day whose annotations cannot be read shows none (traced once).
class AnnotationCache
{
public:
    static constexpr int kMaxDays = 64;

    explicit AnnotationCache(AnnotationArchive& archive) : m_archive(archive) {}

    // What is noted on `row`; null when nothing is.
    const RowAnnotations* of(const CallRecordRow& row);
    void forget(const QDate& day) { m_days.erase(day); }
    void forgetAll() { m_days.clear(); }

private:
    AnnotationArchive& m_archive;
    std::map<QDate, std::map<QString, RowAnnotations>> m_days;
};

// The tooltip of a row with annotations: the note with its author and time, and the hold with
// who set it and when, one per line; empty when nothing is noted.
QString annotationTooltip(const RowAnnotations& annotations, const TranslationStore& tr);
// What a screen reader hears after the row's date: ", with a note", ", evidence hold".
QString annotationAccessibleText(const RowAnnotations& annotations, const TranslationStore& tr);
