#include "recorder/archive/annotationarchive.h"
#include "recorder/browser/annotationcache.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/checksumfile.h"
#include "recorder/browser/exportmanifest.h"
#include "recorder/browser/recordingexport.h"
#include "tests/recorder/archive/ingestionfixture.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <map>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kLine = u"001"_s;

// A one-second line wave whose samples start at `offset`, so that every recording differs.
QByteArray lineWaveFile(int offset)
{
    TWave wave;
    writeLineWave(wave, distinctSamples(8000 + offset).mid(offset));
    return wave.image();
}

// Rows handed to the export as they are, for rows a test edits.
class RowList final : public ExportRowSource
{
public:
    explicit RowList(std::vector<CallRecordRow> rows) : m_rows(std::move(rows)) {}
    int rowCount() override { return int(m_rows.size()); }
    CallRecordRow rowAt(int row) override { return m_rows.at(size_t(row)); }
    void setRow(int row, CallRecordRow record) { m_rows.at(size_t(row)) = std::move(record); }

private:
    std::vector<CallRecordRow> m_rows;
};

// Recordings stored by the recorder's own ingestion into the day archives of 14 March, the
// call list over "Records" (read two rows at a time), and the export of the main window.
class RecordingExportTest : public IngestionTest
{
protected:
    void SetUp() override
    {
        IngestionTest::SetUp();
        core.TextMesaje[4] = u"Oprește"_s;
        core.TextMesaje[15] = u"Exportă"_s;
        core.TextMesaje[10] = u"Export"_s;
        QDir().mkpath(exportFolder());
        exporter = std::make_unique<RecordingExport>(archive->attachments(), core.TextMesaje);
        list = std::make_unique<CallListModel>(core.connections().main, 2);
        callListRows = std::make_unique<CallListExportRows>(*list);
    }

    QString exportFolder() const { return folder.path() + u"Export/"_s; }

    // Stores a one-second recording of line 001 started at `start`; its WAV file's bytes.
    QByteArray storeRecording(const QString& code, const QTime& start)
    {
        const QByteArray audio = lineWaveFile(code.toInt());
        const QString msg = handOff(code, kLine, 2, audio, u"2024-03-14"_s, start);
        EXPECT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
        return audio;
    }

    // The list's rows with the audio stored for each recording id.
    std::vector<CallRecordRow> listRows()
    {
        EXPECT_TRUE(list->openMonitor(QString()));
        std::vector<CallRecordRow> rows;
        for (int i = 0; i < callListRows->rowCount(); ++i)
            rows.push_back(callListRows->rowAt(i));
        return rows;
    }

    // Every file below `root` but the checksum file, by path relative to it, with its bytes.
    static std::map<QString, QByteArray> filesBelow(const QString& root)
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QFileInfo(path).fileName();
            if (name != ChecksumFile::kFileName && name != ExportManifest::kFileName)
                files[QDir(root).relativeFilePath(path)] = readFile(path);
        }
        return files;
    }

    // `sha256sum -c SHA256SUMS` in `folder`: its exit status and what it printed.
    static std::pair<int, QString> sha256sumCheck(const QString& folder)
    {
        QProcess check;
        check.setWorkingDirectory(folder);
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(u"sha256sum"_s, {u"-c"_s, ChecksumFile::kFileName});
        if (!check.waitForFinished(30000))
            return {-1, u"sha256sum did not finish"_s};
        return {check.exitCode(), QString::fromLocal8Bit(check.readAll())};
    }

    // Replaces a stored recording's audio behind the recorder's back.
    void tamperAudio(const QString& recordingId, const QByteArray& audio)
    {
        const auto file = core.paths().attachmentArchive(QDate(2024, 3, 14), kLine);
        Database db(u"tamper"_s, TestProgramFolder::key());
        db.open(file.file, Database::OpenMode::ExistingOnly);
        db.exec(u"UPDATE "_s + file.table + u" SET C1 = ? WHERE C0 = ?"_s, {audio, recordingId});
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the export's own timer until it ends.
    void runToEnd()
    {
        QSignalSpy finished(exporter.get(), &RecordingExport::finished);
        ASSERT_TRUE(exporter->running());
        ASSERT_TRUE(finished.wait(20000));
    }

    std::unique_ptr<CallListModel> list;
    std::unique_ptr<CallListExportRows> callListRows;
    std::unique_ptr<RecordingExport> exporter;
};

