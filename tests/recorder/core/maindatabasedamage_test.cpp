#include "recorder/archive/archiveschema.h"
#include "recorder/archive/cipherpages.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/audittrail.h"
#include "recorder/core/recordercore.h"
#include "recorder/localisation/clipboardrows.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A main database as delivered and used, damaged on disk, taken up by a recorder's start.
class MainDatabaseDamageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QFile delivered(folder.dataFolder() + QStringLiteral("translate.tsv"));
        ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
        delivered.write(TestProgramFolder::deliveredTranslations().toUtf8());
    }

    // Every id of the delivered table, in its order.
    static QStringList deliveredIds()
    {
        QStringList ids;
        for (const QString& line : splitTextLines(TestProgramFolder::deliveredTranslations())) {
            const QString id = ClipboardRows::readLine(line).id;
            if (!id.isEmpty())
                ids << id;
        }
        return ids;
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        Database db(QStringLiteral("setup"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(sql, params);
    }

    // Overwrites the cipher page `page` (1 KiB pages, counted from 1) of the main database.
    void damagePage(int page)
    {
        QFile file(folder.mainDatabase());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), page * 1024);
        ASSERT_TRUE(file.seek((page - 1) * 1024));
        file.write(QByteArray(1024, '\xA5'));
    }

    QStringList damagedCopies() const
    {
        return QDir(folder.dataFolder())
            .entryList({QStringLiteral("MainDatabase.dbe.damaged-*")}, QDir::Files);
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
};

// A repair of a data page of "Translate" drops the rows on it; the delivered ones come back
// from Data/translate.tsv, and a text the operator changed stays as the operator left it.
TEST_F(MainDatabaseDamageTest, ARepairPutsBackTheDeliveredTextsItLostAndKeepsTheOperatorsOwn)
{
    const QString operatorsText = QStringLiteral("Intră\r\nSign in\r\n");
    exec(QStringLiteral("UPDATE Translate SET C1 = ? WHERE C0 = 'ID0001'"), {operatorsText});
    damagePage(12);

    RecorderCore core(clock, folder.path());
    QString error;
    ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    EXPECT_EQ(damagedCopies().size(), 1);

    Database& main = core.connections().main;
    QStringList ids;
    for (const QVariantList& row :
         main.select(QStringLiteral("SELECT C0 FROM Translate ORDER BY rowid")))
        ids << row.value(0).toString();
    const QStringList delivered = deliveredIds();
    EXPECT_EQ(ids.size(), delivered.size()) << "each id once";
    QStringList sorted = ids;
    sorted.sort();
    QStringList expected = delivered;
    expected.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(ids.first(), QStringLiteral("ID0000")) << "the language names stay first";
    EXPECT_EQ(main.selectValue(QStringLiteral("SELECT C1 FROM Translate WHERE C0 = 'ID0001'"))
                  ->toString(),
              operatorsText);
    // The store the windows read holds the texts put back.
    EXPECT_EQ(core.translations().GetTranslation(QStringLiteral("ID0435")),
              QStringLiteral("ultimele rânduri au fost șterse (capătul lanțului numește rândul "
                             "%1)"));

    const QStringList events = core.events().lines();
    ASSERT_EQ(events.size(), 2) << qPrintable(events.join(u'\n'));
    EXPECT_TRUE(events[0].contains(QStringLiteral("Database repaired: ") + folder.mainDatabase()));
    EXPECT_TRUE(events[1].contains(QStringLiteral("Translation table refilled after the repair: ")))
        << qPrintable(events[1]);
    EXPECT_GT(events[1].section(QStringLiteral("repair: "), 1).section(u' ', 0, 0).toInt(), 0);
}

// The schema of a main database that a recorder has used: settings of a recording line, a
// user, the delivered texts and a few rows of the audit trail. Its schema is larger than a
// page, so page 1 holds the root of the schema and other pages its rows.
class SchemaDamageTest : public MainDatabaseDamageTest
{
protected:
    void SetUp() override
    {
        MainDatabaseDamageTest::SetUp();
        {
            RecorderCore first(clock, folder.path());
            QString error;
            ASSERT_TRUE(first.FormCreate(&error)) << qPrintable(error);
            SettingsStore& settings = first.settings();
            ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("Record channel1"), true));
            ASSERT_TRUE(settings.SetParam_String(QStringLiteral("Device channel1"),
                                                 QStringLiteral("line1")));
            ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Monitor rows"), 300));
            first.connections().main.exec(
                QStringLiteral("INSERT INTO Users (C0, C1, C2, C3, C4, C5, CNP) VALUES "
                               "('ana', 'hash', 'Administrator', 'Ana', '', 0, ?)"),
                {QStringLiteral("2024031410000000000000001")});
            // Rows trimmed from the live table: their pages are free now, and a repair must
            // not bring them back.
            first.connections().main.ensureTable(ArchiveSchema::kRecordsTable,
                                                 ArchiveSchema::callRecord());
            first.connections().main.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Records (C3, C7, CNP) SELECT '001', '00:00:10', printf('%025d', i) "
                "FROM n"));
            // Their old contents stay on the free pages, as with an engine built without
            // secure deletion.
            first.connections().main.exec(QStringLiteral("PRAGMA secure_delete = OFF"));
            first.connections().main.exec(
                QStringLiteral("DELETE FROM Records WHERE CNP > printf('%025d', 5)"));
            for (const char* action : {"login", "options", "logout"})
                ASSERT_TRUE(first.audit().append(QStringLiteral("ana"), QString::fromLatin1(action),
                                                 QString()));
            first.FormClose();
        }
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        translateRows = db.selectValue(QStringLiteral("SELECT count(*) FROM Translate"))->toInt();
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    // The page that holds the last rows of the schema: page 1's right child.
    quint32 schemaLeaf() const
    {
        CipherPages pages(folder.mainDatabase(), TestProgramFolder::key(), Database::kSmallPages);
        const auto first = pages.page(1);
        if (!first || static_cast<unsigned char>((*first)[100]) != 0x05)
            return 0;
        return qFromBigEndian<quint32>(first->constData() + 108);
    }

    int translateRows = 0;
};

