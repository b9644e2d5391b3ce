#include "shared/database.h"
#include "tests/support/testprogramfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DatabaseTest : public ::testing::Test
{
protected:
    QString file(const char* name) const { return folder.path() + QString::fromLatin1(name); }

    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
};

TEST_F(DatabaseTest, NewFileIsEncryptedAndOpensInTheSqlcipherShellWithTheKey)
{
    const QString path = file("a.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("CREATE TABLE t (x TEXT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("secret text")});
    db.close();

    const QByteArray bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 0);
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("secret text"));

    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlcipher shell is not installed";
    QProcess p;
    p.start(shell, {path, QStringLiteral("PRAGMA key = \"x'%1'\"; SELECT x FROM t;")
                              .arg(TestProgramFolder::key().hex())});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "secret text");
}

TEST_F(DatabaseTest, WrongPasswordFailsNamingTheFileAndChangesNothing)
{
    const QString path = file("b.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("CREATE TABLE t (x TEXT)"));
    db.close();
    const QByteArray before = fileBytes(path);

    Database other(QStringLiteral("CalvetraDatabase"),
                   DatabaseKey::derive(QStringLiteral("wrong")));
    for (auto mode : {Database::OpenMode::ExistingOnly, Database::OpenMode::CreateIfMissing,
                      Database::OpenMode::ReadOnly}) {
        SCOPED_TRACE(static_cast<int>(mode));
        try {
            other.open(path, mode, Database::Sharing::Shared,
                       mode == Database::OpenMode::ReadOnly ? Database::kLargePages
                                                            : Database::kSmallPages);
            FAIL() << "opened with the wrong key";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("wrong database password"), std::string::npos);
        }
        EXPECT_FALSE(other.isOpen());
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

TEST_F(DatabaseTest, AFileOfEitherPageSizeOpensWhicheverSizeIsAskedFor)
{
    const int sizes[] = {Database::kSmallPages, Database::kLargePages};
    for (const int made : sizes) {
        const QString path = file(made == Database::kSmallPages ? "small.dbe" : "large.dbe");
        db.open(path, Database::OpenMode::CreateIfMissing, Database::Sharing::Shared, made);
        db.exec(QStringLiteral("CREATE TABLE t (x BLOB)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QByteArray(100000, 'a')});
        EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA cipher_page_size"))->toInt(), made);
        db.close();
        for (const int asked : sizes) {
            for (auto mode : {Database::OpenMode::ExistingOnly, Database::OpenMode::CreateIfMissing,
                              Database::OpenMode::ReadOnly}) {
                SCOPED_TRACE(QStringLiteral("made %1, asked %2, mode %3")
                                 .arg(made)
                                 .arg(asked)
                                 .arg(static_cast<int>(mode))
                                 .toStdString());
                db.open(path, mode, Database::Sharing::Shared, asked);
                EXPECT_EQ(db.pageSize(), made);
                EXPECT_FALSE(db.damageReported());
                EXPECT_EQ(db.selectValue(QStringLiteral("SELECT length(x) FROM t"))->toInt(),
                          100000);
                if (mode != Database::OpenMode::ReadOnly)
                    db.exec(QStringLiteral("INSERT INTO t VALUES (x'00')"));
                db.close();
            }
        }
    }

    // The shell opens a file of large pages once it is told their size.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlcipher shell is not installed";
    QProcess p;
    p.start(shell, {file("large.dbe"),
                    QStringLiteral("PRAGMA key = \"x'%1'\"; PRAGMA cipher_page_size = 16384; "
                                   "SELECT count(*) FROM t;")
                        .arg(TestProgramFolder::key().hex())});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "5");
}

TEST_F(DatabaseTest, ReaderNeverCreatesAMissingFile)
{
    const QString path = file("missing.dbe");
    EXPECT_THROW(db.open(path, Database::OpenMode::ExistingOnly), DatabaseError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DatabaseTest, ValuesTravelAsBoundParametersInTheirFixedForms)
{
    db.open(file("c.dbe"), Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("CREATE TABLE t (a TEXT, b DATETEXT, c TIMETEXT, d BOOLEAN, e BLOB)"));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    const QByteArray blob("\0\x01\x80\xff", 4);
    db.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
            {hostile, QDate(2024, 3, 14), QTime(9, 5, 7), true, blob});

    const auto rows = db.select(QStringLiteral("SELECT a, b, c, d, e FROM t"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), hostile);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("2024-03-14"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("09:05:07"));
    EXPECT_EQ(rows[0][3].toLongLong(), 1);
    EXPECT_EQ(rows[0][4].toByteArray(), blob);
    // Text comparison orders the date forms in time.
    EXPECT_TRUE(db.selectValue(QStringLiteral("SELECT 1 FROM t WHERE b > '2024-03-09'")));
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    db.open(file("d.dbe"), Database::OpenMode::CreateIfMissing);
    db.createTable(QStringLiteral("T"), {{QStringLiteral("x"), FieldType::Integer, 0, {}}});
    try {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        t.commit();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM T"))->toInt(), 0);
    {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO T VALUES (2)"));
        t.commit();
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM T"))->toInt(), 1);
}

TEST_F(DatabaseTest, ATransactionInsideAnotherIsASavepointThatUndoesOnlyItsOwnChanges)
{
    const QString path = file("nested.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.createTable(QStringLiteral("T"), {{QStringLiteral("x"), FieldType::Integer, 0, {}}});
    Database other(QStringLiteral("other"), TestProgramFolder::key());
    other.open(path, Database::OpenMode::ExistingOnly);
    const auto values = [](Database& d) {
        QList<int> v;
        for (const QVariantList& row : d.select(QStringLiteral("SELECT x FROM T ORDER BY x")))
            v << row[0].toInt();
        return v;
    };
    const auto insert = [&](int x) {
        db.exec(QStringLiteral("INSERT INTO T VALUES (?)"), {x});
    };

    Transaction outer(db);
    EXPECT_FALSE(outer.isNested());
    insert(1);
    {
        Transaction kept(db);
        EXPECT_TRUE(kept.isNested());
        insert(2);
        {
            // Committed into the savepoint around it, and undone with it.
            Transaction inner(db);
            insert(3);
            inner.commit();
        }
        kept.rollback();
        EXPECT_FALSE(kept.isOpen());
        EXPECT_TRUE(outer.isOpen()) << "undoing a savepoint leaves the transaction open";
    }
    try {
        // A write that fails half way undoes its own part only.
        Transaction failing(db);
        insert(4);
        db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        failing.commit();
    } catch (const DatabaseError&) {
    }
    {
        Transaction released(db);
        insert(5);
        released.commit();
    }
    EXPECT_EQ(values(db), (QList<int>{1, 5}));
    EXPECT_TRUE(values(other).isEmpty()) << "a released savepoint is not committed yet";
    outer.commit();
    EXPECT_FALSE(Transaction::isOpenOn(db));
    EXPECT_EQ(values(other), (QList<int>{1, 5}));
}

TEST_F(DatabaseTest, ATransactionGoneWithItsConnectionLeavesTheNextOneAlone)
{
    const QString path = file("gone.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.createTable(QStringLiteral("T"), {{QStringLiteral("x"), FieldType::Integer, 0, {}}});
    auto stale = std::make_unique<Transaction>(db);
    auto staleSavepoint = std::make_unique<Transaction>(db);
    db.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    // Closing undoes the transaction; a new one is begun on the connection opened again.
    db.close();
    db.open(path, Database::OpenMode::ExistingOnly);
    EXPECT_FALSE(stale->isOpen());
    EXPECT_FALSE(staleSavepoint->isOpen());
    Transaction fresh(db);
    EXPECT_FALSE(fresh.isNested()) << "the stale transaction is not the connection's any more";
    db.exec(QStringLiteral("INSERT INTO T VALUES (2)"));
    staleSavepoint.reset();
    stale.reset();
    EXPECT_TRUE(fresh.isOpen());
    fresh.commit();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT group_concat(x) FROM T"))->toString(),
              QStringLiteral("2"));
}

TEST_F(DatabaseTest, TablesAreFoundWithoutRegardToCaseAndCreatedOnce)
{
    db.open(file("e.dbe"), Database::OpenMode::CreateIfMissing);
    const TableLayout layout = {{QStringLiteral("C1"), FieldType::Date, 0, {}},
                                {QStringLiteral("C2"), FieldType::WideText, 15, {}}};
    EXPECT_TRUE(db.ensureTable(QStringLiteral("Rec_20240314"), layout));
    EXPECT_FALSE(db.ensureTable(QStringLiteral("rec_20240314"), layout));
    EXPECT_TRUE(db.tableExists(QStringLiteral("REC_20240314")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("Rec_20240315")));
}

TEST_F(DatabaseTest, InMemoryDatabaseTakesRowsFromTheFileInOneStatement)
{
    db.open(file("f.dbe"), Database::OpenMode::CreateIfMissing, Database::Sharing::Alone);
    db.exec(QStringLiteral("CREATE TABLE src (x INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO src VALUES (1), (2), (3)"));
    db.attachInMemory();
    db.exec(QStringLiteral("CREATE TABLE MEMORY.Temp (x INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO MEMORY.Temp SELECT x FROM src WHERE x > ?"), {1});
    EXPECT_TRUE(db.tableExists(QStringLiteral("Temp"), QStringLiteral("MEMORY")));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT sum(x) FROM MEMORY.Temp"))->toInt(), 5);
}

TEST_F(DatabaseTest, TwoSharedConnectionsSeeEachOthersCommits)
{
    const QString path = file("g.dbe");
    Database second(QStringLiteral("CalvetraLog1"), TestProgramFolder::key());
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    second.open(path, Database::OpenMode::ExistingOnly);
    second.exec(QStringLiteral("INSERT INTO t VALUES (7)"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT x FROM t"))->toInt(), 7);
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode"))->toString(),
              QStringLiteral("wal"));
}

TEST_F(DatabaseTest, DamageIsAnErrorOfItsOwnAndTheConnectionRemembersIt)
{
    const QString path = file("h.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing, Database::Sharing::Alone);
    db.exec(QStringLiteral("CREATE TABLE t (x TEXT)"));
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 5000) INSERT INTO t SELECT printf('%030d', i) FROM n"));
    db.close();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2 / 1024 * 1024));
        f.write(QByteArray(1024, '\xA5'));
    }

    db.open(path, Database::OpenMode::ExistingOnly, Database::Sharing::Alone);
    // An ordinary error is no damage.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO missing VALUES (1)")), DatabaseError);
    EXPECT_FALSE(db.damageReported());
    try {
        db.select(QStringLiteral("SELECT x FROM t"));
        FAIL() << "the damaged page was read";
    } catch (const DatabaseCorruption& e) {
        EXPECT_TRUE(e.isCorruption());
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos);
    }
    // Still known after the error was caught and the connection closed, with how it was opened.
    db.close();
    EXPECT_TRUE(db.damageReported());
    EXPECT_EQ(db.fileName(), path);
    EXPECT_EQ(db.openMode(), Database::OpenMode::ExistingOnly);
    EXPECT_EQ(db.sharing(), Database::Sharing::Alone);
    db.open(path, Database::OpenMode::ExistingOnly);
    EXPECT_FALSE(db.damageReported());
}

TEST_F(DatabaseTest, ReadOnlyOpenReadsAndNeverWrites)
{
    const QString path = file("i.dbe");
    db.open(path, Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (7)"));
    db.close();
    const QByteArray before = fileBytes(path);

    Database reader(QStringLiteral("reader"), TestProgramFolder::key());
    reader.open(path, Database::OpenMode::ReadOnly);
    EXPECT_EQ(reader.selectValue(QStringLiteral("SELECT x FROM t"))->toInt(), 7);
    EXPECT_THROW(reader.exec(QStringLiteral("INSERT INTO t VALUES (8)")), DatabaseError);
    EXPECT_THROW(reader.exec(QStringLiteral("CREATE TABLE u (y)")), DatabaseError);
    reader.close();
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_THROW(reader.open(file("none.dbe"), Database::OpenMode::ReadOnly), DatabaseError);
    EXPECT_FALSE(QFile::exists(file("none.dbe")));
}

TEST_F(DatabaseTest, CaseFoldingKnowsEveryLetter)
{
    db.openInMemory();
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Language", "LANGUAGE", true}, {"Setări", "SETĂRI", true},  {"Größe", "GRÖßE", true},
        {"Канал", "КАНАЛ", true},       {"Setări", "Setari", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + std::string(" / ") + c.b);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT casefold(?) = casefold(?)"),
                                 {QString::fromUtf8(c.a), QString::fromUtf8(c.b)})
                      ->toInt(),
                  c.same ? 1 : 0);
    }
    EXPECT_FALSE(db.selectValue(QStringLiteral("SELECT casefold(NULL)"))->isValid());
}

TEST(DatabasePasswordTest, EnvironmentOverridesTheFileAndAMissingSourceIsNamed)
{
    TestProgramFolder folder;
    EXPECT_EQ(DatabasePassword::load(folder.dataFolder()), TestProgramFolder::kPassword);
    qputenv(DatabasePassword::kEnvironmentVariable, "from environment");
    EXPECT_EQ(DatabasePassword::load(folder.dataFolder()), QStringLiteral("from environment"));
    qunsetenv(DatabasePassword::kEnvironmentVariable);

    QFile::remove(folder.dataFolder() + QStringLiteral("database.conf"));
    try {
        DatabasePassword::load(folder.dataFolder());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("database.conf"), std::string::npos);
    }
}

TEST(DatabaseKeyTest, DerivationIsStableAndHexRoundTrips)
{
    const DatabaseKey a = DatabaseKey::derive(QStringLiteral("pw"));
    EXPECT_EQ(a.hex(), DatabaseKey::derive(QStringLiteral("pw")).hex());
    EXPECT_NE(a.hex(), DatabaseKey::derive(QStringLiteral("pw2")).hex());
    EXPECT_EQ(a.hex().size(), 64);
    EXPECT_EQ(DatabaseKey::fromHex(a.hex()).raw(), a.raw());
    EXPECT_FALSE(DatabaseKey::fromHex(QStringLiteral("zz")).isValid());
}

} // namespace
