#include "recorder/archive/recordingingestion.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmenthash.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/handofffile.h"
#include "recorder/archive/handofftexts.h"
#include "recorder/archive/recordids.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "shared/atomicfile.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"
#include "shared/waveimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kRecordIdLength = 25;
constexpr int kRecordingIdLength = 22;
// The line folder of the attachment archive is found by the line identifier as C12 keeps it.
constexpr int kLineFolderChars = 10;

const QString kOwnRowTag = QStringLiteral("own");
const QString kAttachTag = QStringLiteral("call:");
const QString kFurtherTag = QStringLiteral("further");

bool isCallLine(const QString& p5)
{
    return p5 == u"6" || p5 == u"7" || p5 == u"8";
}

bool isCallRecord(const CallRecordRow& row)
{
    return row.c10 == u"1" || row.c10 == u"2" || row.c10 == u"3";
}

bool allDigits(const QString& s, int length)
{
    if (s.size() != length)
        return false;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString cutTo(QString text, int chars)
{
    if (text.size() <= chars)
        return text;
    text.truncate(chars);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// One line of text for the message file: breaks become spaces.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return cutTo(text, RecordingIngestion::kMaxLineChars);
}

enum class ReadResult
{
    Read,
    CannotOpen,
    NotAFile,   // a link, a FIFO, a folder: nothing a line writes
    Unreadable, // too large, binary or empty: no line writes such a file
};

// The lines of a message file (line breaks CR LF, LF or CR), at most kMaxLines of at most
// kMaxLineChars each, from at most kMaxMessageFileBytes of the file. `lines` holds what was
// read also when the file is unreadable; `kind` says what a NotAFile is.
ReadResult readMessageFile(const QString& path, QStringList& lines,
                           HandOffFile::Kind* kind = nullptr)
{
    lines.clear();
    const HandOffFile file = HandOffFile::read(path, RecordingIngestion::kMaxMessageFileBytes);
    switch (file.state) {
    case HandOffFile::State::Missing:
    case HandOffFile::State::CannotRead:
        return ReadResult::CannotOpen;
    case HandOffFile::State::NotAFile:
        if (kind)
            *kind = file.kind;
        return ReadResult::NotAFile;
    case HandOffFile::State::TooLarge:
        return ReadResult::Unreadable;
    case HandOffFile::State::Read:
        break;
    }
    const QByteArray& bytes = file.bytes;
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > RecordingIngestion::kMaxLines)
        lines.resize(RecordingIngestion::kMaxLines);
    for (QString& line : lines)
        line = cutTo(line, RecordingIngestion::kMaxLineChars);
    if (bytes.contains('\0') || text.trimmed().isEmpty())
        return ReadResult::Unreadable;
    return ReadResult::Read;
}

QString lineOf(const QStringList& lines, int i)
{
    return i < lines.size() ? lines[i] : QString();
}

bool isAudioName(const QString& name)
{
    return name.size() > 5 && name.startsWith(u'A') && name.endsWith(QStringLiteral(".wav")) &&
           !name.contains(u'/') && !name.contains(u'\\');
}

// "M1_x.msg" and "A1_x.wav" are the two files of one hand-off.
QString pairedAudio(const QString& messageName)
{
    if (messageName.size() <= 5 || !messageName.startsWith(u'M') ||
        !messageName.endsWith(QStringLiteral(".msg")))
        return {};
    return u'A' + messageName.mid(1, messageName.size() - 5) + QStringLiteral(".wav");
}

QString pairedMessage(const QString& audioName)
{
    return u'M' + audioName.mid(1, audioName.size() - 5) + QStringLiteral(".msg");
}

