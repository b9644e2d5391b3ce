#include "recorder/archive/attachmentscrub.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/attachmentstore.h"
#include "shared/clock.h"
#include "shared/database.h"

#include <QFileInfo>

AttachmentScrub::AttachmentScrub(const Clock& clock, const ArchivePaths& paths, DatabaseKey key,
                                 AttachmentStore& store, QObject* parent)
    : QObject(parent), m_clock(clock), m_paths(paths), m_key(std::move(key)), m_store(store)
{
    m_TMScrub.setInterval(kCheckPeriodMs);
    m_TMScrubStep.setInterval(kStepPeriodMs);
    connect(&m_TMScrub, &QTimer::timeout, this, &AttachmentScrub::TMScrubTimer);
    connect(&m_TMScrubStep, &QTimer::timeout, this, [this] {
        if (!TMScrubStepTimer())
            m_TMScrubStep.stop();
    });
}

void AttachmentScrub::enable()
{
    m_TMScrub.start();
    TMScrubTimer();
}

void AttachmentScrub::stop()
{
    m_TMScrub.stop();
    m_TMScrubStep.stop();
}

void AttachmentScrub::TMScrubTimer()
{
    const QDate today = m_clock.now().date();
    if (m_plannedFor == today)
        return;
    m_plannedFor = today;
    m_planned.clear();
    const QDate day = today.addDays(-1);
    const auto calls = m_paths.callArchive(day);
    if (!QFileInfo(calls.file).isFile())
        return;
    try {
        // A connection of its own, read-only: the call archive's damage is the matching's to
        // meet and repair.
        Database db(QStringLiteral("CalvetraScrub"), m_key);
        db.open(calls.file, Database::OpenMode::ReadOnly);
        if (!db.tableExists(calls.table))
            return;
        Statement rows(db, QStringLiteral("SELECT C9, C12 FROM ") + quoteIdentifier(calls.table) +
                               QStringLiteral(" WHERE substr(C9, 1, 8) = ? ORDER BY rowid"));
        rows.bind(1, day.toString(QStringLiteral("yyyyMMdd")));
        while (rows.step())
            m_planned.emplace_back(rows.value(0).toString(), rows.value(1).toString());
    } catch (const std::exception& e) {
        qWarning("reading back the recordings of %s: the call archive cannot be read: %s",
                 qPrintable(day.toString(Qt::ISODate)), e.what());
    }
    if (!m_planned.empty())
        m_TMScrubStep.start();
}

bool AttachmentScrub::TMScrubStepTimer()
{
    if (m_planned.empty())
        return false;
    const auto [IDr, IDm] = m_planned.front();
    m_planned.pop_front();
    m_store.check(IDr, IDm);
    return !m_planned.empty();
}
