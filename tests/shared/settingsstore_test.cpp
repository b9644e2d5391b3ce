#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/settingsfixture.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using SettingsStoreTest = SettingsFixture;

// Collects the warnings written while it lives.
class WarningCatcher
{
public:
    WarningCatcher() { s_previous = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;
    const QStringList& lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(SettingsStoreTest, FirstCallOfAnyOperationCreatesParameters)
{
    ASSERT_FALSE(db.tableExists(QStringLiteral("Parameters")));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("Delay"), 30), 30);
    EXPECT_TRUE(db.tableExists(QStringLiteral("Parameters")));
}

TEST_F(SettingsStoreTest, UpdateIgnoresCaseAndKeepsTheStoredName)
{
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("Language"), 1));
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("language"), 2));
    const auto rows = db.select(QStringLiteral("SELECT cxn, cx2 FROM Parameters"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Language"));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("LANGUAGE"), 0), 2);
}

TEST_F(SettingsStoreTest, AbsentNameGivesExactlyTheFallback)
{
    EXPECT_FALSE(s.Param_Exists(QStringLiteral("Monitor rows")));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("x"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("x"), -17), -17);
    EXPECT_EQ(s.GetParam_Float(QStringLiteral("x"), 2.5), 2.5);
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("x"), true));
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("x"), when), when);
    EXPECT_EQ(s.GetParam_Date(QStringLiteral("x"), when.date()), when.date());
    EXPECT_EQ(s.GetParam_Time(QStringLiteral("x"), when.time()), when.time());
    EXPECT_EQ(s.GetParam_Memo(QStringLiteral("x"), QStringLiteral("m")), QStringLiteral("m"));
}

TEST_F(SettingsStoreTest, AnEmptyColumnOfAPresentRowReadsAsTheZeroValue)
{
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("Record channel1"), 1));
    EXPECT_TRUE(s.Param_Exists(QStringLiteral("Record channel1")));
    // Stored as an integer: the boolean column is empty.
    EXPECT_FALSE(s.GetParam_Boolean(QStringLiteral("Record channel1"), true));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("Record channel1"), QStringLiteral("d")), QString());
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("Record channel1"), QDateTime::currentDateTime()),
              SettingsStore::zeroDateTime());
}

TEST_F(SettingsStoreTest, AStoredZeroIsToldFromAnEmptyColumn)
{
    ASSERT_TRUE(s.SetParam_Integer(u"Field1"_s, 0));
    ASSERT_TRUE(s.SetParam_Boolean(u"Field4 visible"_s, false));
    ASSERT_TRUE(s.SetParam_String(u"Device1"_s, QString()));
    const struct
    {
        const char* name;
        std::function<void(SettingRead*)> read;
        SettingRead expected;
    } cases[] = {
        {"stored 0", [&](SettingRead* o) { EXPECT_EQ(s.GetParam_Integer(u"Field1"_s, 7, o), 0); },
         SettingRead::Found},
        {"stored false",
         [&](SettingRead* o) { EXPECT_FALSE(s.GetParam_Boolean(u"Field4 visible"_s, true, o)); },
         SettingRead::Found},
        {"stored empty text",
         [&](SettingRead* o) { EXPECT_EQ(s.GetParam_String(u"Device1"_s, u"d"_s, o), QString()); },
         SettingRead::Found},
        {"integer column of a boolean row",
         [&](SettingRead* o) { EXPECT_EQ(s.GetParam_Integer(u"Field4 visible"_s, 7, o), 0); },
         SettingRead::Empty},
        {"boolean column of an integer row",
         [&](SettingRead* o) { EXPECT_FALSE(s.GetParam_Boolean(u"Field1"_s, true, o)); },
         SettingRead::Empty},
        {"text column of an integer row",
         [&](SettingRead* o) { EXPECT_EQ(s.GetParam_String(u"Field1"_s, u"d"_s, o), QString()); },
         SettingRead::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingRead outcome = SettingRead::Failed;
        c.read(&outcome);
        EXPECT_EQ(outcome, c.expected);
    }
}

TEST_F(SettingsStoreTest, EveryTypeRoundTripsInItsOwnColumn)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(23, 59, 58));
    EXPECT_TRUE(s.SetParam_String(QStringLiteral("Orvane IP address"), QStringLiteral("10.0.0.9")));
    EXPECT_TRUE(s.SetParam_Float(QStringLiteral("F"), 0.1));
    EXPECT_TRUE(s.SetParam_Boolean(QStringLiteral("Close in Tray"), true));
    EXPECT_TRUE(s.SetParam_Date(QStringLiteral("D"), when.date()));
    EXPECT_TRUE(s.SetParam_Time(QStringLiteral("T"), when.time()));
    EXPECT_TRUE(s.SetParam_DateTime(QStringLiteral("Last restart"), when));
    EXPECT_TRUE(s.SetParam_Memo(QStringLiteral("M"), QStringLiteral("ă\r\nî")));

    EXPECT_EQ(s.GetParam_String(QStringLiteral("Orvane IP address"), {}),
              QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.GetParam_Float(QStringLiteral("F"), 0), 0.1);
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("Close in Tray"), false));
    EXPECT_EQ(s.GetParam_Date(QStringLiteral("D"), {}), when.date());
    EXPECT_EQ(s.GetParam_Time(QStringLiteral("T"), {}), when.time());
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("Last restart"), {}), when);
    EXPECT_EQ(s.GetParam_Memo(QStringLiteral("M"), {}), QStringLiteral("ă\r\nî"));
    // Administrators read the stored forms as plain text.
    EXPECT_EQ(
        db.selectValue(QStringLiteral("SELECT cx7 FROM Parameters WHERE cxn = 'Last restart'"))
            ->toString(),
        QStringLiteral("2026-12-18T23:59:58"));
}

