#include "recorder/fieldeditor/fieldeditorlayout.h"
#include "recorder/fieldeditor/tfieldeditor.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two rows of the users' fields in a plain item model: the editor works on any model.
class FieldEditorWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setColumnCount(static_cast<int>(fields.size()));
        const QStringList rows[] = {
            {u"ana"_s, u"stored-secret"_s, u"Administrator"_s, u"Ana Pop"_s, u"101"_s},
            {u"dan"_s, u"other-secret"_s, u"User"_s, u"Dan Ene"_s, u"102"_s},
        };
        for (const QStringList& values : rows) {
            QList<QStandardItem*> items;
            for (const QString& v : values)
                items << new QStandardItem(v);
            items << new QStandardItem(u"0"_s) << new QStandardItem(u"1"_s);
            model.appendRow(items);
        }
        editor.resize(420, 420);
        editor.bind(&model, fields);
        editor.setCurrentRow(0);
    }

    static FieldDescription text(const QString& name, int width, const QString& label,
                                 bool visible = true)
    {
        return {name, FieldDataType::WideString, width, visible, false, label};
    }

    QString cell(int row, int column) { return model.index(row, column).data().toString(); }

    std::vector<FieldDescription> fields = {
        text(u"C0"_s, 50, u"Utilizator"_s),     text(u"C1"_s, 50, u"Parolă"_s),
        text(u"C2"_s, 20, u"Tip Utilizator"_s), text(u"C3"_s, 50, u"Nume Utilizator"_s),
        text(u"C4"_s, 20, u"Interior"_s),       text(u"C5"_s, 5, u"Utilizator distant"_s, false),
        text(u"CNP"_s, 25, u"CNP"_s, false),
    };
    QStandardItemModel model;
    TFieldEditor editor;
};

TEST_F(FieldEditorWidgetTest, ControlsSitWhereTheLayoutPutsThem)
{
    const QFontMetrics metrics(editor.titleFont());
    const auto expected = layoutFields(
        editor.properties().fields(), DesignStile::Vertical, editor.contentsRect().size(),
        [&](const QString& t) { return metrics.horizontalAdvance(t); });
    ASSERT_EQ(expected.size(), 5u); // C5 and CNP are not shown
    for (const FieldPlacement& p : expected) {
        SCOPED_TRACE(p.titleName.toStdString());
        auto* title = qobject_cast<QLabel*>(editor.control(p.titleName));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->geometry(), p.title);
        QWidget* edit = editor.control(p.editorName);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->geometry(), *p.editor);
        EXPECT_EQ(edit->accessibleName(), title->text());
        EXPECT_FALSE(editor.control(p.buttonName));
    }
    EXPECT_EQ(editor.control(u"c0camp"_s)->geometry().width(), 155);
    EXPECT_EQ(editor.control(u"c4camp"_s)->geometry().width(), 120);
    EXPECT_FALSE(editor.control(u"c5camp"_s));
    EXPECT_FALSE(editor.control(u"cnptitlu"_s));
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor.control(u"c3camp"_s))->text(), u"Ana Pop"_s);
    // A text field takes no more than its column holds.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor.control(u"c4camp"_s))->maxLength(), 20);

    // A smaller panel moves the same controls into columns, without rebuilding them.
    QWidget* first = editor.control(u"c0camp"_s);
    const int rebuilds = editor.rebuildCount();
    editor.show();
    editor.resize(420, 150);
    EXPECT_EQ(editor.rebuildCount(), rebuilds);
    EXPECT_EQ(editor.control(u"c0camp"_s), first);
    EXPECT_EQ(editor.control(u"c2titlu"_s)->geometry().topLeft(), QPoint(175, 10));
}