TEST_F(RecordingExportTest, EveryRecordingOfTheListIsWrittenWithItsStoredBytes)
{
    const QByteArray first = storeRecording(u"1"_s, QTime(10, 0, 5));
    // A call without recording and a call whose recording is not in the archive.
    storeCall(u"CALL1"_s, "10:00:30", "00:00:40");
    storeCall(u"CALL2"_s, "10:00:40", "00:00:50", u"2024031409000000000000"_s);
    const QByteArray second = storeRecording(u"2"_s, QTime(10, 1, 5));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 4u);

    QStringList captions;
    QList<int> progressRows;
    QObject::connect(exporter.get(), &RecordingExport::progress, exporter.get(),
                     [&](int row, int count) {
                         progressRows << row;
                         EXPECT_EQ(count, 4);
                         EXPECT_EQ(exporter->actionCaption(), u"Oprește"_s);
                         captions << exporter->progressCaption();
                     });
    ASSERT_TRUE(exporter->start(*callListRows, exportFolder().chopped(1)));
    runToEnd();

    EXPECT_EQ(progressRows, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(captions,
              (QStringList{u"Export 1/4"_s, u"Export 2/4"_s, u"Export 3/4"_s, u"Export 4/4"_s}));
    EXPECT_EQ(exporter->rowsDone(), 4);
    EXPECT_EQ(exporter->filesWritten(), 2);
    EXPECT_EQ(exporter->rowsFailed(), 1) << "the recording that is not in the archive";
    EXPECT_FALSE(exporter->running());
    EXPECT_EQ(exporter->actionCaption(), u"Exportă"_s);
    EXPECT_TRUE(exporter->progressCaption().isEmpty());

    // One file per recording, named from its row, holding exactly the stored attachment.
    const auto stored = attachments(kLine);
    ASSERT_EQ(stored.size(), 2u);
    std::map<QString, QByteArray> expected;
    for (const CallRecordRow& row : rows) {
        for (const QVariantList& attachment : stored) {
            if (attachment[0].toString() == row.c9)
                expected[ExportNames::exportFileName(row) + u".wav"_s] =
                    attachment[1].toByteArray();
        }
    }
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(filesBelow(exportFolder()), expected);
    EXPECT_EQ(expected.begin()->second, first);
    EXPECT_EQ(std::next(expected.begin())->second, second);
}

TEST_F(RecordingExportTest, RecordingsOfOneSecondGetNumberedNamesInEachExport)
{
    std::map<QString, QByteArray> audioById;
    for (const QString& code : {u"1"_s, u"2"_s, u"3"_s})
        storeRecording(code, QTime(10, 0, 5));
    for (const QVariantList& attachment : attachments(kLine))
        audioById[attachment[0].toString()] = attachment[1].toByteArray();
    ASSERT_EQ(audioById.size(), 3u);
    // In list order: the plain name, then "_2" and "_3".
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 3u);
    const QString name = ExportNames::exportFileName(rows[0]);
    const std::map<QString, QByteArray> expected = {{name + u".wav"_s, audioById[rows[0].c9]},
                                                    {name + u"_2.wav"_s, audioById[rows[1].c9]},
                                                    {name + u"_3.wav"_s, audioById[rows[2].c9]}};

    for (const char* round : {"first export", "the same export again"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(exporter->start(*callListRows, exportFolder()));
        runToEnd();
        EXPECT_EQ(exporter->filesWritten(), 3);
        // The second export replaces the files of the first rather than numbering on.
        EXPECT_EQ(filesBelow(exportFolder()), expected);
    }
}