TEST_F(SettingsStoreTest, NameFromOutsideCannotChangeTheQuery)
{
    const QString hostile = QStringLiteral("x' OR '1'='1");
    ASSERT_TRUE(s.SetParam_String(QStringLiteral("Other"), QStringLiteral("kept")));
    EXPECT_FALSE(s.Param_Exists(hostile));
    ASSERT_TRUE(s.SetParam_String(hostile, QStringLiteral("v")));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("Other"), {}), QStringLiteral("kept"));
    EXPECT_EQ(s.GetParam_String(hostile, {}), QStringLiteral("v"));
}

TEST_F(SettingsStoreTest, NamesWithLettersBeyondAsciiMatchWithoutRegardToCase)
{
    const struct
    {
        const char* written;
        const char* asked;
    } cases[] = {
        {"Setări linii", "Setări linii"},
        {"Setări linii", "SETĂRI LINII"},
        {"ÎNREGISTRARE AUTOMATĂ", "înregistrare automată"},
        {"Größe", "GRÖßE"},
        {"Канал 1", "канал 1"},
    };
    s.Param_Exists(QStringLiteral("Language")); // creates the table
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        db.exec(QStringLiteral("DELETE FROM Parameters"));
        const QString written = QString::fromUtf8(c.written);
        const QString asked = QString::fromUtf8(c.asked);
        ASSERT_TRUE(s.SetParam_Integer(written, 1));
        SettingRead outcome = SettingRead::Failed;
        EXPECT_TRUE(s.Param_Exists(asked, &outcome));
        EXPECT_EQ(outcome, SettingRead::Found);
        EXPECT_EQ(s.GetParam_Integer(asked, -1), 1);
        ASSERT_TRUE(s.SetParam_Integer(asked, 2));
        const auto rows = db.select(QStringLiteral("SELECT cxn, cx2 FROM Parameters"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), written);
        EXPECT_EQ(rows[0][1].toInt(), 2);
    }
    // Different letters stay different settings.
    EXPECT_FALSE(s.Param_Exists(QStringLiteral("Канал 2")));
}

