#include "recorder/archive/recordingingestion.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/recordids.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "shared/atomicfile.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isCallLine(const QString& p5)
{
    return p5 == u"6" || p5 == u"7" || p5 == u"8";
}

QStringList readLines(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

RecordingIngestion::RecordingIngestion(const ArchiveContext& context, CallMatcher& matcher,
                                       CallRecordWriter& writer)
    : m_context(context), m_cautaapel(matcher), m_writer(writer)
{}

void RecordingIngestion::event(int textIndex, const QString& s)
{
    m_context.events.Evenimente(messageText(m_context.texts, textIndex) + QStringLiteral(" : ") +
                                s);
}

CallRecordRow RecordingIngestion::ownRow(const RecordingFields& p,
                                         const std::optional<CarriedCall>& carry) const
{
    const QDateTime now = m_context.clock.now();
    CallRecordRow row;
    row.c1 = FormatDT::parseDate(p.p1).value_or(now.date());
    row.c2 = FormatDT::parseTime(p.p2).value_or(now.time());
    row.c3 = p.p3;
    if (p.p5 == u"8")
        row.c5 = p.p3;
    bool okType = false;
    const int type = p.p5.toInt(&okType);
    if (okType && type >= 1 && type <= 5)
        row.c4 = messageText(m_context.texts, 33 + type);
    if (row.c4.isEmpty())
        row.c4 = p.p8;
    if (carry) {
        row.c4 = carry->number;
        row.c5 = carry->trunk;
        row.c6 = QStringLiteral(">>:>>:>>");
        row.c8 = carry->callType;
        row.c10 = carry->kind;
    } else {
        row.c8 = messageText(m_context.texts, 10);
        row.c10 = isCallLine(p.p5) ? p.p5 : QStringLiteral("0");
    }
    row.c7 = p.p4;
    row.c11 = isCallLine(p.p5);
    row.c12 = p.p6;
    row.c9 = p.recordingId;
    row.cnp = p.recordId;
    return row;
}

void RecordingIngestion::attachToCall(const RecordingFields& p, const QString& cnp)
{
    const QDateTime now = m_context.clock.now();
    const QDate c1 = FormatDT::parseDate(p.p1).value_or(now.date());
    const QTime c2 = FormatDT::parseTime(p.p2).value_or(now.time());
    // The call row takes the recording's start, line and recording; its duration, call type
    // and kind stay. C3 becomes the line identifier unless the line is an audio channel or a
    // trunk; a trunk line's identifier goes into C5. C4 keeps the call's number unless it is
    // empty.
    const QString assignments =
        QStringLiteral("SET C1 = ?, C2 = ?, "
                       "C3 = CASE WHEN ? THEN C3 ELSE ? END, "
                       "C5 = CASE WHEN ? THEN ? ELSE C5 END, "
                       "C4 = CASE WHEN C4 IS NULL OR C4 = '' THEN ? ELSE C4 END, "
                       "C7 = ?, C11 = ?, C12 = ?, C9 = ? WHERE CNP = ?");
    const QVariantList params{c1,
                              c2,
                              p.p5 == u"6" || p.p5 == u"8",
                              p.p3,
                              p.p5 == u"8",
                              p.p3,
                              p.p8,
                              p.p4,
                              isCallLine(p.p5),
                              p.p6,
                              p.recordingId,
                              cnp};
    m_writer.updateLive(assignments, params);
    // The day archive is what keeps the link; it is named after the characters of p1.
    m_writer.updateDayArchive(FormatDT::parseDate(p.p1).value_or(c1), assignments, {params});
}

void RecordingIngestion::storeAudio(const RecordingFields& p)
{
    const auto date = FormatDT::parseDate(p.p1).value_or(m_context.clock.now().date());
    const auto archive = m_context.paths.attachmentArchive(date, p.p3);
    QByteArray audio;
    bool haveAudio = false;
    {
        QFile file(p.p7);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + p.p7.toStdString());
            audio = file.readAll();
            haveAudio = true;
        }
    }
    Database& log1 = m_context.connections.log1;
    m_context.repair.run(log1, [&] {
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::attachment());
        // The audio is on disk before its file goes.
        DayArchive::replaceRow(log1, archive.table, QStringLiteral("C0"), p.recordingId,
                               {QStringLiteral("C0"), QStringLiteral("C1")},
                               {p.recordingId, haveAudio ? QVariant(audio) : QVariant()});
    });
    log1.close();
    if (haveAudio)
        QFile::remove(p.p7);
}

