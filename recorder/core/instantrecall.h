#pragma once

#include "recorder/audio/lines/linerecall.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class AudioLines;
class PlaybackControl;
class StorageTexts;
struct CurrentUser;
struct RunningConfig;

// The lines `user` may recall, in line order: an operator ("User") the lines that are on and
// whose identifier is the operator's extension; a supervisor or an administrator every line
// that is on; nobody logged in, none.
std::vector<int> recallableLines(const CurrentUser& user, const RunningConfig& config);

// "Reascultă": plays what a line has captured of the conversation in progress (at most the
// last "Recall minutes" of it) through the main window's player while the line goes on
// recording, and writes the playback to the audit trail. The line's run and segment are only
// copied from (on the main thread, which alone appends to them): the capture thread, the run
// step and the line's files never see the recall.
class InstantRecall : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Played,
        NotAllowed,      // not a line this user may recall
        NothingCaptured, // nothing with sound lately
        NotPlayed,       // the output device did not open
    };

    // `audit` writes one row for the user logged in (action, object).
    using AuditWriter = std::function<void(const QString& action, const QString& object)>;

    InstantRecall(AudioLines& lines, PlaybackControl& playback, const RunningConfig& config,
                  const CurrentUser& user, const StorageTexts& texts, AuditWriter audit,
                  QObject* parent = nullptr);

    std::vector<int> lines() const { return recallableLines(m_user, m_config); }
    // Line `n` is the line of the user's extension.
    bool ownLine(int n) const;
    // The span played at most, from "Recall minutes".
    qint64 spanMs() const;

    // Recalls line `n` (1 ... 8) for the user logged in.
    Outcome Reasculta(int n);
    // What the last Reasculta took from the line (Source::Nothing before the first).
    const RecallSnapshot& lastSnapshot() const { return m_last; }

    // The line as the chooser and the audit trail name it: "linia 5 (105)".
    QString lineName(int n) const;
    // What the window shows after a recall of line `n` with `outcome`.
    QString outcomeText(int n, Outcome outcome) const;

Q_SIGNALS:
    // A recall of line `line` began to play `playedMs` of its conversation.
    void recallStarted(int line, qint64 playedMs);

private:
    AudioLines& m_lines;
    PlaybackControl& m_playback;
    const RunningConfig& m_config;
    const CurrentUser& m_user;
    const StorageTexts& m_texts;
    AuditWriter m_audit;
    RecallSnapshot m_last;
};
