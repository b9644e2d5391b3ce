#include "recorder/fieldeditor/fieldeditorlayout.h"
#include "recorder/fieldeditor/fieldeditorproperties.h"
#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

FieldDescription textField(const QString& name, int displayWidth,
                           FieldDataType type = FieldDataType::String)
{
    return {name, type, displayWidth, true, false, name};
}

// Six pixels per character: the measurement the layout is given instead of a font.
int sixPerChar(const QString& text)
{
    return static_cast<int>(text.size()) * 6;
}

TEST(FieldEditorDefaultsTest, ByFieldType)
{
    const struct
    {
        QString row;
        FieldDescription field;
        int maxHor, maxVer;
        TTypeEdit kind;
        int width, height;
        bool editorShown, buttonShown;
        QString buttonCaption;
    } cases[] = {
        {u"text of 50 chars: bounded to 200-40-5"_s, textField(u"C0"_s, 50), 200, 200,
         TTypeEdit::ft_Edit, 155, 21, true, false, u"Edit"_s},
        {u"text of 25 chars: 150 fits with the button"_s, textField(u"C0"_s, 25), 200, 200,
         TTypeEdit::ft_Edit, 150, 21, true, false, u"Edit"_s},
        {u"text of 50 chars, MaxFieldHor 400"_s, textField(u"C0"_s, 50), 400, 200,
         TTypeEdit::ft_Edit, 300, 21, true, false, u"Edit"_s},
        {u"text of 26 chars: 156+45 exceeds 200"_s, textField(u"C0"_s, 26), 200, 200,
         TTypeEdit::ft_Edit, 155, 21, true, false, u"Edit"_s},
        {u"integer"_s, textField(u"N"_s, 10, FieldDataType::Integer), 200, 200, TTypeEdit::ft_Edit,
         60, 21, true, false, u"Edit"_s},
        {u"date-time"_s, textField(u"D"_s, 19, FieldDataType::DateTime), 200, 200,
         TTypeEdit::ft_Edit, 114, 21, true, false, u"Edit"_s},
        {u"boolean"_s, textField(u"B"_s, 5, FieldDataType::Boolean), 200, 200,
         TTypeEdit::ft_Boolean, 30, 21, true, false, u"Edit"_s},
        {u"binary: picture behind a button"_s, textField(u"P"_s, 0, FieldDataType::Blob), 200, 200,
         TTypeEdit::ft_Graphic, 105, 105, false, true, u"Memo"_s},
        {u"graphic, MaxFieldHor below w+110"_s, textField(u"P"_s, 0, FieldDataType::Graphic), 149,
         200, TTypeEdit::ft_Graphic, 104, 105, false, true, u"Memo"_s},
        {u"graphic, MaxFieldVer 122"_s, textField(u"P"_s, 0, FieldDataType::Graphic), 200, 122,
         TTypeEdit::ft_Graphic, 105, 104, false, true, u"Memo"_s},
        {u"graphic, MaxFieldVer 123"_s, textField(u"P"_s, 0, FieldDataType::Graphic), 200, 123,
         TTypeEdit::ft_Graphic, 105, 105, false, true, u"Memo"_s},
        {u"memo"_s, textField(u"M"_s, 0, FieldDataType::Memo), 200, 200, TTypeEdit::ft_Memo, 155,
         96, false, true, u"Memo"_s},
        {u"formatted memo"_s, textField(u"R"_s, 0, FieldDataType::FmtMemo), 200, 200,
         TTypeEdit::ft_RichText, 155, 96, false, true, u"Memo"_s},
        {u"large integer edits like an integer"_s, textField(u"L"_s, 20, FieldDataType::LargeInt),
         200, 200, TTypeEdit::ft_Edit, 120, 21, true, false, u"Edit"_s},
        {u"bound far below the button: no negative width"_s, textField(u"C0"_s, 50), 30, 10,
         TTypeEdit::ft_Edit, 0, 21, true, false, u"Edit"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const FieldSettings s = defaultSettings(c.field, c.maxHor, c.maxVer);
        EXPECT_EQ(s.tipCamp, c.kind);
        EXPECT_EQ(s.xCamp, c.width);
        EXPECT_EQ(s.yCamp, c.height);
        EXPECT_EQ(s.campVizibil, c.editorShown);
        EXPECT_EQ(s.butonVizibil, c.buttonShown);
        EXPECT_EQ(s.numeButon, c.buttonCaption);
        EXPECT_EQ(s.lungimeButon, 40);
        EXPECT_FALSE(s.campParola);
        EXPECT_FALSE(s.listaFixa);
        EXPECT_EQ(s.itemsCamp, QStringLiteral(" "));
        EXPECT_EQ(s.campuri, c.field.name.toLower());
        EXPECT_EQ(s.titluCamp, c.field.displayLabel);
    }
}

TEST(FieldEditorDefaultsTest, HiddenAndReadOnlyFieldsKeepTheirFlags)
{
    FieldDescription hiddenText = textField(u"CNP"_s, 25);
    hiddenText.visible = false;
    FieldDescription hiddenMemo = textField(u"Note"_s, 0, FieldDataType::Memo);
    hiddenMemo.visible = false;
    FieldDescription readOnly = textField(u"C3"_s, 10);
    readOnly.readOnly = true;

    const FieldSettings text = defaultSettings(hiddenText, 200, 200);
    EXPECT_FALSE(text.campVizibil);
    EXPECT_FALSE(text.butonVizibil);
    const FieldSettings memo = defaultSettings(hiddenMemo, 200, 200);
    EXPECT_FALSE(memo.campVizibil);
    EXPECT_FALSE(memo.butonVizibil);
    EXPECT_TRUE(defaultSettings(readOnly, 200, 200).numaiCitire);
}

TEST(FieldEditorDefaultsTest, SizeOfEachKindWhenTheKindChanges)
{
    const struct
    {
        QString row;
        TTypeEdit kind;
        int displayWidth, buttonWidth, maxHor, maxVer;
        int width, height;
    } cases[] = {
        {u"edit, 50 chars"_s, TTypeEdit::ft_Edit, 50, 40, 200, 200, 155, 21},
        {u"combo box, 25 chars"_s, TTypeEdit::ft_ComboBox, 25, 40, 200, 200, 150, 21},
        {u"read-only text, 50 chars, MaxFieldHor 400"_s, TTypeEdit::ft_Text, 50, 40, 400, 200, 300,
         21},
        {u"check box without a button"_s, TTypeEdit::ft_Boolean, 50, 0, 200, 200, 195, 21},
        {u"list box"_s, TTypeEdit::ft_ListBox, 0, 40, 200, 200, 121, 112},
        {u"list box, MaxFieldHor 156 below w+117"_s, TTypeEdit::ft_ListBox, 0, 40, 156, 200, 111,
         112},
        {u"list box, MaxFieldHor 157"_s, TTypeEdit::ft_ListBox, 0, 40, 157, 200, 121, 112},
        {u"list box, MaxFieldVer 138"_s, TTypeEdit::ft_ListBox, 0, 40, 200, 138, 121, 120},
        {u"radio group: 200 is not above 202"_s, TTypeEdit::ft_RadioGroup, 0, 40, 200, 200, 185,
         182},
        {u"radio group, large bounds"_s, TTypeEdit::ft_RadioGroup, 0, 40, 400, 300, 185, 105},
        {u"radio group, MaxFieldHor 149"_s, TTypeEdit::ft_RadioGroup, 0, 40, 149, 300, 104, 105},
        {u"picture"_s, TTypeEdit::ft_Graphic, 0, 40, 200, 200, 105, 105},
        {u"memo, default bounds"_s, TTypeEdit::ft_Memo, 0, 40, 200, 200, 155, 96},
        {u"formatted text, large bounds"_s, TTypeEdit::ft_RichText, 0, 40, 400, 300, 185, 96},
        {u"memo, MaxFieldVer 100"_s, TTypeEdit::ft_Memo, 0, 40, 400, 100, 185, 82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const QSize size = editorSize(c.kind, c.displayWidth, c.buttonWidth, c.maxHor, c.maxVer);
        EXPECT_EQ(size, QSize(c.width, c.height));
    }
}

TEST(FieldEditorDefaultsTest, ButtonEventsByFieldType)
{
    using E = FieldButtonEvent;
    const struct
    {
        QString row;
        FieldDataType type;
        std::vector<FieldButtonEvent> events;
    } cases[] = {
        {u"memo"_s, FieldDataType::Memo, {E::OnMemo}},
        {u"formatted memo"_s, FieldDataType::FmtMemo, {E::OnRichText}},
        {u"date"_s, FieldDataType::Date, {E::OnDate}},
        {u"time"_s, FieldDataType::Time, {E::OnTime}},
        {u"date-time: date, then time"_s, FieldDataType::DateTime, {E::OnDate, E::OnTime}},
        {u"binary"_s, FieldDataType::Blob, {E::OnGraphic}},
        {u"graphic"_s, FieldDataType::Graphic, {E::OnGraphic}},
        {u"text"_s, FieldDataType::String, {E::OnEdit}},
        {u"wide text"_s, FieldDataType::WideString, {E::OnEdit}},
        {u"boolean"_s, FieldDataType::Boolean, {E::OnEdit}},
        {u"small integer"_s, FieldDataType::SmallInt, {E::OnEdit}},
        {u"auto-increment"_s, FieldDataType::AutoInc, {E::OnEdit}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        EXPECT_EQ(buttonEvents(c.type), c.events);
    }
}

TEST(FieldEditorDefaultsTest, ItemsTextRoundTrip)
{
    EXPECT_EQ(splitItems(QStringLiteral("Administrator@@Supervisor@@User@@")),
              (QStringList{u"Administrator"_s, u"Supervisor"_s, u"User"_s}));
    EXPECT_EQ(splitItems(QStringLiteral("a@@b")), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(splitItems(QStringLiteral(" ")), QStringList{u" "_s});
    EXPECT_TRUE(splitItems(QString()).isEmpty());
    EXPECT_EQ(joinItems({u"a"_s, u"b"_s}), QStringLiteral("a@@b@@"));
    EXPECT_EQ(joinItems({}), QString());
}

// The users window's row: name, password, rights, full name, extension, and two hidden fields.
std::vector<FieldDescription> usersFields()
{
    FieldDescription c5 = textField(u"C5"_s, 10);
    c5.visible = false;
    FieldDescription cnp = textField(u"CNP"_s, 25);
    cnp.visible = false;
    return {
        {u"C0"_s, FieldDataType::String, 25, true, false, u"Utilizator"_s},
        {u"C1"_s, FieldDataType::String, 25, true, false, QStringLiteral("Parolă")},
        {u"C2"_s, FieldDataType::String, 25, true, false, u"Tip Utilizator"_s},
        {u"C3"_s, FieldDataType::String, 50, true, false, u"Nume Utilizator"_s},
        {u"C4"_s, FieldDataType::String, 10, true, false, u"Interior"_s},
        c5,
        cnp,
    };
}

class FieldEditorPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { props.bind(usersFields()); }
    FieldEditorProperties props;
};

TEST_F(FieldEditorPropertiesTest, SelectedFieldShowsItsSettings)
{
    EXPECT_EQ(props.Campuri(),
              (QStringList{u"c0"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s, u"cnp"_s}));
    props.setField(QStringLiteral("C2"));
    EXPECT_EQ(props.setCf_TypeEdit(TTypeEdit::ft_ComboBox), FieldEditorRefresh::Rebuild);
    EXPECT_EQ(props.setCf_FixList(true), FieldEditorRefresh::Rebuild);
    EXPECT_EQ(props.setCf_Items({u"Administrator"_s, u"Supervisor"_s, u"User"_s}),
              FieldEditorRefresh::ApplyToEditor);
    props.setField(QStringLiteral("c1"));
    EXPECT_EQ(props.setCf_PasswordField(true), FieldEditorRefresh::ApplyToEditor);

    props.setField(QStringLiteral("c2"));
    EXPECT_EQ(props.Cf_TypeEdit(), TTypeEdit::ft_ComboBox);
    EXPECT_TRUE(props.Cf_FixList());
    EXPECT_EQ(props.Cf_Items(), (QStringList{u"Administrator"_s, u"Supervisor"_s, u"User"_s}));
    EXPECT_EQ(props.fields()[2].itemsCamp, QStringLiteral("Administrator@@Supervisor@@User@@"));
    EXPECT_EQ(props.Cf_WidthField(), 150);
    EXPECT_EQ(props.Cf_TitleField(), QStringLiteral("Tip Utilizator"));
    EXPECT_FALSE(props.Cf_PasswordField());
    props.setField(QStringLiteral("C1"));
    EXPECT_TRUE(props.Cf_PasswordField());
    EXPECT_EQ(props.passwordChar(), QLatin1Char('*'));
    props.setField(QStringLiteral("c5"));
    EXPECT_FALSE(props.Cf_VisibleField());
    EXPECT_FALSE(props.Cf_VisibleButton());
}

TEST_F(FieldEditorPropertiesTest, UnknownFieldShowsNeutralValuesAndStoresNothing)
{
    props.setField(QStringLiteral("nosuchfield"));
    EXPECT_EQ(props.Cf_NameButton(), QStringLiteral("Edit"));
    EXPECT_FALSE(props.Cf_PasswordField());
    EXPECT_FALSE(props.Cf_ReadOnly());
    EXPECT_FALSE(props.Cf_FixList());
    EXPECT_TRUE(props.Cf_VisibleButton());
    EXPECT_TRUE(props.Cf_VisibleField());
    EXPECT_EQ(props.Cf_WidthButton(), 40);
    EXPECT_EQ(props.Cf_WidthField(), 0);
    EXPECT_EQ(props.Cf_HeightField(), 0);
    EXPECT_EQ(props.Cf_TypeEdit(), TTypeEdit::ft_Edit);
    EXPECT_TRUE(props.Cf_Items().isEmpty());

    const std::vector<FieldSettings> before = props.fields();
    EXPECT_EQ(props.setCf_TitleField(QStringLiteral("x")), FieldEditorRefresh::None);
    EXPECT_EQ(props.setCf_TypeEdit(TTypeEdit::ft_ListBox), FieldEditorRefresh::None);
    EXPECT_EQ(props.setCf_Items({u"a"_s}), FieldEditorRefresh::None);
    EXPECT_EQ(props.setCf_VisibleField(false), FieldEditorRefresh::None);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(props.fields()[i].titluCamp, before[i].titluCamp);
        EXPECT_EQ(props.fields()[i].tipCamp, before[i].tipCamp);
        EXPECT_EQ(props.fields()[i].itemsCamp, before[i].itemsCamp);
        EXPECT_EQ(props.fields()[i].campVizibil, before[i].campVizibil);
    }
}

TEST_F(FieldEditorPropertiesTest, BindingReplacesSettingsAndForgetsAMissingField)
{
    props.setField(QStringLiteral("c3"));
    props.setCf_TitleField(QStringLiteral("Changed"));

    // Rebinding to a row with the field: defaults again, the field stays selected.
    EXPECT_EQ(props.bind(usersFields()), FieldEditorRefresh::Rebuild);
    EXPECT_EQ(props.field(), QStringLiteral("c3"));
    EXPECT_EQ(props.Cf_TitleField(), QStringLiteral("Nume Utilizator"));

    // A row without it: the field is forgotten.
    EXPECT_EQ(props.bind({textField(u"Other"_s, 10)}), FieldEditorRefresh::Rebuild);
    EXPECT_TRUE(props.field().isEmpty());
    EXPECT_EQ(props.Campuri(), QStringList{u"other"_s});

    // Bound to nothing: no settings, and the rebuild leaves the panel empty.
    EXPECT_EQ(props.bind({}), FieldEditorRefresh::Rebuild);
    EXPECT_FALSE(props.isBound());
    EXPECT_TRUE(props.fields().empty());
    EXPECT_TRUE(
        layoutFields(props.fields(), DesignStile::Vertical, {400, 400}, sixPerChar).empty());
}

TEST_F(FieldEditorPropertiesTest, KindChangeUsesTheFieldsButtonWidthAndBounds)
{
    props.setField(QStringLiteral("c3")); // 50 characters
    EXPECT_EQ(props.Cf_WidthField(), 155);
    props.setCf_WidthButton(0);
    props.setCf_TypeEdit(TTypeEdit::ft_Text);
    EXPECT_EQ(props.Cf_WidthField(), 195);
    props.setMaxFieldHor(400);
    props.setCf_TypeEdit(TTypeEdit::ft_Edit);
    EXPECT_EQ(props.Cf_WidthField(), 300);
    props.setCf_TypeEdit(TTypeEdit::ft_RadioGroup);
    EXPECT_EQ(QSize(props.Cf_WidthField(), props.Cf_HeightField()), QSize(185, 182));
}

// What each property change asks of the widget, with the rebuild after every change on.
TEST_F(FieldEditorPropertiesTest, WhatEachChangeAsksOfTheWidget)
{
    using R = FieldEditorRefresh;
    props.setField(QStringLiteral("c0"));
    const struct
    {
        QString row;
        std::function<R()> change;
        R expected;
    } cases[] = {
        {u"password: to the existing editor"_s, [&] { return props.setCf_PasswordField(true); },
         R::ApplyToEditor},
        {u"password unchanged"_s, [&] { return props.setCf_PasswordField(true); }, R::None},
        {u"items: to the existing editor"_s,
         [&] {
             return props.setCf_Items({u"x"_s, u"y"_s});
         },
         R::ApplyToEditor},
        {u"editor visibility"_s, [&] { return props.setCf_VisibleField(false); }, R::Rebuild},
        {u"button visibility"_s, [&] { return props.setCf_VisibleButton(true); }, R::Rebuild},
        {u"kind"_s, [&] { return props.setCf_TypeEdit(TTypeEdit::ft_ListBox); }, R::Rebuild},
        {u"same kind and size"_s, [&] { return props.setCf_TypeEdit(TTypeEdit::ft_ListBox); },
         R::None},
        {u"title"_s, [&] { return props.setCf_TitleField(QStringLiteral("T")); }, R::Rebuild},
        {u"width"_s, [&] { return props.setCf_WidthField(80); }, R::Rebuild},
        {u"flow"_s, [&] { return props.setDesignStile(DesignStile::Horizontal); }, R::Rebuild},
        {u"same flow"_s, [&] { return props.setDesignStile(DesignStile::Horizontal); }, R::None},
        {u"design mode"_s, [&] { return props.setDesignMode(DesignMode::Manual); }, R::Rebuild},
        {u"title alignment: existing titles"_s,
         [&] { return props.setTitleAlign(TitleAlign::Center); }, R::ApplyToAll},
        {u"scroll bars: existing memos"_s,
         [&] { return props.setScrollBarField(ScrollBarField::None); }, R::ApplyToAll},
        {u"password character"_s, [&] { return props.setPasswordChar(QLatin1Char('#')); },
         R::ApplyToAll},
        {u"refresh already on"_s, [&] { return props.setCf_Refresh(true); }, R::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        EXPECT_EQ(c.change(), c.expected);
    }
}

TEST_F(FieldEditorPropertiesTest, RefreshOffThenOnRebuildsOnce)
{
    EXPECT_EQ(props.setCf_Refresh(false), FieldEditorRefresh::None);
    int rebuilds = 0;
    int applied = 0;
    const auto count = [&](FieldEditorRefresh r) {
        rebuilds += r == FieldEditorRefresh::Rebuild;
        applied += r == FieldEditorRefresh::ApplyToEditor || r == FieldEditorRefresh::ApplyToAll;
    };
    count(props.bind(usersFields()));
    props.setField(QStringLiteral("c2"));
    count(props.setCf_TypeEdit(TTypeEdit::ft_ComboBox));
    count(props.setCf_FixList(true));
    count(props.setCf_Items({u"Administrator"_s, u"Supervisor"_s, u"User"_s}));
    props.setField(QStringLiteral("c1"));
    count(props.setCf_PasswordField(true));
    count(props.setCf_TitleField(QStringLiteral("Parola noua")));
    count(props.setDesignStile(DesignStile::Horizontal));
    count(props.setTitleAlign(TitleAlign::Right));
    props.setField(QStringLiteral("c4"));
    count(props.setCf_VisibleField(false));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(applied, 0);

    count(props.setCf_Refresh(true));
    EXPECT_EQ(rebuilds, 1);
    count(props.setCf_Refresh(true));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(applied, 0);

    // The one rebuild lays out every change made while the refresh was off: side by side,
    // the combo box of the rights, the new title, and without the extension's editor.
    const auto placements =
        layoutFields(props.fields(), props.designStile(), {1000, 400}, sixPerChar);
    ASSERT_EQ(placements.size(), 4u);
    EXPECT_EQ(placements.back().titleName, QStringLiteral("c3titlu"));
    EXPECT_EQ(placements[1].title, QRect(170, 10, 150, 13)); // "Parola noua" is 66 wide
    EXPECT_EQ(placements[1].editor, QRect(170, 28, 150, 21));
    EXPECT_EQ(props.fields()[2].tipCamp, TTypeEdit::ft_ComboBox);
    EXPECT_TRUE(props.fields()[2].listaFixa);
    EXPECT_TRUE(props.fields()[1].campParola);
}

TEST(FieldEditorLayoutTest, UsersWindowFieldsOneUnderTheOther)
{
    FieldEditorProperties props;
    props.bind(usersFields());
    const auto placements =
        layoutFields(props.fields(), props.designStile(), {400, 400}, sixPerChar);
    ASSERT_EQ(placements.size(), 5u);
    const QString names[] = {u"c0"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s};
    const int widths[] = {150, 150, 150, 155, 60};
    int top = 10;
    for (size_t i = 0; i < placements.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const FieldPlacement& p = placements[i];
        EXPECT_EQ(p.fieldIndex, static_cast<int>(i));
        EXPECT_EQ(p.titleName, names[i] + u"titlu"_s);
        EXPECT_EQ(p.editorName, names[i] + u"camp"_s);
        EXPECT_EQ(p.buttonName, names[i] + u"buton"_s);
        EXPECT_EQ(p.title, QRect(10, top, widths[i], 13));
        ASSERT_TRUE(p.editor);
        EXPECT_EQ(*p.editor, QRect(10, top + 18, widths[i], 21));
        EXPECT_FALSE(p.button);
        top += 18 + 21 + 10;
    }
}

FieldSettings placed(const QString& name, int width, int height, bool editor, bool button,
                     const QString& title = QStringLiteral("T"))
{
    FieldSettings s;
    s.campuri = name;
    s.titluCamp = title;
    s.xCamp = width;
    s.yCamp = height;
    s.campVizibil = editor;
    s.butonVizibil = button;
    s.lungimeButon = 40;
    return s;
}

TEST(FieldEditorLayoutTest, TitleEditorAndButtonOfOneField)
{
    const QString longTitle(40, QLatin1Char('x')); // 240 pixels
    const struct
    {
        QString row;
        FieldSettings field;
        QRect title;
        std::optional<QRect> editor, button;
    } cases[] = {
        {u"short title takes the editor's width"_s, placed(u"a"_s, 155, 21, true, false),
         QRect(10, 10, 155, 13), QRect(10, 28, 155, 21), std::nullopt},
        {u"long title keeps its own width"_s, placed(u"a"_s, 155, 21, true, false, longTitle),
         QRect(10, 10, 240, 13), QRect(10, 28, 155, 21), std::nullopt},
        {u"button 5 right of the editor, at its top"_s, placed(u"a"_s, 105, 105, true, true),
         QRect(10, 10, 105, 13), QRect(10, 28, 105, 105), QRect(120, 28, 40, 21)},
        {u"button alone: title takes its width"_s, placed(u"a"_s, 105, 105, false, true),
         QRect(10, 10, 40, 13), std::nullopt, QRect(55, 28, 40, 21)},
        {u"button alone: 5 right of a long title"_s,
         placed(u"a"_s, 105, 105, false, true, longTitle), QRect(10, 10, 240, 13), std::nullopt,
         QRect(255, 28, 40, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const auto p = layoutFields({c.field}, DesignStile::Vertical, {400, 400}, sixPerChar);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].title, c.title);
        EXPECT_EQ(p[0].editor, c.editor);
        EXPECT_EQ(p[0].button, c.button);
    }
}

TEST(FieldEditorLayoutTest, VerticalFlow)
{
    const QString longTitle(40, QLatin1Char('x'));
    const struct
    {
        QString row;
        std::vector<FieldSettings> fields;
        int panelHeight;
        QPoint second; // where the second placed field's title goes
    } cases[] = {
        // 59 (below the first) + 21 + 38 = 118
        {u"next fits exactly: below"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, false)},
         118,
         {10, 59}},
        {u"one pixel short: new column after the widest title"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, false)},
         117,
         {175, 10}},
        {u"a tall next editor starts a new column"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 121, 112, true, false)},
         200,
         {175, 10}},
        {u"a button-only next field counts 21, not its editor's height"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 105, 105, false, true)},
         118,
         {10, 59}},
        {u"new column after the first field's button"_s,
         {placed(u"a"_s, 155, 21, true, true), placed(u"b"_s, 150, 21, true, false)},
         117,
         {220, 10}},
        {u"new column after a title wider than the editor"_s,
         {placed(u"a"_s, 155, 21, true, false, longTitle), placed(u"b"_s, 150, 21, true, false)},
         117,
         {260, 10}},
        {u"below a button-only field: under its button"_s,
         {placed(u"a"_s, 0, 0, false, true), placed(u"b"_s, 150, 21, true, false)},
         400,
         {10, 59}},
        {u"a hidden field between takes no room"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"h"_s, 300, 300, false, false),
          placed(u"b"_s, 150, 21, true, false)},
         118,
         {10, 59}},
        {u"panel of no height: every field its own column"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, false)},
         0,
         {175, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const auto p =
            layoutFields(c.fields, DesignStile::Vertical, {1000, c.panelHeight}, sixPerChar);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].title.topLeft(), QPoint(10, 10));
        EXPECT_EQ(p[1].title.topLeft(), c.second);
        EXPECT_EQ(p[1].fieldIndex, static_cast<int>(c.fields.size()) - 1);
    }
}