TEST_F(FieldEditorWidgetTest, RefreshOffThenOnRebuildsOnce)
{
    QSignalSpy rebuilt(&editor, &TFieldEditor::rebuilt);
    QWidget* rightsBefore = editor.control(u"c2camp"_s);
    editor.change([](FieldEditorProperties& p) { return p.setCf_Refresh(false); });
    editor.change([](FieldEditorProperties& p) {
        p.setField(u"c2"_s);
        return p.setCf_TypeEdit(TTypeEdit::ft_ComboBox);
    });
    editor.change([](FieldEditorProperties& p) { return p.setCf_FixList(true); });
    editor.change([](FieldEditorProperties& p) {
        return p.setCf_Items({u"Administrator"_s, u"Supervisor"_s, u"User"_s});
    });
    editor.change([](FieldEditorProperties& p) {
        p.setField(u"c4"_s);
        return p.setCf_VisibleField(false);
    });
    editor.setTitleFont(QFont(editor.font().family(), 14));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(editor.control(u"c2camp"_s), rightsBefore);
    EXPECT_TRUE(editor.control(u"c4camp"_s));

    editor.change([](FieldEditorProperties& p) { return p.setCf_Refresh(true); });
    EXPECT_EQ(rebuilt.count(), 1);
    editor.change([](FieldEditorProperties& p) { return p.setCf_Refresh(true); });
    EXPECT_EQ(rebuilt.count(), 1);

    auto* rights = qobject_cast<QComboBox*>(editor.control(u"c2camp"_s));
    ASSERT_TRUE(rights);
    EXPECT_FALSE(rights->isEditable());
    EXPECT_EQ(rights->count(), 3);
    EXPECT_EQ(rights->currentText(), u"Administrator"_s);
    EXPECT_FALSE(editor.control(u"c4camp"_s));
    EXPECT_EQ(editor.control(u"c0titlu"_s)->font().pointSize(), 14);

    // Choosing an item writes it; the list takes nothing else.
    rights->setFocus();
    QTest::keyClick(rights, Qt::Key_Down);
    EXPECT_EQ(cell(0, 2), u"Supervisor"_s);
}

