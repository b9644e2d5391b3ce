#include "recorder/browser/exportreport.h"

#include "recorder/base/storagetexts.h"

#include <QDir>

namespace ExportReport {

QString done(const StorageTexts& texts, int written, int failed, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    QString text = written == 1
                       ? texts.message(QStringLiteral("ID0901"), {shown})
                       : texts.message(QStringLiteral("ID0900"), {QString::number(written), shown});
    if (failed > 0)
        text += QStringLiteral("; ") +
                texts.message(QStringLiteral("ID0902"), {QString::number(failed)});
    return text;
}

QString saveFailed(const StorageTexts& texts, const QString& file)
{
    return texts.message(QStringLiteral("ID0903"), {QDir::toNativeSeparators(file)});
}

} // namespace ExportReport