TEST(FieldEditorLayoutTest, VerticalFlowFillsColumnsLeftToRight)
{
    std::vector<FieldSettings> fields;
    for (int i = 0; i < 5; ++i)
        fields.push_back(placed(QString::number(i), 100 + 10 * i, 21, true, false));
    // Room for two fields per column: 10 + 49 = 59, 59 + 21 + 38 = 118 fits, 108 + 59 does not.
    const auto p = layoutFields(fields, DesignStile::Vertical, {1000, 150}, sixPerChar);
    ASSERT_EQ(p.size(), 5u);
    const QPoint expected[] = {{10, 10}, {10, 59}, {130, 10}, {130, 59}, {270, 10}};
    for (size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].title.topLeft(), expected[i]);
    }
}

TEST(FieldEditorLayoutTest, HorizontalFlow)
{
    const QString longTitle(40, QLatin1Char('x'));
    const struct
    {
        QString row;
        std::vector<FieldSettings> fields;
        int panelWidth;
        QPoint second;
    } cases[] = {
        // 175 + 150 + 20 = 345
        {u"next fits exactly: to the right of the editor"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, false)},
         345,
         {175, 10}},
        {u"one pixel short: new row under the lowest control"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, false)},
         344,
         {10, 59}},
        {u"to the right of the button"_s,
         {placed(u"a"_s, 155, 21, true, true), placed(u"b"_s, 150, 21, true, false)},
         390,
         {220, 10}},
        {u"the next field's button counts with its gap"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 150, 21, true, true)},
         389,
         {10, 59}},
        {u"a button-only next field counts only its button"_s,
         {placed(u"a"_s, 155, 21, true, false), placed(u"b"_s, 105, 105, false, true)},
         240,
         {175, 10}},
        {u"never into a title wider than its editor"_s,
         {placed(u"a"_s, 155, 21, true, false, longTitle), placed(u"b"_s, 150, 21, true, false)},
         1000,
         {260, 10}},
        {u"new row under a tall editor"_s,
         {placed(u"a"_s, 121, 112, true, false), placed(u"b"_s, 150, 21, true, false)},
         200,
         {10, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const auto p =
            layoutFields(c.fields, DesignStile::Horizontal, {c.panelWidth, 100}, sixPerChar);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].title.topLeft(), QPoint(10, 10));
        EXPECT_EQ(p[1].title.topLeft(), c.second);
    }
}