TEST_F(RecordingExportTest, ASecondUseStopsAfterTheRowInProgress)
{
    for (int i = 1; i <= 4; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 4u);
    // "Exportă" used again while row 2 is shown, as the window handles it between rows.
    QObject::connect(exporter.get(), &RecordingExport::progress, exporter.get(), [&](int row, int) {
        if (row == 1) {
            EXPECT_FALSE(exporter->start(*callListRows, exportFolder())) << "already running";
            exporter->stop();
        }
    });
    QSignalSpy finished(exporter.get(), &RecordingExport::finished);
    ASSERT_TRUE(exporter->start(*callListRows, exportFolder()));
    runToEnd();

    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 2);
    EXPECT_TRUE(finished[0][1].toBool()) << "stopped";
    EXPECT_EQ(exporter->rowsDone(), 2);
    QStringList names;
    for (const auto& [file, bytes] : filesBelow(exportFolder()))
        names << file;
    QStringList firstTwo{ExportNames::exportFileName(rows[0]) + u".wav"_s,
                         ExportNames::exportFileName(rows[1]) + u".wav"_s};
    firstTwo.sort();
    EXPECT_EQ(names, firstTwo);
    EXPECT_TRUE(exporter->progressCaption().isEmpty());
    EXPECT_EQ(exporter->actionCaption(), u"Exportă"_s);
}

TEST_F(RecordingExportTest, ACallTypeWithAPathWritesInsideTheChosenFolder)
{
    const QByteArray audio = storeRecording(u"1"_s, QTime(10, 0, 5));
    std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto outside = filesBelow(folder.path());
    const struct
    {
        const char* row;
        QString c8;
    } cases[] = {{"parent folders", u"../../Ieşire"_s},
                 {"an absolute path", u"/tmp/Ieşire"_s},
                 {"only separators", u"../"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QDir(exportFolder()).removeRecursively();
        QDir().mkpath(exportFolder());
        rows[0].c8 = c.c8;
        RowList source(rows);
        ASSERT_TRUE(exporter->start(source, exportFolder()));
        runToEnd();
        const auto files = filesBelow(exportFolder());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, ExportNames::exportFileName(rows[0]) + u".wav"_s);
        EXPECT_EQ(files.begin()->second, audio);
        EXPECT_EQ(QFileInfo(exportFolder() + files.begin()->first).absolutePath() + u'/',
                  exportFolder());
    }
    // Nothing else below the program folder changed (the export folder aside).
    auto now = filesBelow(folder.path());
    std::erase_if(now, [](const auto& file) { return file.first.startsWith(u"Export/"_s); });
    EXPECT_EQ(now, outside);
}

TEST_F(RecordingExportTest, AFolderThatCannotBeWrittenSkipsEveryRowAndEnds)
{
    storeRecording(u"1"_s, QTime(10, 0, 5));
    storeRecording(u"2"_s, QTime(10, 1, 5));
    listRows();
    ASSERT_TRUE(exporter->start(*callListRows, folder.path() + u"missing/folder"_s));
    runToEnd();
    EXPECT_EQ(exporter->rowsDone(), 2);
    EXPECT_EQ(exporter->rowsFailed(), 2);
    EXPECT_EQ(exporter->filesWritten(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + u"missing"_s));

    // An empty list ends at once; no folder, no start.
    RowList none({});
    EXPECT_FALSE(exporter->start(none, QString()));
    ASSERT_TRUE(exporter->start(none, exportFolder()));
    exporter->step();
    EXPECT_FALSE(exporter->running());
    EXPECT_EQ(exporter->rowsDone(), 0);
}