// The damaged schema used to stop the recorder at start (status 2): now the file is rebuilt
// from its pages, the damaged one kept, and the recorder starts with its settings, users,
// texts and audit trail, so the lines record on.
TEST_F(SchemaDamageTest, ADamagedSchemaPageIsRepairedAndTheRecorderStartsWithItsSettings)
{
    const quint32 leaf = schemaLeaf();
    ASSERT_GT(leaf, 1u) << "the schema spans more than page 1";
    const QByteArray original = [&] {
        QFile file(folder.mainDatabase());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const struct
    {
        const char* row;
        quint32 page;
        // From where on the page is overwritten: page 1 keeps the file's salt.
        int from;
    } cases[] = {
        {"page 1: the file header and the root of the schema", 1, 16},
        {"the leaf with the last rows of the schema", leaf, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        for (const QString& name :
             QDir(folder.dataFolder())
                 .entryList({QStringLiteral("MainDatabase.dbe*")}, QDir::Files))
            QFile::remove(folder.dataFolder() + name);
        {
            QFile file(folder.mainDatabase());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray bytes = original;
            bytes.replace(int(c.page - 1) * 1024 + c.from, 1024 - c.from,
                          QByteArray(1024 - c.from, '\xA5'));
            file.write(bytes);
        }

        RecorderCore core(clock, folder.path());
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
        EXPECT_EQ(damagedCopies().size(), 1);
        ASSERT_FALSE(core.events().lines().isEmpty());
        EXPECT_TRUE(core.events().lines().front().contains(QStringLiteral("Database repaired: ")))
            << qPrintable(core.events().lines().front());

        SettingsStore& settings = core.settings();
        EXPECT_TRUE(settings.GetParam_Boolean(QStringLiteral("Record channel1"), false));
        EXPECT_EQ(settings.GetParam_String(QStringLiteral("Device channel1"), {}),
                  QStringLiteral("line1"));
        EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Monitor rows"), 200), 300);
        Database& main = core.connections().main;
        EXPECT_EQ(main.selectValue(QStringLiteral("SELECT C0 FROM Users"))->toString(),
                  QStringLiteral("ana"));
        EXPECT_EQ(main.selectValue(QStringLiteral("SELECT count(*) FROM Translate"))->toInt(),
                  translateRows);
        EXPECT_EQ(main.selectValue(QStringLiteral("SELECT count(*) FROM Records"))->toInt(), 5)
            << "trimmed rows stay trimmed";
        EXPECT_EQ(main.selectValue(QStringLiteral("PRAGMA quick_check"))->toString(),
                  QStringLiteral("ok"));
        const AuditTrail::Verification trail = core.audit().verify();
        EXPECT_TRUE(trail.intact) << qPrintable(trail.reason);
        EXPECT_EQ(trail.rows, 3);
        EXPECT_THROW(main.exec(QStringLiteral("DELETE FROM AuditTrail")), DatabaseError)
            << "the trail is append-only again";
        core.FormClose();
    }
}

// A recorder killed with its last changes still in the write-ahead log: the repair from the
// pages takes the newest committed copy of each page from the log, not the older one of the
// file.
TEST_F(SchemaDamageTest, TheRepairFromThePagesTakesTheNewestPagesFromTheWriteAheadLog)
{
    TestProgramFolder crashed;
    {
        Database running(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
        running.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        running.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        ASSERT_TRUE(SettingsStore(running).SetParam_Integer(QStringLiteral("Monitor rows"), 301));
        // The files as a kill leaves them: the change is in the log only.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            ASSERT_TRUE(
                QFile::copy(folder.mainDatabase() + suffix, crashed.mainDatabase() + suffix));
        }
    }
    {
        QFile file(crashed.mainDatabase());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(16));
        file.write(QByteArray(1024 - 16, '\xA5'));
    }
    // Straight to the repair: a connection opened first would checkpoint the log into the
    // file when it closes.
    const RepairOutcome outcome =
        repairDatabaseFile(crashed.mainDatabase(), TestProgramFolder::key(), clock.now(),
                           Database::kSmallPages, RecorderCore::mainDatabaseSchema(clock));
    ASSERT_EQ(outcome.result, RepairOutcome::Result::Repaired) << qPrintable(outcome.reason);
    Database repaired(QStringLiteral("check"), TestProgramFolder::key());
    repaired.open(crashed.mainDatabase(), Database::OpenMode::ExistingOnly);
    SettingsStore settings(repaired);
    EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Monitor rows"), 200), 301);
    EXPECT_TRUE(settings.GetParam_Boolean(QStringLiteral("Record channel1"), false));
}

} // namespace
