#include "recorder/localisation/clipboardrows.h"
#include "shared/translationstore.h"
#include "tests/support/testprogramfolder.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every text id written in the programs' sources ("ID" and four digits in quotes).
QMap<QString, QString> idsInSources()
{
    QMap<QString, QString> ids; // id -> a file that reads it
    const QRegularExpression literal(u"\"(ID\\d{4})\""_s);
    for (const char* folder : {"shared", "recorder", "launcher", "tools"}) {
        QDirIterator it(QStringLiteral(CALVETRA_SOURCE_DIR "/") + QString::fromLatin1(folder),
                        {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : literal.globalMatch(text))
                ids.insert(match.captured(1), it.filePath());
        }
    }
    return ids;
}

TEST(DeliveredTextsTest, EveryIdTheProgramsReadHasARomanianAndAnEnglishText)
{
    const QString delivered = TestProgramFolder::deliveredTranslations();
    QMap<QString, QStringList> rows;
    QStringList order;
    for (const QString& line : splitTextLines(delivered)) {
        const ClipboardRows::Row row = ClipboardRows::readLine(line);
        ASSERT_FALSE(row.id.isEmpty()) << "not a row: " << qPrintable(line);
        EXPECT_FALSE(rows.contains(row.id)) << "twice: " << qPrintable(row.id);
        EXPECT_TRUE(QRegularExpression(u"^ID\\d{4}$"_s).match(row.id).hasMatch())
            << qPrintable(row.id);
        rows.insert(row.id, row.texts);
        order << row.id;
    }
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.first(), u"ID0000"_s) << "the language editor expects the names first";
    EXPECT_EQ(rows.value(u"ID0000"_s), (QStringList{u"Română"_s, u"English"_s}));

    // The product's name and words both languages share may stay as they are: "OK" and the
    // names of writing systems in Qt's font chooser.
    const QSet<QString> sameInBoth = {
        u"ID0012"_s, u"ID0024"_s, u"ID0047"_s, u"ID0530"_s, u"ID0576"_s, u"ID0577"_s, u"ID0579"_s,
        u"ID0580"_s, u"ID0581"_s, u"ID0583"_s, u"ID0584"_s, u"ID0585"_s, u"ID0599"_s, u"ID0601"_s};
    // The comma-below letters are the Romanian ones; the cedilla forms are their old stand-ins.
    const QRegularExpression cedilla(u"[şţŞŢ]"_s);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_EQ(it->size(), 2);
        EXPECT_FALSE(it->at(0).trimmed().isEmpty());
        EXPECT_FALSE(it->at(1).trimmed().isEmpty());
        EXPECT_FALSE(cedilla.match(it->at(0)).hasMatch()) << qPrintable(it->at(0));
        if (!sameInBoth.contains(it.key())) {
            EXPECT_NE(it->at(0), it->at(1)) << "the English text is a copy";
        }
    }

    const QMap<QString, QString> read = idsInSources();
    // The scan finds the ids where they are written: the message table, the options' pages.
    for (const char* id : {"ID0129", "ID0164", "ID0081", "ID0113", "ID0000"})
        EXPECT_TRUE(read.contains(QString::fromLatin1(id))) << id;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        EXPECT_TRUE(rows.contains(it.key()))
            << qPrintable(it.key()) << " read in " << qPrintable(it.value()) << " has no row";
}

} // namespace
