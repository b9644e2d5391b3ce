#include "recorder/archive/recordids.h"
#include "recorder/users/usersgridlook.h"
#include "recorder/users/usersstore.h"
#include "recorder/users/userstable.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QSignalSpy>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Collects the warnings written while it lives.
class WarningCollector
{
public:
    WarningCollector() { s_previous = qInstallMessageHandler(&collect); }
    ~WarningCollector() { qInstallMessageHandler(s_previous); }
    static inline QStringList messages;

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            messages << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// The users window's table over a real main database.
class UsersTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        ids.seed(7);
        WarningCollector::messages.clear();
    }

    void addUser(const QString& name, const QString& storedPassword, const QString& rights)
    {
        db.exec(u"INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                "VALUES (?, ?, ?, ?, '', 0, ?)"_s,
                {name, storedPassword, rights, name.toUpper(), QString::number(++m_cnp)});
    }
    // Every stored row, password included, in storage order: what must not change.
    std::vector<QVariantList> stored()
    {
        return db.select(u"SELECT C0, C1, C2, C3, C4, C5, CNP FROM \"Users\" ORDER BY rowid"_s);
    }
    QString storedPassword(const QString& name)
    {
        return db.selectValue(u"SELECT C1 FROM \"Users\" WHERE C0 = ?"_s, {name})
            .value_or(QVariant())
            .toString();
    }
    // What the table shows, row by row.
    QStringList shown()
    {
        QStringList rows;
        for (int r = 0; r < table.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < UsersTable::ColumnCount; ++c)
                cells << table.index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    bool set(int row, int column, const QVariant& value)
    {
        return table.setData(table.index(row, column), value);
    }

    TestProgramFolder folder;
    Database db{u"CalvetraDatabase"_s, TestProgramFolder::key()};
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecordIdGenerator ids{clock};
    UsersTable table{db, ids};

private:
    int m_cnp = 0;
};

TEST_F(UsersTableTest, RowsAreOrderedByNameAndThePasswordIsNeverGivenOut)
{
    addUser(u"zoe"_s, u"typed-secret"_s, u"User"_s);
    addUser(u"ana"_s, PasswordHash::hash(u"a1"_s), u"Administrator"_s);
    ASSERT_TRUE(table.open());
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.index(0, UsersTable::C0).data().toString(), u"ana"_s);
    EXPECT_EQ(table.index(1, UsersTable::C0).data().toString(), u"zoe"_s);
    EXPECT_EQ(table.headerData(UsersTable::C2, Qt::Horizontal).toString(), u"Tip Utilizator"_s);

    ASSERT_TRUE(set(1, UsersTable::C1, u"typed-new"_s));
    EXPECT_TRUE(table.hasNewPassword(1));
    EXPECT_FALSE(table.hasNewPassword(0));
    // No cell in any role holds a password, stored or typed.
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < UsersTable::ColumnCount; ++column) {
            for (int role = 0; role <= Qt::UserRole + 1; ++role) {
                const QString value = table.index(row, column).data(role).toString();
                SCOPED_TRACE(QStringLiteral("row %1 column %2 role %3")
                                 .arg(row)
                                 .arg(column)
                                 .arg(role)
                                 .toStdString());
                EXPECT_FALSE(value.contains(u"secret"_s));
                EXPECT_FALSE(value.contains(u"typed-new"_s));
                EXPECT_FALSE(value.contains(u"$pbkdf2$"_s));
            }
        }
    }
    EXPECT_EQ(table.index(1, UsersTable::C1).data(Qt::EditRole), QVariant(QString()));
}

