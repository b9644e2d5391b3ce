#pragma once

#include <QString>

// The five texts of the launcher window: the four buttons' hints (the pause button has one
// while counting and one while paused) and the label under the bar.
struct LauncherTexts
{
    QString startHint;  // ID0144
    QString pauseHint;  // ID0145, while the countdown runs
    QString resumeHint; // ID0049, while the countdown is paused
    QString closeHint;  // ID0146
    QString hideHint;   // ID0147
    QString label;      // ID0077

    // The texts the window is built with (ID0049 has none).
    static LauncherTexts designTexts();
};

// The launcher's own messages, ids ID0300 … ID0319, each in Romanian (language 0) and English
// (language 1); another language gives an empty text.
namespace LauncherMessages {

// "%1": the program folder, "%2": what the system answered.
inline constexpr const char* kFolderNotWritable = "ID0300";

QString text(const char* id, int language);

} // namespace LauncherMessages
