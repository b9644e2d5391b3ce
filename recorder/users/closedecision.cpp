#include "recorder/users/closedecision.h"

#include "recorder/base/runningconfig.h"
#include "shared/translationstore.h"

namespace {

// A question that fails lets the close go ahead: a recorder that cannot be closed is worse.
CloseAnswer answerOf(const char* question, const std::function<bool()>& ask)
{
    try {
        return ask() ? CloseAnswer::Allow : CloseAnswer::Refuse;
    } catch (...) {
        qWarning("close decision: %s failed; the close goes ahead", question);
        return CloseAnswer::Allow;
    }
}

} // namespace

CloseAnswer decideClose(const CloseState& state, const RunningConfig& config,
                        const CloseQuestions& questions)
{
    if (state.forcedClose)
        return CloseAnswer::Allow;
    if (config.closeInTray && !state.exitRequested)
        return CloseAnswer::MinimiseToTray;
    if (config.closeWithPassword && questions.askCredentials)
        return answerOf("the credential check", questions.askCredentials);
    if (state.recordingLines > 0 && questions.confirmRecordingClose)
        return answerOf("the question about recording lines",
                        [&] { return questions.confirmRecordingClose(state.recordingLines); });
    return CloseAnswer::Allow;
}

QString recordingCloseQuestion(const TranslationStore& tr, int lines)
{
    if (lines == 1)
        return tr.GetTranslation(QStringLiteral("ID1101"));
    return tr.GetTranslation(QStringLiteral("ID1100"), {QString::number(lines)});
}
