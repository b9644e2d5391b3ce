#include "launcher/launchertexts.h"

#include "shared/translationstore.h"

LauncherTexts LauncherTexts::designTexts()
{
    LauncherTexts t;
    t.startHint = QStringLiteral("Porneşte");
    t.pauseHint = QStringLiteral("Pauză");
    t.closeHint = QStringLiteral("Închide");
    t.hideHint = QStringLiteral("Ascunde");
    t.label = QStringLiteral("Porneşte Calvetra");
    t.secondsLeft = QStringLiteral("%1 s rămase");
    return t;
}

LauncherTexts LauncherTexts::lookUp(const TranslationStore& translations)
{
    LauncherTexts t;
    t.startHint = translations.GetTranslation(QStringLiteral("ID0144"));
    t.pauseHint = translations.GetTranslation(QStringLiteral("ID0145"));
    t.resumeHint = translations.GetTranslation(QStringLiteral("ID0049"));
    t.closeHint = translations.GetTranslation(QStringLiteral("ID0146"));
    t.hideHint = translations.GetTranslation(QStringLiteral("ID0147"));
    t.label = translations.GetTranslation(QStringLiteral("ID0077"));
    t.secondsLeft = translations.GetTranslation(QStringLiteral("ID1108"));
    return t;
}

QString LauncherTexts::barText(int percent, int seconds) const
{
    const QString shown = QString::number(percent) + u'%';
    if (secondsLeft.isEmpty())
        return shown;
    return shown + QStringLiteral(" · ") + fillMarkers(secondsLeft, {QString::number(seconds)});
}

namespace LauncherMessages {

QString folderNotWritableFallback()
{
    return QStringLiteral("Start cannot run: the program folder %1 cannot be written (%2).");
}

} // namespace LauncherMessages
