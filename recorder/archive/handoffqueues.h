#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>

// The two queues by which the audio lines and the call-accounting connection hand work to the
// archive's queue pump: message file names of finished recordings, and received call-detail
// lines. The queue keeps its own bound on waiting lines, so that a flooding peer cannot
// exhaust memory, and signals the pump when work arrives.
class HandOffQueues : public QObject
{
    Q_OBJECT

public:
    // What a call-accounting server resends after an outage, at most.
    static constexpr qsizetype kMaxCallLines = 100000;
    // The characters of all waiting lines together (64 MiB of text): the bound holds however
    // long the lines a peer sends.
    static constexpr qsizetype kMaxCallLineChars = 32 * 1024 * 1024;

    using QObject::QObject;

    // A line handed off a recording: its message file name (without folder).
    void queueRecording(const QString& messageFile);
    // Appends received call-detail lines in order. Lines past either bound are dropped; returns
    // how many were.
    int queueCallLines(const QStringList& lines);

    bool hasRecordings() const { return !m_recordings.isEmpty(); }
    QString takeRecording() { return m_recordings.takeFirst(); }
    bool hasCallLines() const { return !m_callLines.isEmpty(); }
    qsizetype callLineCount() const { return m_callLines.size(); }
    QString takeCallLine();
    // The lines still waiting, oldest first.
    const QStringList& callLines() const { return m_callLines; }
    // Takes every waiting line, oldest first.
    QStringList takeCallLines();

    // Empties both queues (the start-up sequence creates them afresh).
    void clear();

Q_SIGNALS:
    void recordingQueued();
    void callLinesQueued();

private:
    QStringList m_recordings;
    QStringList m_callLines;
    qsizetype m_callLineChars = 0;
};
