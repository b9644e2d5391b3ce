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

namespace CallListColumns {

QString titleId(int column, bool c5Visible, bool c6Visible)
{
    static const std::array<QString, kShownCount> kIds = {
        QStringLiteral("ID0029"), QStringLiteral("ID0030"), QStringLiteral("ID0031"),
        QStringLiteral("ID0032"), QStringLiteral("ID0033"), QStringLiteral("ID0034"),
        QStringLiteral("ID0035"), QStringLiteral("ID0036"),
    };
    if (column == C3)
        return extensionTitleIds(c5Visible, c6Visible).c3;
    if (column == C4)
        return extensionTitleIds(c5Visible, c6Visible).c4;
    return column >= 0 && column < kShownCount ? kIds[size_t(column)] : QString();
}

const QStringList& titleIds()
{
    static const QStringList kIds = [] {
        QStringList ids;
        for (int column = 0; column < kShownCount; ++column)
            ids << titleId(column, true, true);
        ids << extensionTitleIds(false, false).c3 << extensionTitleIds(false, false).c4;
        return ids;
    }();
    return kIds;
}

} // namespace CallListColumns