TEST_F(RecordingExportTest, SaveWritesTheFileTheDialogAskedAbout)
{
    const QByteArray audio = storeRecording(u"1"_s, QTime(10, 0, 5));
    const CallRecordRow stored = listRows().at(0);
    CallRecordRow noExtension = stored;
    noExtension.c3.clear();
    CallRecordRow noRecording = stored;
    noRecording.c9.clear();
    CallRecordRow notInArchive = stored;
    notInArchive.c9 = u"2024031409000000000000"_s;
    const QString to = exportFolder();
    const struct
    {
        const char* row;
        const CallRecordRow& record;
        QString chosen;
        bool saved;
    } cases[] = {
        {"a name with .wav", stored, to + u"apel.wav"_s, true},
        {"a name with .WAV", stored, to + u"apel mare.WAV"_s, true},
        {"a name without", stored, to + u"apel"_s, true},
        // The temporary name beside it would be longer than a file name may be.
        {"a name of 255 bytes", stored, to + QString(251, u'l') + u".wav"_s, true},
        {"a name of 243 bytes", stored, to + QString(239, u'm') + u".wav"_s, true},
        {"a name longer than a file name may be", stored, to + QString(256, u'n'), false},
        {"a row without extension", noExtension, to + u"fara interior"_s, false},
        {"a row without recording", noRecording, to + u"fara inregistrare"_s, false},
        {"a recording not in the archive", notInArchive, to + u"lipsa"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(saveRecording(archive->attachments(), c.record, c.chosen), c.saved);
    }
    // The first and the third write the same file; ".WAV" is kept as chosen.
    EXPECT_EQ(filesBelow(exportFolder()),
              (std::map<QString, QByteArray>{{u"apel mare.WAV"_s, audio},
                                             {u"apel.wav"_s, audio},
                                             {QString(251, u'l') + u".wav"_s, audio},
                                             {QString(239, u'm') + u".wav"_s, audio}}));
}

TEST(ExportFoldersTest, DialogsStartAtHomeThenWhereTheLastChoiceWas)
{
    ExportFolders folders(u"/home/ana"_s);
    EXPECT_EQ(folders.saveFolder(), u"/home/ana"_s);
    EXPECT_EQ(folders.exportFolder(), u"/home/ana"_s);
    folders.fileChosen(u"/srv/apeluri/martie/apel.wav"_s);
    folders.folderChosen(u"/media/stick"_s);
    folders.fileChosen(QString());   // a dialog cancelled
    folders.folderChosen(QString()); // the same
    EXPECT_EQ(folders.saveFolder(), u"/srv/apeluri/martie"_s);
    EXPECT_EQ(folders.exportFolder(), u"/media/stick"_s);
}

// The same list exported reading every row as it is written and reading ahead on one and on
// several workers: the same files with the same bytes, the same rows counted and skipped.
TEST_F(RecordingExportTest, ReadingAheadWritesWhatReadingRowByRowWrites)
{
    std::map<QString, QByteArray> audioById;
    for (int i = 1; i <= 9; ++i)
        storeRecording(QString::number(i), QTime(10, 0, 5 * i));
    for (const QVariantList& attachment : attachments(kLine))
        audioById[attachment[0].toString()] = attachment[1].toByteArray();
    std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 9u);
    // Rows whose reads ahead find nothing, between rows that are found.
    rows[2].c9 = u"2024031409000000000000"_s; // no such row
    rows[4].c12 = u"007"_s;                   // no archive for that line
    rows[5].c9 = u"2024031309000000000000"_s; // no archive for that day
    rows[7].c9.clear();                       // no recording
    std::map<QString, QByteArray> expected;
    ExportNameSet names;
    for (const CallRecordRow& row : rows) {
        if (!audioById.contains(row.c9) || row.c12 != kLine)
            continue;
        const QString name = names.unique(ExportNames::exportFileName(row));
        names.add(name);
        expected[name + u".wav"_s] = audioById[row.c9];
    }
    ASSERT_EQ(expected.size(), 5u);

    // Whatever the umask of the process, a recording being written (and the copy made) is
    // nobody else's to read.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    for (const int workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        QDir(exportFolder()).removeRecursively();
        QDir().mkpath(exportFolder());
        RecordingExport exporting(archive->attachments(), core.TextMesaje, nullptr, workers);
        RowList source(rows);
        QSignalSpy finished(&exporting, &RecordingExport::finished);
        ASSERT_TRUE(exporting.start(source, exportFolder()));
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(exporting.rowsDone(), 9);
        EXPECT_EQ(exporting.filesWritten(), 5);
        EXPECT_EQ(exporting.rowsFailed(), 3);
        EXPECT_EQ(exporting.rowsReadAhead(), workers > 0 ? 5 : 0);
        EXPECT_EQ(filesBelow(exportFolder()), expected);
        for (const QFileInfo& file : QDir(exportFolder()).entryInfoList(QDir::Files))
            EXPECT_EQ(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                             QFile::ReadUser | QFile::WriteUser),
                      QFile::Permissions())
                << qPrintable(file.fileName());
    }
}

