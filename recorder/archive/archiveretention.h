#pragma once

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

class AnnotationArchive;
class ArchivePaths;
class AuditTrail;
class CallLineConsumer;
class Clock;
class PendingCallLines;
class EventLog;
class StorageTexts;
struct RunningConfig;

// What the retention uses of the recorder.
struct RetentionContext
{
    const Clock& clock;
    // keepArchiveDays: 0 = off.
    const RunningConfig& config;
    const ArchivePaths& paths;
    // Where recordings wait to be stored ("Messages/").
    QString messagesFolder;
    EventLog& events;
    const StorageTexts& texts;
    AuditTrail& audit;
    // The call-detail lines not stored yet (the queue pump's, taken up from
    // Messages/CallLines.pending when the pump is enabled), and the day each is stored in.
    const PendingCallLines& pendingCallLines;
    const CallLineConsumer& callLines;
    // The evidence holds: a day with a held row (or whose annotations cannot be read) stays.
    AnnotationArchive& annotations;
};

// "Keep the archive for N days": once a day the day folders older than N days (their date
// more than N days before today) are removed, oldest first, one folder per step of a short
// timer so that the window keeps drawing while a year of folders goes. Never today's folder,
// never the folder of a day for which a recording still waits in Messages/ (it would be
// stored there) nor of a day for which a call-detail line waits in Messages/CallLines.pending,
// nor of a day with a row under an evidence hold ("Probă") until the hold is lifted,
// and only folders of the archive's own form (Year_yyyy/<month>/Day_dd).
// Every removal is an event and a row of the audit trail. Off by default.
class ArchiveRetention : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckPeriodMs = 60000;
    static constexpr int kStepPeriodMs = 10;
    static inline const QString kAuditUser = QStringLiteral("Calvetra");

    struct DayFolder
    {
        QDate date;
        QString path; // ends with "/"
    };

    explicit ArchiveRetention(RetentionContext context, QObject* parent = nullptr);

    // Checks at once (the first check of a day plans its removals), then every minute.
    void enable();
    void stop();
    // The daily check: on the first tick of a day with retention on, plans the removals.
    void TMRetentionTimer();
    // One removal step: the oldest planned folder, unless a recording now waits for its day.
    // False when nothing is left to remove.
    bool TMStepTimer();
    bool stepping() const { return m_TMStep.isActive(); }
    int plannedRemovals() const { return int(m_planned.size()); }

    // The day folders of the archive, oldest first.
    std::vector<DayFolder> dayFolders() const;
    // The days whose recordings wait in Messages/ to be stored.
    QSet<QDate> daysWithWaitingRecordings() const;
    // The days whose call-detail lines wait to be stored.
    QSet<QDate> daysWithWaitingCallLines() const;
    // Whether a hold keeps `day`: a held row, or annotations that cannot be read.
    bool heldDay(const QDate& day) const;
    // What may go on `today` when N = `keepDays`, oldest first.
    std::vector<DayFolder> removable(const QDate& today, int keepDays) const;

Q_SIGNALS:
    void dayRemoved(const QDate& day);

private:
    void removeEmptyParents(const QString& dayFolder) const;
    // Adds the days of the call-detail lines kept since the last look to m_callLineDays.
    void noteNewCallLines();

    RetentionContext m_context;
    QDate m_lastCheckedDay;
    std::deque<DayFolder> m_planned;
    // The days of the call-detail lines seen while the plan is carried out (a line stored
    // meanwhile keeps its day until the next plan), and the last line seen.
    QSet<QDate> m_callLineDays;
    quint64 m_callLinesSeen = 0;
    QTimer m_TMRetention;
    QTimer m_TMStep;
};