TEST_F(SettingsStoreTest, RowsWrittenBeforeAreFoundByAnyCase)
{
    // A row as an earlier program or the sqlcipher shell left it.
    db.exec(QStringLiteral("CREATE TABLE \"Parameters\" (cxn TEXT, cx1 TEXT, cx2 INTEGER, cx3 "
                           "REAL, cx4 BOOLEAN, cx5 DATETEXT, cx6 TIMETEXT, cx7 DATETIMETEXT, cx8 "
                           "TEXT)"));
    db.exec(QStringLiteral("INSERT INTO Parameters (cxn, cx2) VALUES ('Monitor rows', 300), "
                           "('Limbă', 1)"));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("MONITOR ROWS"), 200), 300);
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("LIMBĂ"), 0), 1);
}

TEST_F(SettingsStoreTest, AbsentAndPresentAreToldApartFromFailed)
{
    ASSERT_TRUE(s.SetParam_Boolean(QStringLiteral("Record channel1"), true));
    SettingRead outcome = SettingRead::Failed;
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("Record channel1"), false, &outcome));
    EXPECT_EQ(outcome, SettingRead::Found);
    EXPECT_FALSE(s.GetParam_Boolean(QStringLiteral("Record channel2"), false, &outcome));
    EXPECT_EQ(outcome, SettingRead::Absent);
    EXPECT_FALSE(s.Param_Exists(QStringLiteral("Record channel2"), &outcome));
    EXPECT_EQ(outcome, SettingRead::Absent);
}

// A main database whose "Parameters" spans many pages, one of them damaged on disk; the line
// setting comes after the damage.
void damageParameters(Database& db, SettingsStore& s)
{
    ASSERT_TRUE(s.SetParam_String(QStringLiteral("Filler"), QStringLiteral("first row")));
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 3000) INSERT INTO Parameters (cxn, cx1) SELECT 'Filler ' || i, "
                           "printf('%020d', i) FROM n"));
    ASSERT_TRUE(s.SetParam_Boolean(QStringLiteral("Record channel1"), true));
    const QString path = db.fileName();
    db.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 100 * 1024);
    ASSERT_TRUE(file.seek(file.size() / 2 / 1024 * 1024));
    file.write(QByteArray(1024, '\xA5'));
    file.close();
    db.open(path, Database::OpenMode::ExistingOnly);
}

TEST_F(SettingsStoreTest, AFailingDatabaseGivesTheFallbackButIsReportedAsFailed)
{
    const struct
    {
        const char* what;
        void (*spoil)(Database&, SettingsStore&);
        bool damage;
    } cases[] = {
        {"connection closed",
         [](Database& d, SettingsStore& store) {
             ASSERT_TRUE(store.SetParam_Boolean(QStringLiteral("Record channel1"), true));
             d.close();
         },
         false},
        {"damaged page in Parameters", &damageParameters, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.open(folder.path() + QString::fromLatin1(c.what) + QStringLiteral(".dbe"),
                Database::OpenMode::CreateIfMissing);
        c.spoil(db, s);
        WarningCatcher warnings;

        SettingRead outcome = SettingRead::Found;
        EXPECT_FALSE(s.Param_Exists(QStringLiteral("Record channel1"), &outcome));
        EXPECT_EQ(outcome, SettingRead::Failed);
        outcome = SettingRead::Found;
        EXPECT_EQ(s.GetParam_Integer(QStringLiteral("Type Channel1"), 3, &outcome), 3);
        EXPECT_EQ(outcome, SettingRead::Failed);
        EXPECT_FALSE(s.SetParam_Integer(QStringLiteral("Type Channel1"), 1));
        EXPECT_EQ(db.damageReported(), c.damage);

        // Each failure is a warning that names the setting and the database.
        ASSERT_EQ(warnings.lines().size(), 3);
        EXPECT_TRUE(
            warnings.lines()[0].contains(QStringLiteral("Param_Exists(\"Record channel1\")")))
            << qPrintable(warnings.lines()[0]);
        EXPECT_TRUE(warnings.lines()[1].contains(QStringLiteral("\"Type Channel1\"")));
        EXPECT_TRUE(warnings.lines()[2].contains(QStringLiteral("SetParam_Integer")));
        for (const QString& line : warnings.lines())
            EXPECT_TRUE(line.contains(db.fileName())) << qPrintable(line);
    }
}

} // namespace