// Rows edited in the list after their recordings were read ahead are written as they are
// when their turn comes: another recording, one that is not there, none at all.
TEST_F(RecordingExportTest, ARowChangedAfterItWasReadAheadIsWrittenAsItIsNow)
{
    std::map<QString, QByteArray> audioById;
    for (int i = 1; i <= 5; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    for (const QVariantList& attachment : attachments(kLine))
        audioById[attachment[0].toString()] = attachment[1].toByteArray();
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 5u);
    RowList source(rows);
    RecordingExport exporting(archive->attachments(), core.TextMesaje, nullptr, 2);
    QObject::connect(&exporting, &RecordingExport::progress, &exporting, [&](int row, int) {
        if (row != 1)
            return;
        CallRecordRow swapped = rows[2];
        swapped.c9 = rows[4].c9;
        source.setRow(2, swapped);
        CallRecordRow missing = rows[3];
        missing.c9 = u"2024031409000000000000"_s;
        source.setRow(3, missing);
        CallRecordRow none = rows[4];
        none.c9.clear();
        source.setRow(4, none);
    });
    QSignalSpy finished(&exporting, &RecordingExport::finished);
    ASSERT_TRUE(exporting.start(source, exportFolder()));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(exporting.filesWritten(), 3);
    EXPECT_EQ(exporting.rowsFailed(), 1);
    EXPECT_EQ(exporting.rowsReadAhead(), 2) << "the rows before the change";
    const auto files = filesBelow(exportFolder());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at(ExportNames::exportFileName(rows[2]) + u".wav"_s), audioById[rows[4].c9]);
}

// A stop while the recordings of the next rows are being read: only the rows gone through have
// files, nothing half written is left, and the next export reads every row again.
TEST_F(RecordingExportTest, AStopWhileRowsAreReadAheadLeavesOnlyTheRowsGoneThrough)
{
    for (int i = 1; i <= 12; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 12u);
    RecordingExport exporting(archive->attachments(), core.TextMesaje, nullptr, 3);
    const auto stopAtSecondRow =
        QObject::connect(&exporting, &RecordingExport::progress, &exporting, [&](int row, int) {
            if (row == 1)
                exporting.stop();
        });
    QSignalSpy finished(&exporting, &RecordingExport::finished);
    ASSERT_TRUE(exporting.start(*callListRows, exportFolder()));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.at(0).at(1).toBool()) << "stopped";
    EXPECT_EQ(exporting.filesWritten(), 2);
    QStringList names;
    for (const auto& [file, bytes] : filesBelow(exportFolder()))
        names << file;
    QStringList firstTwo{ExportNames::exportFileName(rows[0]) + u".wav"_s,
                         ExportNames::exportFileName(rows[1]) + u".wav"_s};
    firstTwo.sort();
    EXPECT_EQ(names, firstTwo);

    QObject::disconnect(stopAtSecondRow);
    ASSERT_TRUE(exporting.start(*callListRows, exportFolder()));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.at(1).at(1).toBool());
    EXPECT_EQ(exporting.filesWritten(), 12);
    EXPECT_EQ(filesBelow(exportFolder()).size(), 12u);
}

