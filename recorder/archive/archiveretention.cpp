#include "recorder/archive/archiveretention.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/storagetexts.h"
#include "shared/clock.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A message file is read only this far: its date is on line 1, the recording id on line 10.
constexpr qint64 kMessageHead = 64 * 1024;
constexpr int kMessageLines = 16;

// The day named by the first eight digits of an id ("yyyyMMdd...").
std::optional<QDate> dayOfId(const QString& id)
{
    if (id.size() < 8)
        return std::nullopt;
    const QDate d = QDate::fromString(id.left(8), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

ArchiveRetention::ArchiveRetention(RetentionContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    m_TMRetention.setInterval(kCheckPeriodMs);
    m_TMStep.setInterval(kStepPeriodMs);
    connect(&m_TMRetention, &QTimer::timeout, this, &ArchiveRetention::TMRetentionTimer);
    connect(&m_TMStep, &QTimer::timeout, this, [this] {
        if (!TMStepTimer())
            m_TMStep.stop();
    });
}

void ArchiveRetention::enable()
{
    m_TMRetention.start();
    TMRetentionTimer();
}

void ArchiveRetention::stop()
{
    m_TMRetention.stop();
    m_TMStep.stop();
    m_planned.clear();
}

std::vector<ArchiveRetention::DayFolder> ArchiveRetention::dayFolders() const
{
    std::vector<DayFolder> found;
    const QString records = m_context.paths.recordsFolder();
    static const QRegularExpression year(QStringLiteral("^Year_(\\d{4})$"));
    static const QRegularExpression day(QStringLiteral("^Day_(\\d{2})$"));
    const auto folders = [](const QString& path) {
        return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                    QDir::Name);
    };
    for (const QString& y : folders(records)) {
        const auto ym = year.match(y);
        if (!ym.hasMatch())
            continue;
        for (int month = 1; month <= 12; ++month) {
            const QString monthPath = records + y + u'/' + ArchivePaths::monthName(month) + u'/';
            if (!QFileInfo(monthPath).isDir() || QFileInfo(monthPath.chopped(1)).isSymLink())
                continue;
            for (const QString& d : folders(monthPath)) {
                const auto dm = day.match(d);
                const QDate date(ym.captured(1).toInt(), month,
                                 dm.hasMatch() ? dm.captured(1).toInt() : 0);
                // Only the folder the archive itself names for that date.
                if (!dm.hasMatch() || !date.isValid() ||
                    m_context.paths.dirrecord(FormatDT::date(date)) != monthPath + d + u'/')
                    continue;
                found.push_back({date, monthPath + d + u'/'});
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const DayFolder& a, const DayFolder& b) { return a.date < b.date; });
    return found;
}

QSet<QDate> ArchiveRetention::daysWithWaitingRecordings() const
{
    QSet<QDate> days;
    const QDir drop(m_context.messagesFolder);
    if (!drop.exists())
        return days;
    QSet<QString> described;
    for (const QString& name : drop.entryList({QStringLiteral("*.msg")}, QDir::Files)) {
        QFile file(drop.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.read(kMessageHead).split('\n');
        const auto line = [&](int i) {
            return i < lines.size() && i < kMessageLines ? QString::fromUtf8(lines[i]).trimmed()
                                                         : QString();
        };
        // The start date, and the day the recording id names once a try has written it.
        if (const auto d = FormatDT::parseDate(line(0)))
            days.insert(*d);
        if (const auto d = dayOfId(line(9)))
            days.insert(*d);
        // A file whose date does not read is stored under the day it is stored on: today.
        described.insert(name.mid(1).chopped(4));
    }
    // An audio file whose message file is not written yet is taken up at the next start; its
    // name carries the code made when the recording closed, which may be the day after its
    // start.
    for (const QString& name : drop.entryList({QStringLiteral("A*.wav")}, QDir::Files)) {
        if (described.contains(name.mid(1).chopped(4)))
            continue;
        const QString code = name.section(u'_', 1).chopped(4);
        if (const auto d = dayOfId(code)) {
            days.insert(*d);
            days.insert(d->addDays(-1));
        }
    }
    return days;
}

QSet<QDate> ArchiveRetention::daysWithWaitingCallLines() const
{
    QSet<QDate> days;
    m_context.pendingCallLines.forEachAfter(
        0, [&](PendingCallLines::Key, const PendingCallLines::Entry& entry) {
            if (const auto d = m_context.callLines.archiveDayOf(entry.line))
                days.insert(*d);
        });
    return days;
}

void ArchiveRetention::noteNewCallLines()
{
    m_context.pendingCallLines.forEachAfter(
        m_callLinesSeen, [this](PendingCallLines::Key key, const PendingCallLines::Entry& entry) {
            m_callLinesSeen = key;
            if (const auto d = m_context.callLines.archiveDayOf(entry.line))
                m_callLineDays.insert(*d);
        });
}

std::vector<ArchiveRetention::DayFolder> ArchiveRetention::removable(const QDate& today,
                                                                     int keepDays) const
{
    std::vector<DayFolder> result;
    if (keepDays <= 0 || !today.isValid())
        return result;
    const QSet<QDate> waiting = daysWithWaitingRecordings() + daysWithWaitingCallLines();
    for (const DayFolder& folder : dayFolders()) {
        if (folder.date.daysTo(today) > keepDays && folder.date != today &&
            !waiting.contains(folder.date) && !heldDay(folder.date))
            result.push_back(folder);
    }
    return result;
}

bool ArchiveRetention::heldDay(const QDate& day) const
{
    // Evidence is never removed on a guess: a file that does not read keeps its day too.
    return m_context.annotations.dayHold(day) != AnnotationArchive::DayHold::None;
}

void ArchiveRetention::TMRetentionTimer()
{
    guarded("archive retention check", [this] {
        const int keepDays = m_context.config.keepArchiveDays;
        const QDate today = m_context.clock.now().date();
        if (keepDays <= 0 || today == m_lastCheckedDay)
            return;
        m_lastCheckedDay = today;
        m_callLineDays.clear();
        m_callLinesSeen = 0;
        noteNewCallLines();
        const auto folders = removable(today, keepDays);
        m_planned.assign(folders.begin(), folders.end());
        if (!m_planned.empty())
            m_TMStep.start();
    });
}

bool ArchiveRetention::TMStepTimer()
{
    bool more = false;
    guarded("archive retention step", [this, &more] {
        const int keepDays = m_context.config.keepArchiveDays;
        const QDate today = m_context.clock.now().date();
        // Retention turned off, or shortened to a day the plan did not know: what is left
        // waits for the next daily check.
        if (keepDays <= 0) {
            m_planned.clear();
            return;
        }
        if (m_planned.empty())
            return;
        const DayFolder folder = m_planned.front();
        m_planned.pop_front();
        more = !m_planned.empty();
        // A recording handed off or a call-detail line kept since the plan was made keeps its
        // day.
        noteNewCallLines();
        if (folder.date.daysTo(today) <= keepDays || m_callLineDays.contains(folder.date) ||
            daysWithWaitingRecordings().contains(folder.date) || heldDay(folder.date))
            return;
        const QString day = FormatDT::date(folder.date);
        if (!QDir(folder.path).removeRecursively()) {
            qWarning("archive retention: %s could not be removed completely",
                     qPrintable(folder.path));
            m_context.events.Evenimente(m_context.texts.message(429, {day}));
            return;
        }
        removeEmptyParents(folder.path);
        m_context.events.Evenimente(m_context.texts.message(405, {day, QString::number(keepDays)}));
        const QString relative =
            QStringLiteral("Records/") +
            QDir(m_context.paths.recordsFolder()).relativeFilePath(folder.path) + u'/';
        m_context.audit.append(kAuditUser, AuditAction::Retention, relative);
        Q_EMIT dayRemoved(folder.date);
    });
    return more;
}

void ArchiveRetention::removeEmptyParents(const QString& dayFolder) const
{
    // The month folder, then the year folder, each only when nothing is left in it.
    const QString month = QFileInfo(dayFolder.chopped(1)).absolutePath();
    const QString year = QFileInfo(month).absolutePath();
    for (const QString& path : {month, year}) {
        if (!QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System) ||
            !QDir().rmdir(path))
            return;
    }
}
