#include "recorder/base/storagetexts.h"

#include "shared/translationstore.h"

#include <algorithm>

QString StorageTexts::idOf(int id)
{
    return QStringLiteral("ID%1").arg(id, 4, 10, QLatin1Char('0'));
}

QString StorageTexts::text(int id) const
{
    return m_translations.GetTranslation(idOf(id));
}

QString StorageTexts::message(int id, const QStringList& values) const
{
    return message(idOf(id), values);
}

QString StorageTexts::message(const QString& id, const QStringList& values) const
{
    const QString shown = m_translations.GetTranslation(id, values);
    return shown.isEmpty() ? (QStringList{id} + values).join(u' ') : shown;
}

QString StorageTexts::sizeText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    if (bytes >= kGiB)
        return QString::number(double(bytes) / double(kGiB), 'f', 1) + QStringLiteral(" GiB");
    if (bytes >= kMiB)
        return QString::number(bytes / kMiB) + QStringLiteral(" MiB");
    return QString::number(std::max<qint64>(bytes, 0) / kKiB) + QStringLiteral(" KiB");
}