TEST_F(UsersTableTest, AnInsertedUserWithAPasswordLogsIn)
{
    ASSERT_TRUE(table.open());
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(table.insert());
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(table.state(), UsersTable::State::Insert);
    const QString cnp = table.index(0, UsersTable::CNP).data().toString();
    EXPECT_EQ(cnp.size(), 25);
    EXPECT_TRUE(cnp.startsWith(u"20241109083000000"_s));
    EXPECT_TRUE(set(0, UsersTable::C0, u"maria"_s));
    EXPECT_TRUE(set(0, UsersTable::C1, u"s3cret"_s));
    EXPECT_TRUE(set(0, UsersTable::C2, u"Supervisor"_s));
    EXPECT_TRUE(set(0, UsersTable::C3, u"Maria Ionescu"_s));
    EXPECT_TRUE(set(0, UsersTable::C4, u"104"_s));
    ASSERT_TRUE(table.post());
    EXPECT_EQ(table.state(), UsersTable::State::Browse);
    EXPECT_FALSE(table.hasNewPassword(0));

    const QString hash = storedPassword(u"maria"_s);
    EXPECT_TRUE(PasswordHash::isHashForm(hash));
    EXPECT_LE(hash.size(), 50);
    EXPECT_EQ(db.selectValue(u"SELECT CNP FROM \"Users\" WHERE C0 = 'maria'"_s)->toString(), cnp);
    UsersStore store(db);
    const auto user = store.lookup(u"maria"_s, u"s3cret"_s);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->rights, u"Supervisor"_s);
    EXPECT_EQ(user->name, u"Maria Ionescu"_s);
    EXPECT_EQ(user->extension, u"104"_s);
    EXPECT_FALSE(store.lookup(u"maria"_s, u"S3cret"_s));
}

