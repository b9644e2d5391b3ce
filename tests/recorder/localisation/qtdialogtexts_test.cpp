// Qt's own colour, font and file dialogs in the interface language: in Romanian, for which Qt
// delivers no translation, their texts come from the translation table; in English they stay
// Qt's own.
#include "recorder/dialogs/designcolourdialogs.h"
#include "recorder/localisation/qttranslations.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/recorder/dialogs/modalhelper.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/testprogramfolder.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The texts `dialog` shows: its title, its labels, buttons, group titles and list entries.
QStringList shownTexts(const QWidget& dialog)
{
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        texts << group->title();
    for (const QComboBox* box : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    if (const auto* box = qobject_cast<const QMessageBox*>(&dialog))
        texts << box->text();
    return texts;
}

class QtDialogTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(folder.path() + u"texts.dbe"_s, Database::OpenMode::CreateIfMissing);
        openDeliveredTexts(db, translations, 0);
    }
    void switchTo(int language)
    {
        translations.setState(LanguageState{language, false, false});
        qt.apply(QtTranslations::localeOf(translations));
    }

    QStringList colourDialogTexts()
    {
        QStringList texts;
        whenModalShown<QColorDialog>([&](QColorDialog& chooser) { texts = shownTexts(chooser); });
        chooseDesignColour(DesignColour{}, u"Culoare"_s, nullptr);
        return texts;
    }
    // As the options open it.
    QStringList fontDialogTexts()
    {
        QFontDialog chooser;
        chooser.setOption(QFontDialog::DontUseNativeDialog);
        QStringList texts;
        whileShown(chooser, [&] {
            texts = shownTexts(chooser);
            chooser.reject();
        });
        chooser.exec();
        return texts;
    }
    // The question a save dialog asks when the chosen file exists.
    QStringList overwriteQuestionTexts()
    {
        const QString existing = folder.path() + u"kept.wav"_s;
        QFile file(existing);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QFileDialog dialog(nullptr, QString(), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        dialog.selectFile(existing);
        QStringList texts;
        whenModalShown<QMessageBox>([&](QMessageBox& question) {
            texts = shownTexts(question);
            question.button(QMessageBox::No)->click();
        });
        // As its Save button does (QFileDialog keeps its accept protected).
        static_cast<QDialog&>(dialog).accept();
        EXPECT_TRUE(dialog.isVisible()) << "a refused replace keeps the dialog";
        EXPECT_TRUE(QFile::exists(existing));
        dialog.reject();
        return texts;
    }

    TestProgramFolder folder;
    Database db{u"texts"_s, TestProgramFolder::key()};
    TranslationStore translations;
    QtTranslations qt{translations};
};

TEST_F(QtDialogTextsTest, RomanianComesFromTheTableAndEnglishStaysQts)
{
    enum class Shown
    {
        Colour,
        Font,
        Overwrite
    };
    const struct
    {
        const char* name;
        Shown dialog;
        QString romanian;
        QString english;
    } cases[] = {
        {"colour: basic colours", Shown::Colour, u"Culori de &bază"_s, u"&Basic colors"_s},
        {"colour: add to custom", Shown::Colour, u"&Adaugă la culorile personalizate"_s,
         u"&Add to Custom Colors"_s},
        {"colour: pick from screen", Shown::Colour, u"Ia culoarea de pe &ecran"_s,
         u"&Pick Screen Color"_s},
        {"colour: hue", Shown::Colour, u"&Nuanță:"_s, u"Hu&e:"_s},
        {"colour: red", Shown::Colour, u"&Roșu:"_s, u"&Red:"_s},
        {"colour: alpha", Shown::Colour, u"Cana&l alfa:"_s, u"A&lpha channel:"_s},
        {"colour: OK", Shown::Colour, u"OK"_s, u"OK"_s},
        {"colour: cancel", Shown::Colour, u"Renunță"_s, u"Cancel"_s},
        {"font: title", Shown::Font, u"Alegeți fontul"_s, u"Select Font"_s},
        {"font: style", Shown::Font, u"S&til"_s, u"Font st&yle"_s},
        {"font: size", Shown::Font, u"&Mărime"_s, u"&Size"_s},
        {"font: effects", Shown::Font, u"Efecte"_s, u"Effects"_s},
        {"font: strikeout", Shown::Font, u"Tă&iat"_s, u"Stri&keout"_s},
        {"font: writing system", Shown::Font, u"Sistem de s&criere"_s, u"Wr&iting System"_s},
        {"font: any writing system", Shown::Font, u"Oricare"_s, u"Any"_s},
        {"font: cancel", Shown::Font, u"Renunță"_s, u"Cancel"_s},
        {"overwrite: two lines", Shown::Overwrite,
         u"kept.wav există deja.\nDoriți să îl înlocuiți?"_s,
         u"kept.wav already exists.\nDo you want to replace it?"_s},
        {"overwrite: yes", Shown::Overwrite, u"&Da"_s, u"&Yes"_s},
        {"overwrite: no", Shown::Overwrite, u"&Nu"_s, u"&No"_s},
    };
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language == 0 ? "Romanian" : "English");
        switchTo(language);
        const QStringList colour = colourDialogTexts();
        const QStringList font = fontDialogTexts();
        const QStringList overwrite = overwriteQuestionTexts();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QStringList& shown = c.dialog == Shown::Colour ? colour
                                       : c.dialog == Shown::Font ? font
                                                                 : overwrite;
            const QString& expected = language == 0 ? c.romanian : c.english;
            EXPECT_TRUE(shown.contains(expected))
                << expected.toStdString() << " not in: " << shown.join(u" | "_s).toStdString();
        }
    }
}

} // namespace
