#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

// Editor kinds of the record editor; the numbers are the stored values of `TipCamp`.
enum class TTypeEdit
{
    ft_Edit = 0,
    ft_ComboBox = 1,
    ft_ListBox = 2,
    ft_RadioGroup = 3,
    ft_Graphic = 4,
    ft_Memo = 5,
    ft_RichText = 6,
    ft_Boolean = 7,
    ft_Text = 8,
};

// The data types a bound field can have, as far as the record editor tells them apart.
enum class FieldDataType
{
    String,
    WideString,
    Integer,
    SmallInt,
    Word,
    LargeInt,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Boolean,
    Blob,
    Graphic,
    Memo,
    WideMemo,
    FmtMemo,
};

// What the record editor learns about one field of the bound row when it is bound.
struct FieldDescription
{
    QString name;
    FieldDataType type = FieldDataType::String;
    int displayWidth = 0; // in characters
    bool visible = true;
    bool readOnly = false;
    QString displayLabel;
};

// The settings of one field, named as the published accessors that hold them.
struct FieldSettings
{
    QString campuri;          // lower-case field name
    bool campVizibil = true;  // editor shown
    bool campParola = false;  // editor masks its text
    bool numaiCitire = false; // editor is read-only
    bool listaFixa = false;   // a combo box accepts only its items
    TTypeEdit tipCamp = TTypeEdit::ft_Edit;
    int xCamp = 0;                           // editor width, pixels
    int yCamp = 0;                           // editor height, pixels
    QString titluCamp;                       // caption above the editor
    QString itemsCamp = QStringLiteral(" "); // list items, each followed by "@@"
    QString numeButon = QStringLiteral("Edit");
    bool butonVizibil = false;
    int lungimeButon = 40; // button width, pixels
    int displayWidth = 0;  // the field's display width in characters, for the size rules
    FieldDataType dataType = FieldDataType::String;
};

// The events a field's button raises, by the field's type.
enum class FieldButtonEvent
{
    OnEdit,
    OnDate,
    OnTime,
    OnMemo,
    OnRichText,
    OnGraphic,
};

constexpr int DefaultButtonWidth = 40;
constexpr int DefaultMaxField = 200;

// Binary, memo, graphic and formatted-memo fields are edited through their button, not in place.
bool isButtonEditedType(FieldDataType type);

// The editor kind a field of this type gets when the editor is bound.
TTypeEdit defaultKind(FieldDataType type);

// The size of an editor of `kind` for a field of `displayWidth` characters, with a button of
// `buttonWidth` pixels, within the bounds `maxFieldHor` x `maxFieldVer`. A bounded width
// becomes `maxFieldHor` - button - 5 so that the editor, the gap and the button fit.
QSize editorSize(TTypeEdit kind, int displayWidth, int buttonWidth, int maxFieldHor,
                 int maxFieldVer);

// The settings built for a field when the editor is bound.
FieldSettings defaultSettings(const FieldDescription& field, int maxFieldHor, int maxFieldVer);

// The events the button of a field of this type raises, in order (a date-time field raises
// the date event, then the time event).
std::vector<FieldButtonEvent> buttonEvents(FieldDataType type);

// The items text "a@@b@@" as its items, and back.
QStringList splitItems(const QString& items);
QString joinItems(const QStringList& items);
