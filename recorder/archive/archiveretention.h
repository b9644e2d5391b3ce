#pragma once

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

class ArchivePaths;
class AuditTrail;
class Clock;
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
};

// "Keep the archive for N days": once a day the day folders older than N days (their date
// more than N days before today) are removed, oldest first, one folder per step of a short
// timer so that the window keeps drawing while a year of folders goes. Never today's folder,
// never the folder of a day for which a recording still waits in Messages/ (it would be
// stored there), and only folders of the archive's own form (Year_yyyy/<month>/Day_dd).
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
    // What may go on `today` when N = `keepDays`, oldest first.
    std::vector<DayFolder> removable(const QDate& today, int keepDays) const;

Q_SIGNALS:
    void dayRemoved(const QDate& day);

private:
    void removeEmptyParents(const QString& dayFolder) const;

    RetentionContext m_context;
    QDate m_lastCheckedDay;
    std::deque<DayFolder> m_planned;
    QTimer m_TMRetention;
    QTimer m_TMStep;
};
