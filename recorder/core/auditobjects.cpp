#include "recorder/core/auditobjects.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/base/storagetexts.h"

namespace AuditObjects {

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

QString flag(const StorageTexts& texts, bool on)
{
    return texts.message(on ? QStringLiteral("ID0917") : QStringLiteral("ID0918"), {});
}

QString languageName(int language, const QStringList& names)
{
    const QString name =
        language >= 0 && language < names.size() ? names.at(language).trimmed() : QString();
    return name.isEmpty() ? QString::number(language) : name;
}

} // namespace

QString call(const StorageTexts& texts, const CallRecordRow& row)
{
    return texts.message(QStringLiteral("ID0910"),
                         {row.c1.toString(QStringLiteral("yyyy-MM-dd")),
                          row.c2.toString(QStringLiteral("hh:mm:ss")), row.c12,
                          row.c4.isEmpty() ? QStringLiteral("-") : row.c4, row.c9});
}

QString saved(const StorageTexts& texts, const CallRecordRow& row, const QString& file)
{
    return call(texts, row) + kArrow + file;
}

QString languageChange(const StorageTexts& texts, const LanguageState& before,
                       const LanguageState& after, const QStringList& names)
{
    QStringList changes;
    if (before.language != after.language)
        changes << texts.message(QStringLiteral("ID0911"), {languageName(before.language, names),
                                                            languageName(after.language, names)});
    if (before.rightAlignment != after.rightAlignment)
        changes << texts.message(QStringLiteral("ID0912"), {flag(texts, before.rightAlignment),
                                                            flag(texts, after.rightAlignment)});
    if (before.forceRightToLeft != after.forceRightToLeft)
        changes << texts.message(QStringLiteral("ID0913"), {flag(texts, before.forceRightToLeft),
                                                            flag(texts, after.forceRightToLeft)});
    return changes.join(QStringLiteral("; "));
}

} // namespace AuditObjects
