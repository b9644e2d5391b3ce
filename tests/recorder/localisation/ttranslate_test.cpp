#include "recorder/base/audittrail.h"
#include "recorder/localisation/ttranslate.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/recorder/localisation/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class LanguageEditorTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        editor = window->Translate;
        editor->show(); // as its modal showing does, without waiting in exec()
    }
    void TearDown() override
    {
        if (editor->isVisible())
            editor->reject();
    }
    QStringList languages() const
    {
        QStringList names;
        for (int i = 0; i < editor->ComboBox1->count(); ++i)
            names << editor->ComboBox1->itemText(i);
        return names;
    }

    TTranslate* editor = nullptr;
};

TEST_F(LanguageEditorTest, SavingAppliesTheChosenLanguageAtOnceAndStoresIt)
{
    EXPECT_EQ(languages(), (QStringList{u"Română"_s, u"English"_s}));
    EXPECT_EQ(editor->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(editor->LB[0]->text(), u"Română :"_s);
    EXPECT_EQ(editor->LB[1]->text(), u"English :"_s);
    EXPECT_EQ(editor->LB[2]->text(), u"3. :"_s);
    EXPECT_EQ(editor->ids().first(), u"ID0000"_s);

    // An edit in the memo reaches the windows with the save.
    ASSERT_TRUE(editor->selectId(u"ID0001"_s));
    EXPECT_EQ(editor->DBMemo1->toPlainText(), u"Deschide\nLog in"_s);
    editor->DBMemo1->setPlainText(u"Deschide\nSign in"_s);
    editor->ComboBox1->setCurrentIndex(1);
    editor->CheckBox1->setChecked(true);
    editor->AdvSmoothButton1Click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(window->Action1->text(), u"Sign in"_s);
    EXPECT_EQ(window->Action2->text(), u"Log out"_s);
    EXPECT_EQ(core.TextMesaje[14], u"User:"_s);
    EXPECT_EQ(core.language(), (LanguageState{1, true, false}));
    EXPECT_EQ(core.settings().GetParam_Integer(u"Language"_s, -5), 1);
    EXPECT_TRUE(core.settings().GetParam_Boolean(u"Right alignment"_s, false));
    EXPECT_EQ(core.connections()
                  .main.selectValue(u"SELECT C1 FROM \"Translate\" WHERE C0 = 'ID0001'"_s)
                  ->toString(),
              u"Deschide\r\nSign in\r\n"_s);

    // "Renunţă" drops an edit.
    editor->show();
    ASSERT_TRUE(editor->selectId(u"ID0002"_s));
    editor->DBMemo1->setPlainText(u"x\ny"_s);
    editor->reject();
    editor->show();
    ASSERT_TRUE(editor->selectId(u"ID0002"_s));
    EXPECT_EQ(editor->DBMemo1->toPlainText(), u"Închide\nLog out"_s);
}

TEST_F(LanguageEditorTest, ClipboardActionsMoveTheTableAndAddLanguages)
{
    QClipboard* clipboard = QApplication::clipboard();
    editor->Action2Execute();
    const QString exported = clipboard->text();
    EXPECT_TRUE(exported.startsWith(u"ID0000\tRomână\tEnglish\r\nID0001\tDeschide\tLog in\r\n"_s));

    // "Limba" without a TAB: nothing happens.
    clipboard->setText(u"Limba\nID0001\tx\ty\n"_s);
    editor->Action1Execute();
    editor->Action3Execute();
    editor->Action2Execute();
    EXPECT_EQ(clipboard->text(), exported);

    // A third language for two rows, and its name.
    clipboard->setText(u"ID0000\tFrançais\nID0001\tOuvrir\nID0999\tignored\n"_s);
    editor->Action3Execute();
    EXPECT_EQ(languages(), (QStringList{u"Română"_s, u"English"_s, u"Français"_s}));
    EXPECT_EQ(editor->LB[2]->text(), u"Français :"_s);
    EXPECT_FALSE(editor->ids().contains(u"ID0999"_s));
    editor->ComboBox1->setCurrentIndex(2);
    editor->AdvSmoothButton1Click();
    EXPECT_EQ(window->Action1->text(), u"Ouvrir"_s);
    EXPECT_EQ(window->Action2->text(), QString()) << "no French text, and no fallback";

    // Import replaces the table; the new texts wait for the save.
    editor->show();
    clipboard->setText(exported);
    editor->Action1Execute();
    EXPECT_EQ(languages(), (QStringList{u"Română"_s, u"English"_s}));
    EXPECT_EQ(editor->LB[2]->text(), u"3. :"_s);
    EXPECT_EQ(window->Action1->text(), u"Ouvrir"_s);
    editor->Action2Execute();
    EXPECT_EQ(clipboard->text(), exported);
}

TEST_F(LanguageEditorTest, ARefusedImportOrAddKeepsTheUnsavedEdit)
{
    ASSERT_TRUE(editor->selectId(u"ID0002"_s));
    editor->DBMemo1->setPlainText(u"Închide\nSign out"_s);
    QApplication::clipboard()->setText(u"Limba\nID0001\tx\ty\n"_s);
    for (QAction* refused : {editor->Action1, editor->Action3}) {
        SCOPED_TRACE(refused->text().toStdString());
        refused->trigger();
        EXPECT_EQ(editor->DBMemo1->toPlainText(), u"Închide\nSign out"_s);
    }
    // The edit is still pending: leaving the row posts it.
    ASSERT_TRUE(editor->selectId(u"ID0001"_s));
    EXPECT_EQ(core.connections()
                  .main.selectValue(u"SELECT C1 FROM \"Translate\" WHERE C0 = 'ID0002'"_s)
                  ->toString(),
              u"Închide\r\nSign out\r\n"_s);
}

TEST_F(LanguageEditorTest, TabMovesTheFocusAndAPostedTextHoldsNoTab)
{
    ASSERT_TRUE(editor->selectId(u"ID0001"_s));
    editor->activateWindow();
    editor->DBMemo1->setFocus();
    editor->DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->DBMemo1, Qt::Key_Tab);
    EXPECT_EQ(editor->DBMemo1->toPlainText(), u"Deschide\nLog in"_s);
    EXPECT_NE(QApplication::focusWidget(), editor->DBMemo1);

    // A pasted TAB is stored as a space; the export keeps the row's two languages.
    editor->DBMemo1->setPlainText(u"Deschide\tacum\nLog in"_s);
    ASSERT_TRUE(editor->selectId(u"ID0002"_s));
    editor->Action2Execute();
    EXPECT_TRUE(
        QApplication::clipboard()->text().contains(u"\r\nID0001\tDeschide acum\tLog in\r\n"_s))
        << qPrintable(QApplication::clipboard()->text().left(200));
}

