// Qt's own texts in the interface language: the locale each language names in its row, and
// Qt's translation installed and replaced in the application.
#include "recorder/localisation/qttranslations.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class QtTranslationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(folder.path() + u"texts.dbe"_s, Database::OpenMode::CreateIfMissing);
        openDeliveredTexts(db, translations, 0);
    }
    QLocale localeIn(int language, bool rightToLeft = false)
    {
        translations.setState(LanguageState{language, false, rightToLeft});
        return QtTranslations::localeOf(translations);
    }

    TestProgramFolder folder;
    Database db{u"texts"_s, TestProgramFolder::key()};
    TranslationStore translations;
};

TEST_F(QtTranslationsTest, EachLanguageNamesItsLocaleAndOneWithoutAUsableNameHasNone)
{
    EXPECT_EQ(localeIn(0).language(), QLocale::Romanian);
    EXPECT_EQ(localeIn(1).language(), QLocale::English);
    EXPECT_EQ(localeIn(1, true).language(), QLocale::English) << "the name is never reversed";
    EXPECT_EQ(localeIn(2).language(), QLocale::C) << "an added language without its name";
    db.exec(u"UPDATE \"Translate\" SET C1 = ? WHERE C0 = 'ID0481'"_s,
            {u"ro\r\nnot a locale\r\n"_s});
    ASSERT_TRUE(translations.open(db));
    EXPECT_EQ(localeIn(1).language(), QLocale::C);
}

TEST_F(QtTranslationsTest, TheInstalledTranslationIsReplacedAndRemoved)
{
    const auto lookIn = [] {
        return QCoreApplication::translate("QFileDialog", "Look in:");
    };
    // An added language: the table holds none of Qt's texts for it.
    translations.setState(LanguageState{2, false, false});
    {
        QtTranslations qt(translations);
        EXPECT_TRUE(qt.apply(QLocale(u"de"_s)));
        EXPECT_EQ(lookIn(), u"Suchen in:"_s);
        EXPECT_TRUE(qt.apply(QLocale(u"fr"_s)));
        EXPECT_EQ(lookIn(), u"Voir dans :"_s);
        // Qt has no Romanian texts: none of the French is left over.
        EXPECT_FALSE(qt.apply(QLocale(u"ro"_s)));
        EXPECT_EQ(lookIn(), u"Look in:"_s);
        EXPECT_TRUE(qt.apply(QLocale(u"de"_s)));
    }
    EXPECT_EQ(lookIn(), u"Look in:"_s) << "removed with its owner";
}

TEST_F(QtTranslationsTest, TheTableAnswersQtsFileDialogTextsInTheLanguagesQtLacks)
{
    QtTranslations qt(translations);
    EXPECT_FALSE(qt.apply(QLocale(u"ro"_s)));
    const struct
    {
        const char* context;
        const char* source;
        QString romanian;
    } cases[] = {
        {"QFileDialog", "Look in:", u"Caută în:"_s},
        {"QFileDialog", "File &name:", u"&Nume fișier:"_s},
        {"QFileSystemModel", "Date Modified", u"Data modificării"_s},
        {"QPlatformTheme", "Cancel", u"Renunță"_s},
        // Not in the table: Qt's own text.
        {"QPrintDialog", "Print", u"Print"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), c.romanian);
    }
    // The table follows the store's language at once.
    translations.setState(LanguageState{1, false, false});
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), u"File &name:"_s);
    // Reversed for "Force right to left", Qt's marker stays one for Qt to fill.
    translations.setState(LanguageState{1, false, true});
    EXPECT_EQ(
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(u"a.wav"_s),
        u"?ti ecalper ot tnaw uoy oD\n.stsixe ydaerla a.wav"_s);
}

} // namespace
