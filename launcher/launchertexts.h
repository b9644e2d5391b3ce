#pragma once

#include <QString>

class TranslationStore;

// The texts of the launcher window: the four buttons' hints (the pause button has one while
// counting and one while paused), the label under the bar and the seconds left on the bar.
struct LauncherTexts
{
    QString startHint;   // ID0144
    QString pauseHint;   // ID0145, while the countdown runs
    QString resumeHint;  // ID0049, while the countdown is paused
    QString closeHint;   // ID0146
    QString hideHint;    // ID0147
    QString label;       // ID0077
    QString secondsLeft; // ID1108, "%1": the seconds before the recorder is started

    // What the countdown bar shows: the percentage, then the seconds left when there is a
    // text for them.
    QString barText(int percent, int secondsLeft) const;

    // The texts the window is built with (ID0049 has none).
    static LauncherTexts designTexts();
    // The texts of the current language; an id without a text gives an empty one.
    static LauncherTexts lookUp(const TranslationStore& translations);
};

// The launcher's own messages (ids ID0300 … ID0319).
namespace LauncherMessages {

// A program folder in which no file can be created. "%1": the folder, "%2": what the system
// answered.
inline const QString kFolderNotWritableId = QStringLiteral("ID0300");
// Its English text, for when the table has none in the current language: the launcher ends
// with this message, which must say something.
QString folderNotWritableFallback();

} // namespace LauncherMessages