TEST_F(UsersTableTest, ANewRowNobodyTypedIntoIsDroppedAndAnIncompleteOneIsRefused)
{
    addUser(u"ana"_s, PasswordHash::hash(u"a1"_s), u"User"_s);
    ASSERT_TRUE(table.open());
    const auto before = stored();

    // A stray "+", then leaving the row (editing another one) or "Setează" (post).
    const struct
    {
        const char* row;
        std::function<bool()> leave;
    } leaves[] = {{"post",
                   [&] {
                       return table.post();
                   }},
                  {"editing another row",
                   [&] {
                       return table.edit(0);
                   }},
                  {"another +", [&] {
                       return table.insert();
                   }}};
    for (const auto& leave : leaves) {
        SCOPED_TRACE(leave.row);
        ASSERT_TRUE(table.insert());
        EXPECT_TRUE(leave.leave());
        table.cancel();
        EXPECT_EQ(table.rowCount(), 1) << "the untouched row is gone";
        EXPECT_FALSE(table.refusedIncomplete());
    }
    EXPECT_EQ(stored(), before);

    // A row with something typed but no name, or no rights, is not stored and stays pending.
    const struct
    {
        const char* row;
        QString c0, c1, c2, c3;
        bool posted;
    } rows[] = {
        {"a password only", {}, u"x"_s, {}, {}, false},
        {"a name without rights", u"test"_s, {}, {}, {}, false},
        {"rights without a name", {}, u"p"_s, u"User"_s, {}, false},
        {"a blank name", u"  "_s, u"p"_s, u"User"_s, u" "_s, false},
        {"a name and rights", u"ion"_s, u"i1"_s, u"User"_s, {}, true},
        // The automatic login's row: no login name, a display name.
        {"a display name and rights", {}, {}, u"Administrator"_s, u"Dispecerat"_s, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const auto storedBefore = stored();
        ASSERT_TRUE(table.insert());
        const int at = table.pendingRow();
        for (const auto& [column, value] :
             {std::pair{int(UsersTable::C0), r.c0}, std::pair{int(UsersTable::C1), r.c1},
              std::pair{int(UsersTable::C2), r.c2}, std::pair{int(UsersTable::C3), r.c3}}) {
            if (!value.isNull()) {
                ASSERT_TRUE(set(at, column, value));
            }
        }
        EXPECT_EQ(table.post(), r.posted);
        EXPECT_EQ(table.refusedIncomplete(), !r.posted);
        if (r.posted) {
            EXPECT_EQ(stored().size(), storedBefore.size() + 1);
        } else {
            EXPECT_EQ(stored(), storedBefore);
            EXPECT_EQ(table.state(), UsersTable::State::Insert) << "what was typed stays";
            EXPECT_FALSE(table.edit(0)) << "leaving it is refused as well";
            table.cancel();
        }
    }

    // An edit that takes the rights away is refused too; the stored row is as it was.
    ASSERT_TRUE(table.open());
    const auto storedBefore = stored();
    const int ana = 1; // "", "ana", "ion" in name order
    ASSERT_EQ(table.index(ana, UsersTable::C0).data().toString(), u"ana"_s);
    ASSERT_TRUE(set(ana, UsersTable::C0, u""_s));
    ASSERT_TRUE(set(ana, UsersTable::C3, u""_s));
    EXPECT_FALSE(table.post());
    EXPECT_TRUE(table.refusedIncomplete());
    table.cancel();
    EXPECT_EQ(stored(), storedBefore);
}

TEST_F(UsersTableTest, AnEditKeepsThePasswordUnlessANewOneWasTyped)
{
    const struct
    {
        const char* row;
        std::optional<QString> typed;
        QString loginWith;
    } cases[] = {
        {"only the name changes: the stored password stays", std::nullopt, u"old"_s},
        {"a new password replaces it", u"new"_s, u"new"_s},
        {"a box typed into and emptied again is no new password", u""_s, u"old"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        db.exec(u"DELETE FROM \"Users\""_s);
        addUser(u"ion"_s, u"old"_s, u"User"_s);
        ASSERT_TRUE(table.open());
        ASSERT_TRUE(set(0, UsersTable::C3, u"Ion Vlad"_s));
        if (c.typed) {
            ASSERT_TRUE(set(0, UsersTable::C1, *c.typed));
        }
        ASSERT_TRUE(table.post());
        if (c.typed && !c.typed->isEmpty()) {
            EXPECT_TRUE(PasswordHash::isHashForm(storedPassword(u"ion"_s)));
        } else {
            EXPECT_EQ(storedPassword(u"ion"_s), u"old"_s);
        }
        UsersStore store(db);
        const auto user = store.lookup(u"ion"_s, c.loginWith);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->name, u"Ion Vlad"_s);
    }
}

TEST_F(UsersTableTest, CancelChangesNothing)
{
    addUser(u"ana"_s, u"a1"_s, u"Administrator"_s);
    addUser(u"dan"_s, u"d1"_s, u"User"_s);
    const struct
    {
        const char* row;
        std::function<void()> pending;
    } cases[] = {
        {"an edit with a new password",
         [&] {
             set(1, UsersTable::C0, u"daniel"_s);
             set(1, UsersTable::C1, u"changed"_s);
             set(1, UsersTable::C5, true);
         }},
        {"an insert",
         [&] {
             table.insert();
             set(2, UsersTable::C0, u"nou"_s);
             set(2, UsersTable::C1, u"pw"_s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(table.open());
        const auto before = stored();
        const QStringList shownBefore = shown();
        c.pending();
        EXPECT_NE(table.state(), UsersTable::State::Browse);
        table.cancel();
        EXPECT_EQ(table.state(), UsersTable::State::Browse);
        EXPECT_EQ(shown(), shownBefore);
        EXPECT_FALSE(table.hasNewPassword(1));
        EXPECT_EQ(stored(), before);
        // Nothing is left to post either.
        EXPECT_TRUE(table.post());
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(UsersTableTest, ValuesAreStoredAsTyped)
{
    const QString names[] = {
        u"o'brien"_s,
        u"say \"hi\""_s,
        u"x'); DROP TABLE \"Users\"; --"_s,
        u"ş ţ ă î â"_s,
    };
    ASSERT_TRUE(table.open());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(table.insert());
        const int row = table.pendingRow();
        ASSERT_TRUE(set(row, UsersTable::C0, name));
        ASSERT_TRUE(set(row, UsersTable::C2, u"User"_s));
        ASSERT_TRUE(set(row, UsersTable::C3, name));
        ASSERT_TRUE(table.post());
        EXPECT_EQ(db.selectValue(u"SELECT C3 FROM \"Users\" WHERE C0 = ?"_s, {name})->toString(),
                  name);
    }
    EXPECT_TRUE(db.tableExists(u"Users"_s));
    EXPECT_EQ(stored().size(), std::size(names));
}

TEST_F(UsersTableTest, RefusedValuesLeaveTheRowAsItWas)
{
    addUser(u"ana"_s, u"a1"_s, u"Administrator"_s);
    ASSERT_TRUE(table.open());
    const struct
    {
        const char* row;
        int column;
        QVariant value;
    } cases[] = {
        {"rights outside the three texts", UsersTable::C2, u"Admin"_s},
        {"rights in another case", UsersTable::C2, u"user"_s},
        {"empty rights", UsersTable::C2, u""_s},
        {"a name longer than its column", UsersTable::C0, QString(51, u'n')},
        {"an extension longer than its column", UsersTable::C4, QString(21, u'1')},
        {"the record id", UsersTable::CNP, u"1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QStringList before = shown();
        EXPECT_FALSE(set(0, c.column, c.value));
        EXPECT_EQ(shown(), before);
    }
    EXPECT_EQ(table.state(), UsersTable::State::Browse);
    EXPECT_TRUE(set(0, UsersTable::C2, u"User"_s));
    EXPECT_TRUE(set(0, UsersTable::C0, QString(50, u'n')));
}

TEST_F(UsersTableTest, AFailedWriteLeavesTableAndDatabaseAsTheyWereAndNamesNoPassword)
{
    addUser(u"ana"_s, u"a1"_s, u"Administrator"_s);
    addUser(u"dan"_s, u"d1"_s, u"User"_s);
    ASSERT_TRUE(table.open());
    const QStringList shownBefore = shown();
    WarningCollector warnings;

    // The row was deleted behind the window's back: its edit cannot be stored.
    db.exec(u"DELETE FROM \"Users\" WHERE C0 = 'dan'"_s);
    const auto before = stored();
    ASSERT_TRUE(set(1, UsersTable::C1, u"TopSecret1"_s));
    EXPECT_FALSE(table.post());
    EXPECT_EQ(table.state(), UsersTable::State::Browse);
    EXPECT_EQ(shown(), shownBefore);
    EXPECT_EQ(stored(), before);

    // The database is gone: the insert cannot be stored, and the new row disappears.
    ASSERT_TRUE(table.insert());
    ASSERT_TRUE(set(2, UsersTable::C0, u"nou"_s));
    ASSERT_TRUE(set(2, UsersTable::C1, u"TopSecret2"_s));
    ASSERT_TRUE(set(2, UsersTable::C2, u"User"_s));
    db.close();
    EXPECT_FALSE(table.post());
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(shown(), shownBefore);
    EXPECT_FALSE(table.remove(0));
    EXPECT_EQ(table.rowCount(), 2);

    EXPECT_GE(WarningCollector::messages.size(), 3);
    for (const QString& message : WarningCollector::messages) {
        EXPECT_FALSE(message.contains(u"TopSecret"_s)) << qPrintable(message);
    }
}

TEST_F(UsersTableTest, RemoveDeletesTheStoredRowAndDropsAnUnstoredOne)
{
    addUser(u"ana"_s, u"a1"_s, u"Administrator"_s);
    addUser(u"dan"_s, u"d1"_s, u"User"_s);
    ASSERT_TRUE(table.open());
    ASSERT_TRUE(table.insert());
    ASSERT_TRUE(table.remove(2)); // the new row: nothing was stored
    EXPECT_EQ(stored().size(), 2u);
    ASSERT_TRUE(table.remove(0));
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.index(0, UsersTable::C0).data().toString(), u"dan"_s);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), u"dan"_s);
}

TEST(UsersGridLookTest, SelectedRowAndAlternatingRows)
{
    const struct
    {
        const char* row;
        int index;
        bool selected;
        UsersGridLook look;
    } cases[] = {
        {"first row is record 1: odd", 0, false, {0xEDDAC9, 0x000000, false}},
        {"second row is even", 1, false, {0xF5EBE2, 0x000000, false}},
        {"third row is odd", 2, false, {0xEDDAC9, 0x000000, false}},
        {"selected: light yellow, bold navy", 1, true, {0xA9EBFE, 0x800000, true}},
        {"selected first row", 0, true, {0xA9EBFE, 0x800000, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(usersGridLook(c.index, c.selected), c.look);
    }
}

} // namespace