TEST(FieldEditorLayoutTest, HorizontalRowsStartBelowTheLowestOfTheRow)
{
    // A short field beside a tall one: the next row starts under the tall one.
    const std::vector<FieldSettings> fields = {placed(u"a"_s, 100, 21, true, false),
                                               placed(u"b"_s, 121, 112, true, false),
                                               placed(u"c"_s, 100, 21, true, false)};
    const auto p = layoutFields(fields, DesignStile::Horizontal, {300, 100}, sixPerChar);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].title.topLeft(), QPoint(120, 10));
    EXPECT_EQ(p[2].title.topLeft(), QPoint(10, 150));
}

TEST(FieldEditorLayoutTest, MeasurementIsAnInput)
{
    const std::vector<FieldSettings> fields = {
        placed(u"a"_s, 50, 21, true, false, u"Utilizator"_s)};
    const auto wide = layoutFields(fields, DesignStile::Vertical, {400, 400},
                                   [](const QString& t) { return static_cast<int>(t.size()) * 9; });
    EXPECT_EQ(wide[0].title.width(), 90);
    const auto broken = layoutFields(fields, DesignStile::Vertical, {400, 400},
                                     [](const QString&) { return -1000; });
    EXPECT_EQ(broken[0].title.width(), 50);
    const auto none = layoutFields(fields, DesignStile::Vertical, {400, 400}, TitleWidth());
    EXPECT_EQ(none[0].title.width(), 50);
}

} // namespace
