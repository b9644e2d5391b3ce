#include "recorder/base/audittrail.h"
#include "recorder/base/storagetexts.h"
#include "recorder/core/audittrailmodel.h"
#include "recorder/core/taudittrail.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class AuditWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        openDeliveredTexts(db, translations, 0);
        trail.ensureTable();
        ASSERT_TRUE(trail.append(u"ana"_s, AuditAction::Login, u"Administrator"_s));
        clock.advanceMs(60000);
        ASSERT_TRUE(trail.append(u"Calvetra"_s, AuditAction::Retention,
                                 u"Records/Year_2024/March/Day_01/"_s));
        window = std::make_unique<TAuditTrail>(trail, texts, clock);
        window->FromDate->setDate(QDate(2024, 3, 1));
        window->ToDate->setDate(QDate(2024, 3, 31));
        window->showRows();
    }
    void setLanguage(int language)
    {
        translations.setState(LanguageState{language, false, false});
        window->SchimbaLimba();
    }
    QString cell(int row, int column) const
    {
        return window->Grid->model()->index(row, column).data().toString();
    }
    QString title(int column) const
    {
        return window->Grid->model()->headerData(column, Qt::Horizontal).toString();
    }
    // The controls a screen reader reaches, each with the name it reads.
    void expectEveryControlNamed() const
    {
        EXPECT_FALSE(window->accessibleName().isEmpty());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // The window's own controls (the table's inner parts are the table's).
            const bool control =
                w->parentWidget() == window.get() &&
                (qobject_cast<QAbstractButton*>(w) || qobject_cast<QDateEdit*>(w) ||
                 qobject_cast<QAbstractItemView*>(w));
            if (!control)
                continue;
            EXPECT_FALSE(w->accessibleName().trimmed().isEmpty())
                << w->metaObject()->className() << " " << qPrintable(w->objectName());
        }
        EXPECT_FALSE(window->ChainState->accessibleName().isEmpty());
    }

    TestProgramFolder folder;
    ManualClock clock;
    Database db{u"CalvetraDatabase"_s, TestProgramFolder::key()};
    TranslationStore translations;
    StorageTexts texts{translations};
    AuditTrail trail{db, clock};
    std::unique_ptr<TAuditTrail> window;
};

TEST_F(AuditWindowTest, EveryTextFollowsTheLanguageAndEveryControlIsNamed)
{
    const struct
    {
        int language;
        QString title, from, show, close, timeTitle, login, removal, chain, chainName;
    } cases[] = {
        {0, u"Jurnal de audit"_s, u"De la:"_s, u"Afișează"_s, u"Închide"_s, u"Data și ora"_s,
         u"Autentificare"_s, u"Ștergere arhivă"_s, u"Lanțul de control este intact (rânduri: 2)"_s,
         u"Starea lanțului de control"_s},
        {1, u"Audit trail"_s, u"From:"_s, u"Show"_s, u"Close"_s, u"Date and time"_s, u"Login"_s,
         u"Archive removed"_s, u"The hash chain is intact (rows: 2)"_s,
         u"State of the hash chain"_s},
        // Back again: nothing of the other language stays behind.
        {0, u"Jurnal de audit"_s, u"De la:"_s, u"Afișează"_s, u"Închide"_s, u"Data și ora"_s,
         u"Autentificare"_s, u"Ștergere arhivă"_s, u"Lanțul de control este intact (rânduri: 2)"_s,
         u"Starea lanțului de control"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->accessibleName(), c.title);
        EXPECT_EQ(window->FromLabel->text(), c.from);
        EXPECT_EQ(window->FromDate->accessibleName(), c.from);
        EXPECT_EQ(window->ShowButton->text(), c.show);
        EXPECT_EQ(window->ShowButton->accessibleName(), c.show);
        EXPECT_EQ(window->CloseButton->text(), c.close);
        EXPECT_EQ(title(AuditTrailModel::Time), c.timeTitle);
        EXPECT_EQ(cell(0, AuditTrailModel::Action), c.login);
        EXPECT_EQ(cell(1, AuditTrailModel::Action), c.removal);
        EXPECT_EQ(cell(1, AuditTrailModel::Object), u"Records/Year_2024/March/Day_01/"_s);
        EXPECT_EQ(window->ChainState->text(), c.chain);
        EXPECT_EQ(window->ChainState->accessibleName(), c.chainName);
        expectEveryControlNamed();
    }
}

TEST_F(AuditWindowTest, ABrokenChainIsToldInTheWindowsLanguage)
{
    db.exec(u"DROP TRIGGER \"AuditTrail no delete\""_s);
    db.exec(u"DELETE FROM AuditTrail WHERE Seq = 1"_s);
    window->showRows();
    EXPECT_EQ(window->ChainState->text(), u"Lanțul de control este întrerupt la rândul 1: "
                                          u"lipsește rândul 1"_s);
    setLanguage(1);
    EXPECT_EQ(window->ChainState->text(), u"The hash chain is broken at row 1: row 1 is missing"_s);
    EXPECT_EQ(cell(0, AuditTrailModel::Action), u"Archive removed"_s);
}

} // namespace
