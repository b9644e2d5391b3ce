#include "recorder/browser/calllistcolumns.h"

#include "recorder/archive/callrecordrow.h"

#include <array>

namespace CallListColumns {

QString fieldName(int column)
{
    const QStringList& names = CallRecordRow::columns();
    return column >= 0 && column < names.size() ? names.at(column) : QString();
}

QString untranslatedTitle(int column)
{
    static const std::array<QString, Count> kTitles = {
        QStringLiteral("Data"),
        QStringLiteral("Ora"),
        QStringLiteral("Interior"),
        QStringLiteral("Numar format / CLIP"),
        QStringLiteral("Trunchi"),
        QStringLiteral("Durata conversatie"),
        QStringLiteral("Durata inregistrare"),
        QStringLiteral("Tip apel"),
        QStringLiteral("ID Recording"),
        QStringLiteral("Tip"),
        QStringLiteral("Voice"),
        QStringLiteral("Extensia"),
        QString(),
    };
    return column >= 0 && column < Count ? kTitles[size_t(column)] : QString();
}

int defaultWidth(int column)
{
    static constexpr std::array<int, Count> kWidths = {15, 12, 15, 32, 15, 22, 22, 15, 20};
    return column >= 0 && column < Count ? kWidths[size_t(column)] : 0;
}

ExtensionTitleIds extensionTitleIds(bool c5Visible, bool c6Visible)
{
    if (c5Visible && c6Visible)
        return {QStringLiteral("ID0031"), QStringLiteral("ID0032")};
    return {QStringLiteral("ID0070"), QStringLiteral("ID0071")};
}

} // namespace CallListColumns