// A read-ahead that meets a damaged archive: the export closes what it reads ahead and reads
// the row through save_file, which repairs the archive; every recording still readable is
// written with its bytes, the others are counted as failed, and the export goes on to the end.
TEST_F(RecordingExportTest, ADamagedArchiveIsRepairedAndTheReadableRecordingsAreWritten)
{
    for (int i = 1; i <= 8; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    std::map<QString, QByteArray> audioById;
    for (const QVariantList& attachment : attachments(kLine))
        audioById[attachment[0].toString()] = attachment[1].toByteArray();
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 8u);
    const auto damaged = core.paths().attachmentArchive(QDate(2024, 3, 14), kLine);
    {
        QFile f(damaged.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2));
        f.write(QByteArray(3000, '\xA5'));
    }

    RecordingExport exporting(archive->attachments(), core.TextMesaje, nullptr, 3);
    RowList source(rows);
    QSignalSpy finished(&exporting, &RecordingExport::finished);
    ASSERT_TRUE(exporting.start(source, exportFolder()));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.at(0).at(1).toBool()) << "went on to the end";
    EXPECT_EQ(exporting.rowsDone(), 8);
    EXPECT_EQ(exporting.filesWritten() + exporting.rowsFailed(), 8);
    EXPECT_GE(exporting.rowsFailed(), 1);
    EXPECT_TRUE(QFileInfo(damaged.file).dir().entryList({u"*.damaged-*"_s}, QDir::Files).size() ==
                1)
        << "repaired once";

    // What was written is what the repaired archive gives.
    std::map<QString, QByteArray> expected;
    for (const CallRecordRow& row : rows) {
        const QString file = archive->attachments().get_file(row.c9, row.c12);
        if (!file.isEmpty()) {
            expected[ExportNames::exportFileName(row) + u".wav"_s] = readFile(file);
            EXPECT_EQ(readFile(file), audioById[row.c9]);
            QFile::remove(file);
        }
    }
    EXPECT_EQ(int(expected.size()), exporting.filesWritten());
    EXPECT_EQ(filesBelow(exportFolder()), expected);
}

} // namespace

