#include "recorder/intake/callmatching.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/linetype.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/tablelayout.h"

namespace CallMatching {

namespace {

constexpr int kLastSecondOfDay = 86399;

int secondsOf(const QTime& t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}

QTime clippedTime(int seconds)
{
    return QTime(0, 0).addSecs(std::clamp(seconds, 0, kLastSecondOfDay));
}

bool anyActiveLine(const RunningConfig& config, int type, const QString* number)
{
    for (const LineOptions& line : config.lines) {
        if (line.active && line.type == type && (!number || line.id == *number))
            return true;
    }
    return false;
}

const QString kFurtherRecording = QStringLiteral(">>:>>:>>");

} // namespace

QString VerificaApel(const RunningConfig& config, const QString& p1, const QString& p2)
{
    constexpr int kChannel = 6;
    constexpr int kExtension = 7;
    constexpr int kTrunk = 8;
    if (anyActiveLine(config, kTrunk, &p2))
        return QStringLiteral("8");
    if (anyActiveLine(config, kExtension, &p1))
        return QStringLiteral("7");
    if (anyActiveLine(config, kChannel, nullptr))
        return QStringLiteral("6");
    return {};
}

Window searchWindow(const QTime& callStart, const QTime& duration, const QTime& searchM,
                    const QTime& searchP)
{
    const int start = secondsOf(callStart);
    return {clippedTime(start - secondsOf(searchM)),
            clippedTime(start + secondsOf(duration) + secondsOf(searchP))};
}

std::vector<FoundRecording> recordingsForCall(Database& archive, const QString& table,
                                              const Window& window, const QString& kind,
                                              const QString& extension, const QString& trunk)
{
    QString sql = QStringLiteral("SELECT C9 FROM ") + quoteIdentifier(table) +
                  QStringLiteral(" WHERE C2 >= ? AND C2 <= ? AND C10 = ?");
    QVariantList params{window.start, window.end, kind};
    if (kind == u"7") {
        sql += QStringLiteral(" AND C3 = ?");
        params << extension;
    } else if (kind == u"8") {
        sql += QStringLiteral(" AND C5 = ?");
        params << trunk;
    }
    sql += QStringLiteral(" ORDER BY rowid");
    std::vector<FoundRecording> found;
    for (const QVariantList& row : archive.select(sql, params))
        found.push_back({row.value(0).toString()});
    return found;
}

CallMatch cautaapel(Database& log3, DatabaseRepair& repair, const ArchivePaths& paths,
                    const RunningConfig& config, const Clock& clock, const QString& p1,
                    const QString& p2, const QString& p3, const QString& p4, const QString& p5)
{
    CallMatch match;
    try {
        const QDateTime now = clock.now();
        const QDate date = FormatDT::parseDate(p1).value_or(now.date());
        const QTime start = FormatDT::parseTime(p2).value_or(now.time());
        const int searchP = secondsOf(config.searchP);
        const QTime latestCallStart = clippedTime(secondsOf(start) + searchP);
        const QTime recordingEnd = clippedTime(
            secondsOf(start) + secondsOf(FormatDT::parseTime(p4).value_or(QTime(0, 0))));

        const auto archive = paths.callArchive(date);
        std::optional<QVariantList> call;
        repair.run(log3, [&] {
            call.reset();
            if (!DayArchive::openForReading(log3, archive.file, archive.table))
                return;
            QString sql = QStringLiteral("SELECT C2, C6, C9, C4, C5, C8, C10, CNP FROM ") +
                          quoteIdentifier(archive.table) +
                          QStringLiteral(" WHERE C10 IN ('1', '2', '3') AND C2 <= ?");
            QVariantList params{latestCallStart};
            if (p5 == u"6") {
                sql += QStringLiteral(" AND (C9 IS NULL OR C9 = '')");
            } else {
                sql += QStringLiteral(" AND (C6 IS NULL OR C6 <> ?) AND ") +
                       (p5 == u"8" ? QStringLiteral("C5") : QStringLiteral("C3")) +
                       QStringLiteral(" = ?");
                params << kFurtherRecording << p3;
            }
            sql += QStringLiteral(" ORDER BY C2 DESC, rowid DESC LIMIT 1");
            const auto rows = log3.select(sql, params);
            if (!rows.empty())
                call = rows.front();
        });
        log3.close();
        if (!call)
            return match;

        const QVariantList& row = *call;
        const auto callStart = FormatDT::parseTime(row.value(0).toString());
        const auto callDuration = FormatDT::parseTime(row.value(1).toString());
        const int callEnd = secondsOf(callStart.value_or(QTime(0, 0))) +
                            (callDuration ? secondsOf(*callDuration) : 0);
        if (secondsOf(clippedTime(callEnd + searchP)) < secondsOf(recordingEnd))
            return match;
        match.cnp = row.value(7).toString();
        if (!row.value(2).toString().isEmpty() && p5 != u"6" && config.multipleRecords)
            match.carryOver = CarriedCall{row.value(3).toString(), row.value(4).toString(),
                                          row.value(5).toString(), row.value(6).toString()};
    } catch (const std::exception& e) {
        // A failed search links nothing: the recording gets a row of its own.
        qWarning("searching the call of a recording: %s", e.what());
        log3.close();
        match = CallMatch();
    }
    return match;
}

} // namespace CallMatching

CallMatch RecordingCallMatcher::cautaapel(const QString& p1, const QString& p2, const QString& p3,
                                          const QString& p4, const QString& p5)
{
    return CallMatching::cautaapel(m_context.connections.log3, m_context.repair, m_context.paths,
                                   m_context.config, m_context.clock, p1, p2, p3, p4, p5);
}
