#include "recorder/browser/filtersummary.h"

#include "shared/formatdt.h"
#include "shared/translationstore.h"

#include <QStringList>

namespace {

QString text(const TranslationStore& tr, const char* id)
{
    return tr.GetTranslation(QString::fromLatin1(id));
}

QString at(const QDate& day, const QTime& time)
{
    return FormatDT::date(day) + u' ' + FormatDT::time(time);
}

// The kinds' captions when some are off; none when all six are on or all off (the same rows).
QStringList narrowingKinds(const FilterCriteria& c, const TranslationStore& tr)
{
    const std::pair<bool, const char*> kinds[] = {
        {c.incoming, "ID0060"}, {c.outgoing, "ID0061"},        {c.internal, "ID0062"},
        {c.messages, "ID0063"}, {c.voiceRecordings, "ID0064"}, {c.soundRecordings, "ID0065"},
    };
    QStringList on;
    for (const auto& [checked, id] : kinds)
        if (checked)
            on.append(text(tr, id));
    if (on.size() == int(std::size(kinds)))
        on.clear();
    return on;
}

} // namespace

QString filterSummary(const FilterCriteria& c, qint64 rows, bool cancelled,
                      const TranslationStore& tr)
{
    const QString counted = tr.GetTranslation(
        QStringLiteral("ID1102"), {QString::number(rows), at(c.S, c.T1), at(c.E, c.T2)});
    // Without the text of the language nothing is shown rather than conditions without it.
    if (counted.isEmpty())
        return {};
    QStringList parts{counted};
    const std::pair<const QString&, const char*> conditions[] = {
        {c.extension, "ID0031"}, {c.number, "ID0032"}, {c.trunk, "ID0033"}};
    for (const auto& [value, id] : conditions)
        if (!value.isEmpty())
            parts.append(text(tr, id) + QStringLiteral(": ") + value);
    const QStringList kinds = narrowingKinds(c, tr);
    if (!kinds.isEmpty())
        parts.append(kinds.join(QStringLiteral(", ")));
    QString summary = parts.join(QStringLiteral("; "));
    if (cancelled)
        summary += u' ' + text(tr, "ID1103");
    return summary;
}
