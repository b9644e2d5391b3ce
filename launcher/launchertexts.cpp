#include "launcher/launchertexts.h"

#include <QtGlobal>

LauncherTexts LauncherTexts::designTexts()
{
    LauncherTexts t;
    t.startHint = QStringLiteral("Porneşte");
    t.pauseHint = QStringLiteral("Pauză");
    t.closeHint = QStringLiteral("Închide");
    t.hideHint = QStringLiteral("Ascunde");
    t.label = QStringLiteral("Porneşte Calvetra");
    return t;
}

namespace LauncherMessages {

namespace {

struct Row
{
    const char* id;
    const char16_t* romanian;
    const char16_t* english;
};

constexpr Row kRows[] = {
    {kFolderNotWritable, u"Start nu poate rula: în dosarul programului %1 nu se poate scrie (%2).",
     u"Start cannot run: the program folder %1 cannot be written (%2)."},
};

} // namespace

QString text(const char* id, int language)
{
    for (const Row& row : kRows) {
        if (qstrcmp(row.id, id) != 0)
            continue;
        if (language == 0)
            return QString::fromUtf16(row.romanian);
        if (language == 1)
            return QString::fromUtf16(row.english);
        return QString();
    }
    return QString();
}

} // namespace LauncherMessages