TEST_F(FieldEditorWidgetTest, EachChangeIsShownAsItAsks)
{
    QSignalSpy rebuilt(&editor, &TFieldEditor::rebuilt);
    auto* password = qobject_cast<QLineEdit*>(editor.control(u"c1camp"_s));
    ASSERT_TRUE(password);
    // The mask goes to the existing editor.
    editor.change([](FieldEditorProperties& p) {
        p.setField(u"c1"_s);
        return p.setCf_PasswordField(true);
    });
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(editor.control(u"c1camp"_s), password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // A title change rebuilds, once per change.
    editor.change([](FieldEditorProperties& p) { return p.setCf_TitleField(u"Parola noua"_s); });
    editor.change([](FieldEditorProperties& p) { return p.setCf_WidthField(90); });
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_EQ(editor.control(u"c1camp"_s)->width(), 90);
    EXPECT_EQ(qobject_cast<QLabel*>(editor.control(u"c1titlu"_s))->text(), u"Parola noua"_s);
    // Alignment goes to the existing titles.
    editor.change([](FieldEditorProperties& p) { return p.setTitleAlign(TitleAlign::Right); });
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_TRUE(qobject_cast<QLabel*>(editor.control(u"c3titlu"_s))->alignment() & Qt::AlignRight);
    EXPECT_EQ(editor.rebuildCount(), 3); // with the one of the binding
}

TEST_F(FieldEditorWidgetTest, APasswordFieldShowsEmptyAndWritesWhatIsTyped)
{
    editor.change([](FieldEditorProperties& p) {
        p.setField(u"c1"_s);
        return p.setCf_PasswordField(true);
    });
    auto* password = qobject_cast<QLineEdit*>(editor.control(u"c1camp"_s));
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        u'*');

    QTest::keyClicks(password, u"noua"_s);
    EXPECT_EQ(cell(0, 1), u"noua"_s);
    EXPECT_EQ(password->text(), u"noua"_s);
    // It cannot be copied out of the box.
    QGuiApplication::clipboard()->setText(u"before"_s);
    password->selectAll();
    QTest::keyClick(password, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
    // An ordinary field shows and writes its value.
    auto* name = qobject_cast<QLineEdit*>(editor.control(u"c3camp"_s));
    QTest::keyClicks(name, u"escu"_s);
    EXPECT_EQ(cell(0, 3), u"Ana Popescu"_s);
    EXPECT_EQ(password->text(), u"noua"_s);

    // Another row: the box is empty again, whatever the model holds.
    editor.setCurrentRow(1);
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(name->text(), u"Dan Ene"_s);
    EXPECT_EQ(cell(1, 1), u"other-secret"_s);
    // No row: nothing to edit.
    editor.setCurrentRow(-1);
    EXPECT_FALSE(name->isEnabled());
}

TEST_F(FieldEditorWidgetTest, ButtonsRaiseTheEventOfTheirFieldType)
{
    const struct
    {
        const char* row;
        FieldDataType type;
        QStringList events;
    } cases[] = {
        {"memo", FieldDataType::Memo, {u"OnMemo"_s}},
        {"formatted memo", FieldDataType::FmtMemo, {u"OnRichText"_s}},
        {"picture", FieldDataType::Blob, {u"OnGraphic"_s}},
        {"date and time", FieldDataType::DateTime, {u"OnDate"_s, u"OnTime"_s}},
        {"text", FieldDataType::WideString, {u"OnEdit"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TFieldEditor host;
        host.resize(400, 400);
        QStandardItemModel one(1, 1);
        host.bind(&one, {{u"Nota"_s, c.type, 10, true, false, u"Nota"_s}});
        host.change([](FieldEditorProperties& p) {
            p.setField(u"nota"_s);
            return p.setCf_VisibleButton(true);
        });
        QStringList raised;
        QObject::connect(&host, &TFieldEditor::OnEdit, &host,
                         [&](const QString& f) { raised << u"OnEdit"_s << f; });
        QObject::connect(&host, &TFieldEditor::OnDate, &host,
                         [&](const QString& f) { raised << u"OnDate"_s << f; });
        QObject::connect(&host, &TFieldEditor::OnTime, &host,
                         [&](const QString& f) { raised << u"OnTime"_s << f; });
        QObject::connect(&host, &TFieldEditor::OnMemo, &host,
                         [&](const QString& f) { raised << u"OnMemo"_s << f; });
        QObject::connect(&host, &TFieldEditor::OnRichText, &host,
                         [&](const QString& f) { raised << u"OnRichText"_s << f; });
        QObject::connect(&host, &TFieldEditor::OnGraphic, &host,
                         [&](const QString& f) { raised << u"OnGraphic"_s << f; });
        auto* button = qobject_cast<QPushButton*>(host.control(u"notabuton"_s));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList expected;
        for (const QString& e : c.events)
            expected << e << u"nota"_s;
        EXPECT_EQ(raised, expected);
    }
}

TEST_F(FieldEditorWidgetTest, ANewBindingRemovesTheOldControlsAlsoWithTheRefreshOff)
{
    editor.change([](FieldEditorProperties& p) { return p.setCf_Refresh(false); });
    QStandardItemModel one(1, 1);
    editor.bind(&one, {text(u"X"_s, 10, u"X"_s)});
    EXPECT_FALSE(editor.control(u"c0camp"_s));
    editor.setCurrentRow(0);
    EXPECT_FALSE(editor.control(u"xcamp"_s));
    editor.change([](FieldEditorProperties& p) { return p.setCf_Refresh(true); });
    ASSERT_TRUE(editor.control(u"xcamp"_s));
    EXPECT_EQ(editor.placements().size(), 1u);
}

TEST_F(FieldEditorWidgetTest, TheBindingEndsWithTheModel)
{
    auto* other = new QStandardItemModel(1, 1);
    editor.bind(other, {text(u"X"_s, 10, u"X"_s)});
    EXPECT_TRUE(editor.control(u"xcamp"_s));
    delete other;
    EXPECT_FALSE(editor.model());
    EXPECT_FALSE(editor.control(u"xcamp"_s));
    EXPECT_TRUE(editor.placements().empty());
}

} // namespace