bool RecordingIngestion::SalvareInregistrare(const RecordingFields& p)
{
    CallMatch match;
    if (isCallLine(p.p5))
        match = m_cautaapel.cautaapel(p.p1, p.p2, p.p3, p.p4, p.p5);

    bool stored = true;
    if (match.cnp.isEmpty() || match.carryOver) {
        const CallRecordRow row = ownRow(p, match.carryOver);
        m_writer.putLive(row);
        // The day archive file is named after the characters of p1, whatever the stored date
        // became.
        stored = guarded("storing a recording's row in its day archive", [&] {
            m_writer.putInDayArchive(FormatDT::parseDate(p.p1).value_or(row.c1), row);
        });
    } else {
        stored = guarded("attaching a recording to its call", [&] { attachToCall(p, match.cnp); });
    }
    if (stored)
        stored = guarded("storing a recording's audio", [&] { storeAudio(p); });
    m_writer.finish();
    return stored;
}

RecordingIngestion::Outcome RecordingIngestion::Adaugamesaj(const QString& mn)
{
    const QString folder = m_context.folders.MessagesFolder;
    const QString path = folder + mn;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        event(17, QString());
        return Outcome::Failed;
    }
    const QStringList lines = readLines(file.readAll());
    file.close();

    RecordingFields p;
    const auto line = [&](int i) {
        return i < lines.size() ? lines[i] : QString();
    };
    p.p1 = line(0);
    p.p2 = line(1);
    p.p3 = line(2);
    p.p4 = line(3);
    p.p5 = line(4).trimmed();
    p.p6 = line(5);
    // The audio file is looked for in the drop folder only, whatever the line says.
    const QString audioName = QFileInfo(line(6).trimmed()).fileName();
    p.p7 = audioName.isEmpty() ? QString() : folder + audioName;
    p.p8 = line(7);
    p.recordId = line(8).trimmed();
    p.recordingId = line(9).trimmed();

    // A file without a line identifier or with a date that is no date can never be stored
    // in its day and line: it is moved aside, not tried again and again.
    if (lines.size() < 7 || p.p3.trimmed().isEmpty() || !FormatDT::parseDate(p.p1)) {
        QFile::rename(path, path + QStringLiteral(".unreadable"));
        event(17, p.p3 + QStringLiteral(" (") + mn + QStringLiteral(".unreadable)"));
        return Outcome::Unreadable;
    }

    if (p.recordId.isEmpty() || p.recordingId.isEmpty()) {
        // The ids are made once and kept in the message file before anything is stored.
        const QDateTime now = m_context.clock.now();
        const auto date = FormatDT::parseDate(p.p1);
        const auto time = FormatDT::parseTime(p.p2);
        p.recordId = m_context.ids.CodRec();
        p.recordingId = (date && time) ? m_context.ids.CodMesaj(*date, *time)
                                       : m_context.ids.CodMesaj(now.date(), now.time());
        QStringList withIds;
        for (int i = 0; i < 8; ++i)
            withIds << line(i);
        withIds << p.recordId << p.recordingId;
        if (!AtomicFile::write(
                path, (withIds.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8())) {
            event(17, p.p3);
            return Outcome::Failed;
        }
    }

    if (!SalvareInregistrare(p)) {
        event(17, p.p3);
        return Outcome::Failed;
    }
    event(16, p.p3);
    return Outcome::Stored;
}
