#include "recorder/archive/recordids.h"
#include "recorder/fieldeditor/tfieldeditor.h"
#include "recorder/users/tusers.h"
#include "recorder/users/usersstore.h"
#include "shared/database.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class UsersWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        ids.seed(3);
        // Passwords kept as typed: the rows of an older database.
        for (const auto& [name, rights] :
             {std::pair{u"ana"_s, u"Administrator"_s}, std::pair{u"dan"_s, u"User"_s}})
            db.exec(u"INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                    "VALUES (?, 'pw', ?, ?, '', 0, ?)"_s,
                    {name, rights, name.toUpper(), name});
    }

    // Runs `drive` once the window is up; a window it did not close is closed here.
    int run(const std::function<void()>& drive)
    {
        QTimer::singleShot(0, &window, [this, drive] {
            drive();
            if (window.isVisible()) {
                ADD_FAILURE() << "the window was left open";
                window.reject();
            }
        });
        return window.execMaximised();
    }
    std::vector<QVariantList> stored()
    {
        return db.select(u"SELECT C0, C1, C2, C3, C4, C5, CNP FROM \"Users\" ORDER BY rowid"_s);
    }
    template <typename T> T* editorControl(const QString& name)
    {
        return qobject_cast<T*>(window.FieldEditor1->control(name));
    }

    TestProgramFolder folder;
    Database db{u"CalvetraDatabase"_s, TestProgramFolder::key()};
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecordIdGenerator ids{clock};
    TUsers window{db, ids, false};
};

TEST_F(UsersWindowTest, AUserAddedThroughTheWindowLogsIn)
{
    run([&] {
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(window.table().rowCount(), 2);
        QTest::mouseClick(window.NavInsert, Qt::LeftButton);
        EXPECT_EQ(window.currentRow(), 2);
        EXPECT_EQ(window.table().state(), UsersTable::State::Insert);
        auto* name = editorControl<QLineEdit>(u"c0camp"_s);
        auto* password = editorControl<QLineEdit>(u"c1camp"_s);
        auto* rights = editorControl<QComboBox>(u"c2camp"_s);
        auto* fullName = editorControl<QLineEdit>(u"c3camp"_s);
        auto* extension = editorControl<QLineEdit>(u"c4camp"_s);
        ASSERT_TRUE(name && password && rights && fullName && extension);
        EXPECT_EQ(window.focusWidget(), name);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(rights->isEditable());
        EXPECT_EQ(rights->count(), 3);
        QTest::keyClicks(name, u"maria"_s);
        QTest::keyClicks(password, u"parola'1"_s);
        rights->setFocus();
        QTest::keyClick(rights, Qt::Key_Down); // "Administrator"
        QTest::keyClick(rights, Qt::Key_Down); // "Supervisor"
        QTest::keyClicks(fullName, u"Maria Ionescu"_s);
        QTest::keyClicks(extension, u"104"_s);
        EXPECT_TRUE(password->text() == u"parola'1"_s);
        QTest::mouseClick(window.AdvGlowButton1, Qt::LeftButton);
    });
    EXPECT_EQ(stored().size(), 3u);
    UsersStore store(db);
    const auto user = store.lookup(u"maria"_s, u"parola'1"_s);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->rights, u"Supervisor"_s);
    EXPECT_EQ(user->name, u"Maria Ionescu"_s);
    EXPECT_EQ(user->extension, u"104"_s);
    // The window let go of its rows when it closed.
    EXPECT_FALSE(window.table().isOpen());
}