// The start a recording id names (yyyyMMddhhmmss and a random tail), when it has that form.
std::optional<std::pair<QDate, QTime>> recordingIdStart(const QString& id)
{
    if (!allDigits(id, kRecordingIdLength))
        return std::nullopt;
    const QDate date = QDate::fromString(id.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(id.mid(8, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::pair{date, time};
}

std::optional<MatchDecision> parseDecision(const QStringList& lines, const QString& p5)
{
    const QString tag = lineOf(lines, 10).trimmed();
    if (tag == kOwnRowTag)
        return MatchDecision{};
    if (!isCallLine(p5))
        return std::nullopt;
    if (tag.startsWith(kAttachTag)) {
        const QString cnp = tag.mid(kAttachTag.size());
        if (cnp.isEmpty() || cnp.size() > kRecordIdLength)
            return std::nullopt;
        return MatchDecision{MatchDecision::Kind::AttachToCall, cnp, {}};
    }
    if (tag == kFurtherTag && lines.size() >= 15)
        return MatchDecision{MatchDecision::Kind::FurtherRecording,
                             {},
                             {lines[11], lines[12], lines[13], lines[14]}};
    return std::nullopt;
}

QStringList decisionLines(const MatchDecision& d)
{
    switch (d.kind) {
    case MatchDecision::Kind::OwnRow:
        break;
    case MatchDecision::Kind::AttachToCall:
        return {kAttachTag + oneLine(d.callCnp)};
    case MatchDecision::Kind::FurtherRecording:
        return {kFurtherTag, oneLine(d.carried.number), oneLine(d.carried.trunk),
                oneLine(d.carried.callType), oneLine(d.carried.kind)};
    }
    return {kOwnRowTag};
}

// A free name for `name` in `folder`: the name itself, or with ".1", ".2" ... before the end.
QString freeName(const QString& folder, const QString& name)
{
    QString target = folder + name;
    for (int i = 1; HandOffFile::exists(target) && i < 1000; ++i)
        target = folder + name + u'.' + QString::number(i);
    return target;
}

// The reason text for an entry that is not a regular file.
const char* notAFileReason(HandOffFile::Kind kind)
{
    switch (kind) {
    case HandOffFile::Kind::Link:
        return HandOffTexts::kSymbolicLink;
    case HandOffFile::Kind::Folder:
        return HandOffTexts::kFolder;
    case HandOffFile::Kind::Other:
        break;
    }
    return HandOffTexts::kNotARegularFile;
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
    CallRecordRow row;
    row.c1 = p.date;
    row.c2 = p.time;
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
    // The values are cut to their columns' sizes before they are bound.
    const auto fit = [](const char* column, const QString& text) {
        return CallRecordWriter::bounded(QLatin1StringView(column), text);
    };
    const QVariantList params{p.date,
                              p.time,
                              p.p5 == u"6" || p.p5 == u"8",
                              fit("C3", p.p3),
                              p.p5 == u"8",
                              fit("C5", p.p3),
                              fit("C4", p.p8),
                              fit("C7", p.p4),
                              isCallLine(p.p5),
                              fit("C12", p.p6),
                              fit("C9", p.recordingId),
                              cnp};
    m_writer.updateLive(assignments, params);
    // The day archive is what keeps the link.
    m_writer.updateDayArchive(p.date, assignments, {params});
}

void RecordingIngestion::storeAudio(const RecordingFields& p)
{
    const auto archive = m_context.paths.attachmentArchive(p.date, cutTo(p.p3, kLineFolderChars));
    // Read (and checked to be a wave) when the message file was taken up; read here for a
    // caller that stores a recording of its own making.
    std::optional<QByteArray> given = p.audio;
    if (!given && !p.p7.isEmpty()) {
        HandOffFile file = HandOffFile::read(p.p7, kMaxAudioBytes);
        if (file.state == HandOffFile::State::Read)
            given = std::move(file.bytes);
        else if (file.state != HandOffFile::State::Missing)
            throw std::runtime_error("cannot read the audio file " + p.p7.toStdString());
    }
    const bool haveAudio = given.has_value();
    const QByteArray audio = given.value_or(QByteArray());
    Database& log1 = m_context.connections.log1;
    m_context.repair.run(log1, [&] {
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::attachment(),
                                   Database::kLargePages);
        // Without its audio file (gone after a crash that followed its deletion, or never
        // there) a recording never replaces the audio it stored before.
        if (!haveAudio &&
            log1.selectValue(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(archive.table) +
                                 QStringLiteral(" WHERE C0 = ?"),
                             {p.recordingId}))
            return;
        // A table of the day made before the hash column existed gets it.
        AttachmentHash::ensureColumn(log1, archive.table);
        // The audio, and the hash that shows whether it is still what was archived, are on
        // disk before its file goes.
        DayArchive::replaceRow(
            log1, archive.table, QStringLiteral("C0"), p.recordingId,
            {QStringLiteral("C0"), QStringLiteral("C1"), AttachmentHash::kColumn},
            {p.recordingId, haveAudio ? QVariant(audio) : QVariant(), AttachmentHash::of(audio)});
    });
    log1.close();
    // An audio file that stays beside a message file that goes would be taken up again at the
    // next start as a recording of its own: the recording is stored only once its audio is gone.
    if (haveAudio && !QFile::remove(p.p7))
        throw std::runtime_error("cannot delete " + p.p7.toStdString());
}

MatchDecision RecordingIngestion::decide(const RecordingFields& p)
{
    if (!isCallLine(p.p5))
        return {};
    const CallMatch match =
        m_cautaapel.cautaapel(FormatDT::date(p.date), FormatDT::time(p.time), p.p3, p.p4, p.p5);
    if (match.carryOver)
        return {MatchDecision::Kind::FurtherRecording, match.cnp, *match.carryOver};
    if (match.cnp.isEmpty())
        return {};
    return {MatchDecision::Kind::AttachToCall, match.cnp, {}};
}

MatchDecision RecordingIngestion::checkedAgainstCall(const RecordingFields& p,
                                                     const MatchDecision& decision)
{
    if (decision.kind != MatchDecision::Kind::AttachToCall)
        return decision;
    std::optional<CallRecordRow> call;
    for (const CallRecordRow& row : m_writer.dayArchiveRowsOf(p.date, decision.callCnp, {})) {
        if (row.cnp == decision.callCnp)
            call = row;
    }
    if (!call || !isCallRecord(*call)) {
        qWarning("storing a recording: the call %s is not in the day archive; the recording "
                 "gets a row of its own",
                 qPrintable(decision.callCnp));
        return {};
    }
    if (call->c9.isEmpty() || call->c9 == p.recordingId)
        return decision;
    // The call keeps the recording it has; this one becomes a row of its own, a further
    // recording of the call when "Multiple records" is on.
    if (m_context.config.multipleRecords && p.p5 != u"6")
        return {MatchDecision::Kind::FurtherRecording,
                call->cnp,
                {call->c4, call->c5, call->c8, call->c10}};
    return {};
}

bool RecordingIngestion::SalvareInregistrare(const RecordingFields& p)
{
    bool stored = guarded("storing a recording's row", [&] {
        const MatchDecision decision = checkedAgainstCall(p, p.decision ? *p.decision : decide(p));
        if (decision.kind == MatchDecision::Kind::AttachToCall) {
            attachToCall(p, decision.callCnp);
            return;
        }
        std::optional<CarriedCall> carry;
        if (decision.kind == MatchDecision::Kind::FurtherRecording)
            carry = decision.carried;
        // A row stored by an earlier try stays as it is, with whatever a call merged into it.
        const CallRecordRow row = ownRow(p, carry);
        m_writer.putLive(row, CallRecordWriter::Existing::Keep);
        m_writer.putInDayArchive(p.date, row, CallRecordWriter::Existing::Keep);
    });
    if (stored)
        stored = guarded("storing a recording's audio", [&] { storeAudio(p); });
    // The audio is stored after the row: the central archive is told again, before the
    // hand-off's files are removed, so that it takes the audio along with the row.
    if (stored)
        m_writer.noteRecordingStored(p.date, p.recordingId);
    m_writer.finish();
    return stored;
}

bool RecordingIngestion::idsBelongToRecording(const RecordingFields& p, bool* anythingStored)
{
    // The day archive is read on the writing connection, which no repair may find open later.
    const auto closeLog1 = qScopeGuard([this] { m_context.connections.log1.close(); });
    const QString call = p.decision && p.decision->kind == MatchDecision::Kind::AttachToCall
                             ? p.decision->callCnp
                             : QString();
    const auto ours = [&](const CallRecordRow& row) {
        return row.c9 == p.recordingId &&
               (row.cnp == p.recordId || (!call.isEmpty() && row.cnp == call));
    };
    std::vector<CallRecordRow> rows;
    // "Records" that cannot be read is passed over, as its write would be.
    guarded("checking the ids of a recording in \"Records\"",
            [&] { rows = m_writer.liveRowsOf(p.recordId, p.recordingId); });
    const auto day = m_writer.dayArchiveRowsOf(p.date, p.recordId, p.recordingId);
    rows.insert(rows.end(), day.begin(), day.end());
    *anythingStored = std::any_of(rows.begin(), rows.end(), [&](const CallRecordRow& row) {
        return row.c9 == p.recordingId;
    });
    return std::all_of(rows.begin(), rows.end(), ours);
}

QString RecordingIngestion::audioNamedBy(const QString& mn, const QString& line7) const
{
    const QString name = line7.trimmed();
    if (name.isEmpty())
        return {};
    if (!isAudioName(name)) {
        qWarning("ingesting %s: line 7 names no audio file of the drop folder", qPrintable(mn));
        return {};
    }
    if (name == pairedAudio(mn))
        return name;
    // Another hand-off's audio is never taken.
    const QString folder = m_context.folders.MessagesFolder;
    bool taken = QFileInfo::exists(folder + pairedMessage(name));
    if (!taken) {
        const QStringList pending =
            QDir(folder).entryList({QStringLiteral("*.msg")}, QDir::Files, QDir::Name);
        for (const QString& other : pending) {
            QStringList lines;
            if (other != mn && readMessageFile(folder + other, lines) != ReadResult::CannotOpen &&
                lineOf(lines, 6).trimmed() == name) {
                taken = true;
                break;
            }
        }
    }
    if (taken) {
        qWarning("ingesting %s: its audio file %s belongs to another message file", qPrintable(mn),
                 qPrintable(name));
        return {};
    }
    return name;
}

bool RecordingIngestion::setAside(const QString& mn, const QString& audioName, const QString& why)
{
    const QString folder = m_context.folders.MessagesFolder;
    const QString rejected = folder + kRejectedFolder + u'/';
    const QByteArray rejectedName = QFile::encodeName(folder + kRejectedFolder);
    // A real folder of our own: a link planted in its place would lead the files out.
    struct stat st = {};
    if (::mkdir(rejectedName.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("ingesting %s: cannot create %s", qPrintable(mn), rejectedName.constData());
        return false;
    }
    if (::lstat(rejectedName.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        qWarning("ingesting %s: %s is no folder; nothing is set aside", qPrintable(mn),
                 rejectedName.constData());
        return false;
    }
    // rename() moves the entry itself, a link as a link: nothing it points to is touched.
    const auto move = [&](const QString& name) {
        return ::rename(QFile::encodeName(folder + name).constData(),
                        QFile::encodeName(freeName(rejected, name)).constData()) == 0;
    };
    if (!move(mn)) {
        qWarning("ingesting %s: cannot set the message file aside: %s", qPrintable(mn),
                 std::strerror(errno));
        return false;
    }
    QString files = mn;
    if (!audioName.isEmpty() && HandOffFile::exists(folder + audioName)) {
        if (move(audioName))
            files += QStringLiteral(", ") + audioName;
        else
            qWarning("ingesting %s: cannot set its audio file %s aside: %s", qPrintable(mn),
                     qPrintable(audioName), std::strerror(errno));
    }
    m_context.events.Evenimente(
        HandOffTexts::text(m_context.translations, HandOffTexts::kSetAside, {files, why}));
    return true;
}

bool RecordingIngestion::writeMessageFile(const QString& mn, const QStringList& lines,
                                          const RecordingFields& p)
{
    QStringList out;
    for (int i = 0; i < 8; ++i)
        out << lineOf(lines, i);
    out << p.recordId << p.recordingId << decisionLines(*p.decision);
    QString error;
    if (AtomicFile::write(m_context.folders.MessagesFolder + mn,
                          (out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                          &error))
        return true;
    qWarning("ingesting %s: cannot write its ids: %s", qPrintable(mn), qPrintable(error));
    return false;
}

RecordingIngestion::Outcome RecordingIngestion::Adaugamesaj(const QString& mn)
{
    const QString folder = m_context.folders.MessagesFolder;
    const auto reason = [this](const char* id, const QString& name) {
        return HandOffTexts::plain(m_context.translations, id, {name});
    };
    QStringList lines;
    HandOffFile::Kind kind = HandOffFile::Kind::Other;
    const ReadResult read = readMessageFile(folder + mn, lines, &kind);
    if (read == ReadResult::NotAFile)
        return setAside(mn, audioNamedBy(mn, pairedAudio(mn)), reason(notAFileReason(kind), mn))
                   ? Outcome::Unreadable
                   : Outcome::Failed;
    if (read == ReadResult::CannotOpen) {
        qWarning("ingesting %s: cannot read the message file", qPrintable(mn));
        event(17, QString());
        return Outcome::Failed;
    }

    RecordingFields p;
    p.p1 = lineOf(lines, 0);
    p.p2 = lineOf(lines, 1);
    p.p3 = lineOf(lines, 2);
    p.p4 = lineOf(lines, 3);
    p.p5 = lineOf(lines, 4).trimmed();
    p.p6 = lineOf(lines, 5);
    const QString audioName = audioNamedBy(mn, lineOf(lines, 6));
    p.p7 = audioName.isEmpty() ? QString() : folder + audioName;
    p.p8 = lineOf(lines, 7);

    // What no line writes and nothing can store is set aside with its partner file, once.
    if (read == ReadResult::Unreadable)
        return setAside(mn, audioName.isEmpty() ? audioNamedBy(mn, pairedAudio(mn)) : audioName,
                        reason(HandOffTexts::kNoDescription, mn))
                   ? Outcome::Unreadable
                   : Outcome::Failed;
    if (!p.p7.isEmpty()) {
        HandOffFile audio = HandOffFile::read(p.p7, kMaxAudioBytes);
        QString why;
        switch (audio.state) {
        case HandOffFile::State::Read:
            if (parseWaveImage(audio.bytes).layout)
                p.audio = std::move(audio.bytes);
            else
                why = reason(HandOffTexts::kNotAWave, audioName);
            break;
        case HandOffFile::State::Missing:
            // Stored without audio, as the design has it (or stored already by a try that
            // was cut short after its audio file went).
            break;
        case HandOffFile::State::NotAFile:
            why = reason(notAFileReason(audio.kind), audioName);
            break;
        case HandOffFile::State::TooLarge:
            why = reason(HandOffTexts::kTooLarge, audioName);
            break;
        case HandOffFile::State::CannotRead:
            qWarning("ingesting %s: cannot read its audio file %s: %s", qPrintable(mn),
                     qPrintable(audioName), qPrintable(audio.what));
            event(17, p.p3);
            return Outcome::Failed;
        }
        if (!why.isEmpty())
            return setAside(mn, audioName, why) ? Outcome::Unreadable : Outcome::Failed;
    }

    const auto date = FormatDT::parseDate(p.p1);
    const auto time = FormatDT::parseTime(p.p2);
    // Ids written by an earlier try, in the form they are made in; the recording id names the
    // recording's start (or what stood in for it).
    const QString recordId = lineOf(lines, 8).trimmed();
    const QString recordingId = lineOf(lines, 9).trimmed();
    const auto named = recordingIdStart(recordingId);
    bool haveIds = allDigits(recordId, kRecordIdLength) && named &&
                   (!date || named->first == *date) && (!time || named->second == *time);
    if (haveIds) {
        p.recordId = recordId;
        p.recordingId = recordingId;
        p.date = named->first;
        p.time = named->second;
        p.decision = parseDecision(lines, p.p5);
        bool belong = false;
        bool anythingStored = false;
        if (!guarded("checking the ids of a recording",
                     [&] { belong = idsBelongToRecording(p, &anythingStored); })) {
            event(17, p.p3);
            return Outcome::Failed;
        }
        if (!belong) {
            qWarning("ingesting %s: its ids belong to other rows; new ids are made",
                     qPrintable(mn));
            haveIds = false;
        } else if (!anythingStored) {
            // Nothing of the recording was stored: the decision read back binds nothing, and is
            // made afresh (a hand-placed file cannot name the call it attaches to).
            p.decision.reset();
        }
    } else if (!recordId.isEmpty() || !recordingId.isEmpty()) {
        qWarning("ingesting %s: ids that are not this recording's are ignored", qPrintable(mn));
    }
    if (!haveIds) {
        // A date or time that does not parse is stored as the current one; the recording id,
        // and with it the day of the archives, names what was used.
        const QDateTime now = m_context.clock.now();
        p.date = date.value_or(now.date());
        p.time = time.value_or(now.time());
        p.recordId = m_context.ids.CodRec();
        p.recordingId = m_context.ids.CodMesaj(p.date, p.time);
        p.decision.reset();
    }
    if (!p.decision) {
        // The ids and the matching decision are on disk before anything is stored.
        p.decision = decide(p);
        if (!writeMessageFile(mn, lines, p)) {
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
