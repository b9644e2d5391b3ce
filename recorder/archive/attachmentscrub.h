#pragma once

#include "shared/databasekey.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <utility>

class ArchivePaths;
class AttachmentStore;
class Clock;

// Reads back, once a day, every recording of the day before, one per step of a short timer,
// through the attachment store: damage in an archive is met (and the archive repaired, its
// damaged file kept and the next recordings going into the fresh one) the day after it came,
// not when somebody first plays one of its recordings; audio that no longer matches its hash
// gets its event then too. The recordings are those the day's call archive names (its rows
// with a recording of that day).
class AttachmentScrub : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckPeriodMs = 60000;
    static constexpr int kStepPeriodMs = 10;

    AttachmentScrub(const Clock& clock, const ArchivePaths& paths, DatabaseKey key,
                    AttachmentStore& store, QObject* parent = nullptr);

    // Checks at once (the first check of a day plans the reads), then every minute.
    void enable();
    void stop();
    // The daily check: on the first tick of a day, plans the reads of the day before.
    void TMScrubTimer();
    // Reads the next planned recording; false when nothing is left.
    bool TMScrubStepTimer();
    int planned() const { return int(m_planned.size()); }

private:
    const Clock& m_clock;
    const ArchivePaths& m_paths;
    DatabaseKey m_key;
    AttachmentStore& m_store;
    QDate m_plannedFor;
    // Recording id and line, in the call archive's order.
    std::deque<std::pair<QString, QString>> m_planned;
    QTimer m_TMScrub;
    QTimer m_TMScrubStep;
};
