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
    return t;
}

namespace LauncherMessages {

QString folderNotWritableFallback()
{
    return QStringLiteral("Start cannot run: the program folder %1 cannot be written (%2).");
}

} // namespace LauncherMessages