TEST_F(UsersWindowTest, AStrayPlusStoresNothingAndAnIncompleteRowIsExplained)
{
    const auto before = stored();
    // "+" and "Setează" at once: nothing is stored, the window closes as with "Renunţă".
    run([&] {
        QTest::mouseClick(window.NavInsert, Qt::LeftButton);
        QTest::mouseClick(window.AdvGlowButton1, Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(stored(), before);

    // A name without rights: "Setează" keeps the window open and says why; so does moving
    // to another row. "Renunţă" drops it.
    run([&] {
        QTest::mouseClick(window.NavInsert, Qt::LeftButton);
        QTest::keyClicks(editorControl<QLineEdit>(u"c0camp"_s), u"test"_s);
        QTest::mouseClick(window.AdvGlowButton1, Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.Message->isVisible());
        EXPECT_FALSE(window.Message->text().isEmpty());
        QTest::mouseClick(window.NavFirst, Qt::LeftButton);
        EXPECT_EQ(window.currentRow(), 2) << "the list stays on the row to complete";
        EXPECT_EQ(window.table().state(), UsersTable::State::Insert);
        QTest::mouseClick(window.AdvGlowButton2, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), before);
}

TEST_F(UsersWindowTest, ClosingWithoutSeteazaLeavesTheTableAsItWas)
{
    const struct
    {
        const char* row;
        std::function<void()> change;
        std::function<void()> close;
    } cases[] = {
        {"insert, then Renunţă", [&] { QTest::mouseClick(window.NavInsert, Qt::LeftButton); },
         [&] {
             QTest::mouseClick(window.AdvGlowButton2, Qt::LeftButton);
         }},
        {"edit, then Renunţă", [] {},
         [&] {
             QTest::mouseClick(window.AdvGlowButton2, Qt::LeftButton);
         }},
        {"edit, then Escape", [] {},
         [&] {
             QTest::keyClick(&window, Qt::Key_Escape);
         }},
        {"edit, then the window closes", [] {},
         [&] {
             window.close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto before = stored();
        run([&] {
            c.change();
            QTest::keyClicks(editorControl<QLineEdit>(u"c0camp"_s), u"x'y"_s);
            QTest::keyClicks(editorControl<QLineEdit>(u"c1camp"_s), u"new"_s);
            QTest::keyClicks(editorControl<QLineEdit>(u"c3camp"_s), u"Z"_s);
            EXPECT_NE(window.table().state(), UsersTable::State::Browse);
            c.close();
        });
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(UsersWindowTest, APasswordTypedAndErasedAgainKeepsTheStoredOne)
{
    run([&] {
        auto* password = editorControl<QLineEdit>(u"c1camp"_s);
        ASSERT_NE(password, nullptr);
        QTest::keyClicks(password, u"x"_s);
        QTest::keyClick(password, Qt::Key_Backspace);
        EXPECT_TRUE(password->text().isEmpty());
        QTest::mouseClick(window.AdvGlowButton1, Qt::LeftButton);
    });
    UsersStore store(db);
    EXPECT_TRUE(store.lookup(u"ana"_s, u"pw"_s).has_value()) << "the old password was lost";
    EXPECT_FALSE(store.lookup(u"ana"_s, QString()).has_value());
}

TEST_F(UsersWindowTest, NavigatorMovesAndMovingStoresTheEdit)
{
    run([&] {
        EXPECT_EQ(window.currentRow(), 0);
        EXPECT_FALSE(window.NavPrior->isEnabled());
        QTest::mouseClick(window.NavLast, Qt::LeftButton);
        EXPECT_EQ(window.currentRow(), 1);
        EXPECT_EQ(editorControl<QLineEdit>(u"c0camp"_s)->text(), u"dan"_s);
        EXPECT_FALSE(window.NavNext->isEnabled());
        QTest::keyClicks(editorControl<QLineEdit>(u"c3camp"_s), u" Ene"_s);
        QTest::mouseClick(window.NavFirst, Qt::LeftButton);
        EXPECT_EQ(window.currentRow(), 0);
        // Leaving the row stored its edit.
        EXPECT_EQ(window.table().state(), UsersTable::State::Browse);
        EXPECT_EQ(db.selectValue(u"SELECT C3 FROM \"Users\" WHERE C0 = 'dan'"_s)->toString(),
                  u"DAN Ene"_s);
        QTest::mouseClick(window.NavNext, Qt::LeftButton);
        EXPECT_EQ(window.currentRow(), 1);
        QTest::mouseClick(window.NavDelete, Qt::LeftButton);
        EXPECT_EQ(window.table().rowCount(), 1);
        QTest::mouseClick(window.AdvGlowButton2, Qt::LeftButton);
    });
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), u"ana"_s);
}

TEST_F(UsersWindowTest, TheListShowsFourColumnsWithTheirTitles)
{
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right alignment" : "left alignment");
        window.setRightAlignment(right);
        run([&] {
            QStringList titles;
            for (int c = 0; c < window.table().columnCount(); ++c) {
                if (!window.DBGrid1->isColumnHidden(c))
                    titles << window.table().headerData(c, Qt::Horizontal).toString();
            }
            EXPECT_EQ(titles, (QStringList{u"Utilizator"_s, u"Tip Utilizator"_s,
                                           u"Nume Utilizator"_s, u"Interior"_s}));
            const Qt::Alignment alignment =
                window.DBGrid1->horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask;
            EXPECT_EQ(alignment, right ? Qt::AlignRight : Qt::AlignLeft);
            EXPECT_EQ(window.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
            EXPECT_EQ(window.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
            for (QWidget* w : window.findChildren<QWidget*>()) {
                // The controls, not the containers and the parts Qt puts inside them.
                const bool container = qstrcmp(w->metaObject()->className(), "QWidget") == 0;
                if (container || w->objectName().startsWith(u"qt_"_s) ||
                    w->inherits("QScrollBar") || !w->isVisible())
                    continue;
                SCOPED_TRACE(w->metaObject()->className());
                SCOPED_TRACE(w->objectName().toStdString());
                EXPECT_FALSE(w->accessibleName().isEmpty());
            }
            window.reject();
        });
    }
}

TEST_F(UsersWindowTest, TheSelectedRowAndTheOthersAreDrawnInTheirColours)
{
    run([&] {
        QTest::mouseClick(window.NavLast, Qt::LeftButton);
        const QImage image = window.DBGrid1->viewport()->grab().toImage();
        const auto colourAt = [&](int row) {
            const QRect cell = window.DBGrid1->visualRect(window.table().index(row, 0));
            return image.pixelColor(cell.left() + 2, cell.center().y());
        };
        EXPECT_EQ(colourAt(0), QColor(0xC9, 0xDA, 0xED)); // 0xEDDAC9, record 1
        EXPECT_EQ(colourAt(1), QColor(0xFE, 0xEB, 0xA9)); // 0xA9EBFE, selected
        window.reject();
    });
}

} // namespace