namespace {

// The copies of an export can be checked with the standard tool, also after a stop and beside
// the checksums of an earlier export into the same folder; a recording whose audio changed
// after it was archived is refused with an event and is not listed.
TEST_F(RecordingExportTest, TheChecksumFilePassesSha256sumAndATamperedRecordingIsRefused)
{
    for (int i = 1; i <= 4; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 4u);
    tamperAudio(rows[1].c9, lineWaveFile(999));

    for (const int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        QDir(exportFolder()).removeRecursively();
        QDir().mkpath(exportFolder());
        // An earlier export's file and checksum, and a line of another form: both stay.
        const QByteArray older = "older recording";
        QFile olderFile(exportFolder() + u"older.wav"_s);
        ASSERT_TRUE(olderFile.open(QIODevice::WriteOnly));
        olderFile.write(older);
        olderFile.close();
        QFile sums(exportFolder() + ChecksumFile::kFileName);
        ASSERT_TRUE(sums.open(QIODevice::WriteOnly));
        sums.write(QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex() +
                   "  older.wav\n# a remark\n");
        sums.close();

        const qsizetype eventsBefore = core.events().lines().size();
        RecordingExport exporting(archive->attachments(), core.TextMesaje, nullptr, workers);
        RowList source(rows);
        QSignalSpy finished(&exporting, &RecordingExport::finished);
        ASSERT_TRUE(exporting.start(source, exportFolder()));
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(exporting.filesWritten(), 3);
        EXPECT_EQ(exporting.rowsFailed(), 1);
        EXPECT_TRUE(exporting.checksumsWritten());
        ASSERT_EQ(core.events().lines().size(), eventsBefore + 1);
        EXPECT_TRUE(core.events().lines().last().contains(rows[1].c9));

        const auto [status, output] = sha256sumCheck(exportFolder());
        EXPECT_EQ(status, 0) << qPrintable(output);
        EXPECT_EQ(output.count(u": OK"_s), 4) << qPrintable(output);
        const QByteArray listed = readFile(exportFolder() + ChecksumFile::kFileName);
        EXPECT_TRUE(listed.contains("# a remark\n"));
        EXPECT_FALSE(listed.contains(ExportNames::exportFileName(rows[1]).toUtf8()));

        // A file changed after the export is what the check reports.
        QFile changed(exportFolder() + ExportNames::exportFileName(rows[0]) + u".wav"_s);
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        changed.seek(60);
        changed.write("x");
        changed.close();
        const auto [changedStatus, changedOutput] = sha256sumCheck(exportFolder());
        EXPECT_NE(changedStatus, 0);
        EXPECT_EQ(changedOutput.count(u"FAILED"_s), 1) << qPrintable(changedOutput);
    }

    // A stop after the first row: the checksum file lists what was written.
    QDir(exportFolder()).removeRecursively();
    QDir().mkpath(exportFolder());
    RowList source(rows);
    QObject::connect(exporter.get(), &RecordingExport::progress, exporter.get(), [&](int row, int) {
        if (row == 0)
            exporter->stop();
    });
    ASSERT_TRUE(exporter->start(source, exportFolder()));
    runToEnd();
    EXPECT_EQ(exporter->filesWritten(), 1);
    const auto [status, output] = sha256sumCheck(exportFolder());
    EXPECT_EQ(status, 0) << qPrintable(output);
    EXPECT_EQ(output.count(u": OK"_s), 1) << qPrintable(output);
}

// "Salvează" into one folder, one recording after the other, under names the standard tool
// must read back escaped: every saved file stays listed and checks.
TEST_F(RecordingExportTest, SavedRecordingsAreAddedToTheChecksumFileOfTheirFolder)
{
    for (int i = 1; i <= 3; ++i)
        storeRecording(QString::number(i), QTime(10, i, 0));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 3u);
    const QString names[] = {u"apel 1.wav"_s, u"back\\slash"_s, u"line\nbreak"_s};
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(saveRecording(archive->attachments(), rows[i], exportFolder() + names[i]));
    // Saved again: the line of that name is replaced, not repeated.
    ASSERT_TRUE(saveRecording(archive->attachments(), rows[2], exportFolder() + names[0]));

    const QByteArray listed = readFile(exportFolder() + ChecksumFile::kFileName);
    EXPECT_EQ(listed.count('\n'), 3) << listed.constData();
    const auto [status, output] = sha256sumCheck(exportFolder());
    EXPECT_EQ(status, 0) << qPrintable(output);
    EXPECT_EQ(output.count(u": OK"_s), 3) << qPrintable(output);
}

