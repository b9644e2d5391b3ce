#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"
#include "recorder/localisation/clipboardrows.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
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

} // namespace
