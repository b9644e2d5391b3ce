#include "recorder/browser/annotationcache.h"

#include "recorder/archive/callrecordrow.h"
#include "shared/formatdt.h"
#include "shared/translationstore.h"

#include <exception>

namespace {

const QString kNoteTooltipId = QStringLiteral("ID1403");
const QString kHoldTooltipId = QStringLiteral("ID1404");
const QString kWithNoteId = QStringLiteral("ID1415");
const QString kHeldId = QStringLiteral("ID1416");

QString shownTime(const QDateTime& t)
{
    return t.isValid() ? FormatDT::date(t.date()) + u' ' + FormatDT::time(t.time()) : QString();
}

} // namespace

const RowAnnotations* AnnotationCache::of(const CallRecordRow& row)
{
    const QDate day = AnnotationArchive::dayOf(row);
    if (!day.isValid() || row.cnp.isEmpty())
        return nullptr;
    auto found = m_days.find(day);
    if (found == m_days.end()) {
        if (int(m_days.size()) >= kMaxDays)
            m_days.clear();
        std::map<QString, RowAnnotations> annotations;
        try {
            annotations = m_archive.ofDay(day);
        } catch (const std::exception& e) {
            qWarning("call list: the notes of %s cannot be read: %s",
                     qPrintable(FormatDT::date(day)), e.what());
        }
        found = m_days.emplace(day, std::move(annotations)).first;
    }
    const auto annotation = found->second.find(row.cnp);
    return annotation == found->second.end() ? nullptr : &annotation->second;
}

QString annotationTooltip(const RowAnnotations& annotations, const TranslationStore& tr)
{
    QStringList lines;
    if (annotations.note)
        lines << tr.GetTranslation(kNoteTooltipId,
                                   {annotations.note->author, shownTime(annotations.note->written)})
              << annotations.note->text;
    if (annotations.hold)
        lines << tr.GetTranslation(kHoldTooltipId,
                                   {annotations.hold->setBy, shownTime(annotations.hold->since)});
    return lines.join(u'\n');
}

QString annotationAccessibleText(const RowAnnotations& annotations, const TranslationStore& tr)
{
    QString text;
    if (annotations.note)
        text += QStringLiteral(", ") + tr.GetTranslation(kWithNoteId);
    if (annotations.hold)
        text += QStringLiteral(", ") + tr.GetTranslation(kHeldId);
    return text;
}
