#include "recorder/base/storagetexts.h"

#include "shared/translationstore.h"

#include <algorithm>

namespace {

QString fillMarkers(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const qsizetype index = text.at(i + 1).unicode() - u'1';
            if (index < values.size()) {
                out += values.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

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
    TranslationStore plain = m_translations;
    LanguageState state = plain.state();
    const bool reverse = state.forceRightToLeft;
    state.forceRightToLeft = false;
    plain.setState(state);
    const QString looked = plain.GetTranslation(id);
    const QString filled =
        looked.isEmpty() ? (QStringList{id} + values).join(u' ') : fillMarkers(looked, values);
    return reverse && !looked.isEmpty() ? DreaptaStanga(filled) : filled;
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
