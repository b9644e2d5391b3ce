#pragma once

#include <QString>
#include <functional>

struct RunningConfig;
class TranslationStore;

// What the main window does when it is asked to close.
enum class CloseAnswer
{
    Allow,
    MinimiseToTray, // refused; the program goes to the tray
    Refuse,
};

struct CloseState
{
    bool forcedClose = false;
    bool exitRequested = false;
    // The lines capturing a conversation now: a close would end their recordings.
    int recordingLines = 0;
};

// The questions a close may ask. `askCredentials` shows the login dialog and answers whether it
// was confirmed with the name and password of an existing user; `confirmRecordingClose` asks
// whether to close although the given number of lines are recording. Either may be empty.
struct CloseQuestions
{
    std::function<bool()> askCredentials;
    std::function<bool(int)> confirmRecordingClose;
};

// The close rules: a forced close is always allowed; with "Close in Tray" the window's close
// button only hides the program unless "Ieşire" was chosen; with "Close with password" the
// credentials of any user are asked for, and that question is the only one; otherwise a close
// while lines are recording is confirmed first.
CloseAnswer decideClose(const CloseState& state, const RunningConfig& config,
                        const CloseQuestions& questions);

// The question a close asks while `lines` lines are recording ("N linii înregistrează.
// Închideți?"; one line has its own singular text).
QString recordingCloseQuestion(const TranslationStore& tr, int lines);