// The manifest beside the files: every file with its row, its note (with the characters CSV
// must quote), the hash SHA256SUMS lists for it, who exported it and when.
TEST_F(RecordingExportTest, TheManifestListsEveryFileWithItsRowNoteAndTheHashOfSha256Sums)
{
    storeRecording(u"1"_s, QTime(10, 0, 5));
    storeRecording(u"2"_s, QTime(10, 1, 5));
    const std::vector<CallRecordRow> rows = listRows();
    ASSERT_EQ(rows.size(), 2u);
    AnnotationArchive notes(core.paths(), TestProgramFolder::key());
    const QString note = u"Martor, \"Ion\"\r\nsună din nou\nȘtefan"_s;
    notes.writeNote(AnnotationArchive::dayOf(rows[0]), rows[0].cnp,
                    {note, u"ana"_s, QDateTime(QDate(2024, 3, 14), QTime(11, 0))});
    AnnotationCache cache(notes);
    ManualClock exportClock{QDateTime(QDate(2024, 3, 15), QTime(8, 30, 1))};
    exporter->setManifestSource(&cache, &exportClock);

    const auto readManifest = [&] {
        const auto records =
            ExportManifest::parse(readFile(exportFolder() + ExportManifest::kFileName));
        EXPECT_TRUE(records);
        return records.value_or(std::vector<QStringList>{});
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(exporter->start(*callListRows, exportFolder(), u"sam"_s));
        runToEnd();
        EXPECT_TRUE(exporter->manifestWritten());
        // Exported again into the folder: each file keeps one record.
        const std::vector<QStringList> records = readManifest();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0], ExportManifest::columns());

        std::map<QString, QString> sums;
        for (const QByteArray& line :
             readFile(exportFolder() + ChecksumFile::kFileName).split('\n'))
            if (const auto name = ChecksumFile::nameOf(line))
                sums[*name] = QString::fromLatin1(line.left(64));
        for (size_t i = 0; i < rows.size(); ++i) {
            const QStringList& r = records[i + 1];
            ASSERT_EQ(r.size(), ExportManifest::columns().size());
            EXPECT_EQ(r[0], ExportNames::exportFileName(rows[i]) + u".wav"_s);
            EXPECT_EQ(r[1], u"2024-03-14"_s);
            EXPECT_EQ(r[2], FormatDT::time(rows[i].c2));
            EXPECT_EQ(r[3], kLine);
            EXPECT_EQ(r[4], rows[i].c3);
            EXPECT_EQ(r[8], rows[i].c7);
            EXPECT_EQ(r[9], rows[i].c8);
            EXPECT_EQ(r[10], i == 0 ? note : QString());
            const QByteArray bytes = readFile(exportFolder() + r[0]);
            EXPECT_EQ(r[11],
                      QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            EXPECT_EQ(r[11], sums[r[0]]);
            EXPECT_EQ(r[12], u"sam"_s);
            EXPECT_EQ(r[13], u"2024-03-15T08:30:01"_s);
        }
    }

    // A manifest.csv that is not this recorder's is left as it is, with an event; the files
    // and their checksums are written all the same.
    const QByteArray foreign = "a,b\r\n\"unclosed\r\n";
    QFile other(exportFolder() + ExportManifest::kFileName);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write(foreign);
    other.close();
    const qsizetype eventsBefore = core.events().lines().size();
    ASSERT_TRUE(exporter->start(*callListRows, exportFolder(), u"sam"_s));
    runToEnd();
    EXPECT_FALSE(exporter->manifestWritten());
    EXPECT_TRUE(exporter->checksumsWritten());
    EXPECT_EQ(readFile(exportFolder() + ExportManifest::kFileName), foreign);
    EXPECT_EQ(core.events().lines().size(), eventsBefore + 1);
}

TEST(ExportManifestTest, RecordsReadBackAndTextThatIsNotCsvIsRefused)
{
    const QStringList fields{u"plain"_s,    u"com,ma"_s, u"quo\"te"_s, u"two\r\nlines"_s,
                             u"lf\nonly"_s, QString(),   u"ăîșț"_s};
    const QByteArray text = ExportManifest::record(fields) + ExportManifest::record({u"x"_s});
    EXPECT_TRUE(text.startsWith("plain,\"com,ma\",\"quo\"\"te\",\"two\r\nlines\",\"lf\nonly\",,"));
    EXPECT_EQ(ExportManifest::parse(text), (std::vector<QStringList>{fields, {u"x"_s}}));
    // A last record without its line break is read too.
    EXPECT_EQ(ExportManifest::parse("a,\"b\""), (std::vector<QStringList>{{u"a"_s, u"b"_s}}));

    const std::pair<const char*, QByteArray> refused[] = {
        {"unclosed quote", "a,\"b\r\n"},
        {"quote inside a field", "a,b\"c\r\n"},
        {"text after the closing quote", "\"a\"b,c\r\n"},
        {"bare CR", "a\rb\r\n"},
        {"not UTF-8", "a,\xff\xfe\r\n"},
    };
    for (const auto& [name, bad] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ExportManifest::parse(bad));
    }
}

} // namespace
