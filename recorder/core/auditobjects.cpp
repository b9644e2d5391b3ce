#include "recorder/core/auditobjects.h"

#include "recorder/archive/callrecordrow.h"

namespace AuditObjects {

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString languageName(int language, const QStringList& names)
{
    const QString name =
        language >= 0 && language < names.size() ? names.at(language).trimmed() : QString();
    return name.isEmpty() ? QString::number(language) : name;
}

} // namespace

QString call(const CallRecordRow& row)
{
    return QStringLiteral("%1 %2, line %3, number %4, recording %5")
        .arg(row.c1.toString(QStringLiteral("yyyy-MM-dd")),
             row.c2.toString(QStringLiteral("hh:mm:ss")), row.c12,
             row.c4.isEmpty() ? QStringLiteral("-") : row.c4, row.c9);
}

QString saved(const CallRecordRow& row, const QString& file)
{
    return call(row) + kArrow + file;
}

QString languageChange(const LanguageState& before, const LanguageState& after,
                       const QStringList& names)
{
    QStringList changes;
    if (before.language != after.language)
        changes << QStringLiteral("language: ") + languageName(before.language, names) + kArrow +
                       languageName(after.language, names);
    if (before.rightAlignment != after.rightAlignment)
        changes << QStringLiteral("right alignment: ") + flag(before.rightAlignment) + kArrow +
                       flag(after.rightAlignment);
    if (before.forceRightToLeft != after.forceRightToLeft)
        changes << QStringLiteral("right to left: ") + flag(before.forceRightToLeft) + kArrow +
                       flag(after.forceRightToLeft);
    return changes.join(QStringLiteral("; "));
}

} // namespace AuditObjects