TEST_F(LanguageEditorTest, SavingWithoutALanguageChosenKeepsTheCurrentOne)
{
    editor->ComboBox1->setCurrentIndex(1);
    editor->AdvSmoothButton1Click();
    ASSERT_EQ(core.language().language, 1);

    // A table without "ID0000": the list of languages is empty.
    editor->show();
    QApplication::clipboard()->setText(u"ID0001\tDeschide\tLog in\nID0002\tÎnchide\tLog out\n"_s);
    editor->Action1Execute();
    EXPECT_TRUE(languages().isEmpty());
    EXPECT_EQ(editor->ComboBox1->currentIndex(), -1);
    editor->AdvSmoothButton1Click();
    EXPECT_EQ(core.language().language, 1);
    EXPECT_EQ(core.settings().GetParam_Integer(u"Language"_s, -5), 1);
    EXPECT_EQ(window->Action2->text(), u"Log out"_s);
}

TEST_F(LanguageEditorTest, EditsImportsAddedLanguagesAndTheLanguageSaveAreAudited)
{
    const auto rowsOf = [&](const QString& action) {
        QStringList out;
        for (const AuditRow& row : core.audit().rows({}, {}))
            if (row.action == action)
                out << row.object;
        return out;
    };
    ASSERT_TRUE(editor->selectId(u"ID0001"_s));
    editor->DBMemo1->setPlainText(u"Deschide\nSign in"_s);
    editor->ComboBox1->setCurrentIndex(1);
    editor->AdvSmoothButton1Click();

    QClipboard* clipboard = QApplication::clipboard();
    editor->show();
    editor->Action2Execute();
    const QString exported = clipboard->text();
    clipboard->setText(u"ID0000\tFrançais\nID0001\tOuvrir\n"_s);
    editor->Action3Execute();
    clipboard->setText(exported);
    editor->Action1Execute();
    // Refused clipboard text changes nothing and is no row.
    clipboard->setText(u"Limba\n"_s);
    editor->Action1Execute();
    editor->Action3Execute();

    const QStringList translations = rowsOf(AuditAction::Translations);
    ASSERT_EQ(translations.size(), 3) << qPrintable(translations.join(u" | "_s));
    // Each in the language of its moment: the edit before the save switched to English.
    EXPECT_EQ(translations[0], u"text modificat: ID0001"_s);
    EXPECT_TRUE(translations[1].startsWith(u"languages added: "_s));
    EXPECT_TRUE(translations[2].startsWith(u"imported: "_s));
    const QStringList language = rowsOf(AuditAction::Language);
    ASSERT_EQ(language.size(), 1);
    EXPECT_EQ(language[0], u"language: Română \u2192 English"_s);
}

} // namespace
