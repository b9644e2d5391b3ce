#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <algorithm>

namespace {

constexpr int ButtonGap = 5;

// A width that would not leave room for the gap and the button within `maxFieldHor` shrinks.
int boundedWidth(int width, int limit, int buttonWidth, int maxFieldHor)
{
    return std::max(0, maxFieldHor < limit ? maxFieldHor - buttonWidth - ButtonGap : width);
}

int boundedHeight(int height, int limit, int maxFieldVer)
{
    return std::max(0, maxFieldVer <= limit ? maxFieldVer - 18 : height);
}

} // namespace

bool isButtonEditedType(FieldDataType type)
{
    switch (type) {
    case FieldDataType::Blob:
    case FieldDataType::Graphic:
    case FieldDataType::Memo:
    case FieldDataType::WideMemo:
    case FieldDataType::FmtMemo:
        return true;
    default:
        return false;
    }
}

TTypeEdit defaultKind(FieldDataType type)
{
    switch (type) {
    case FieldDataType::Boolean:
        return TTypeEdit::ft_Boolean;
    case FieldDataType::Blob:
    case FieldDataType::Graphic:
        return TTypeEdit::ft_Graphic;
    case FieldDataType::Memo:
    case FieldDataType::WideMemo:
        return TTypeEdit::ft_Memo;
    case FieldDataType::FmtMemo:
        return TTypeEdit::ft_RichText;
    default:
        return TTypeEdit::ft_Edit;
    }
}

QSize editorSize(TTypeEdit kind, int displayWidth, int buttonWidth, int maxFieldHor,
                 int maxFieldVer)
{
    switch (kind) {
    case TTypeEdit::ft_Edit:
    case TTypeEdit::ft_ComboBox:
    case TTypeEdit::ft_Boolean:
    case TTypeEdit::ft_Text: {
        const int width = displayWidth * 6;
        return {boundedWidth(width, width + buttonWidth + ButtonGap, buttonWidth, maxFieldHor), 21};
    }
    case TTypeEdit::ft_ListBox:
        return {boundedWidth(121, buttonWidth + 117, buttonWidth, maxFieldHor),
                boundedHeight(112, 138, maxFieldVer)};
    case TTypeEdit::ft_RadioGroup:
        return {boundedWidth(185, buttonWidth + 110, buttonWidth, maxFieldHor),
                boundedHeight(105, 202, maxFieldVer)};
    case TTypeEdit::ft_Graphic:
        return {boundedWidth(105, buttonWidth + 110, buttonWidth, maxFieldHor),
                boundedHeight(105, 122, maxFieldVer)};
    case TTypeEdit::ft_Memo:
    case TTypeEdit::ft_RichText:
        // 185 x 96, shrunk by the same rule as the others so that the editor, the gap and the
        // button stay within the bounds; binding and a kind change give the same size.
        return {boundedWidth(185, buttonWidth + 190, buttonWidth, maxFieldHor),
                boundedHeight(96, 114, maxFieldVer)};
    }
    return {0, 0};
}

FieldSettings defaultSettings(const FieldDescription& field, int maxFieldHor, int maxFieldVer)
{
    const bool viaButton = isButtonEditedType(field.type);
    FieldSettings settings;
    settings.campuri = field.name.toLower();
    settings.campVizibil = field.visible && !viaButton;
    settings.campParola = false;
    settings.numaiCitire = field.readOnly;
    settings.listaFixa = false;
    settings.tipCamp = defaultKind(field.type);
    settings.titluCamp = field.displayLabel;
    settings.itemsCamp = QStringLiteral(" ");
    settings.numeButon = viaButton ? QStringLiteral("Memo") : QStringLiteral("Edit");
    settings.butonVizibil = field.visible && viaButton;
    settings.lungimeButon = DefaultButtonWidth;
    settings.displayWidth = field.displayWidth;
    settings.dataType = field.type;
    const QSize size = editorSize(settings.tipCamp, field.displayWidth, settings.lungimeButon,
                                  maxFieldHor, maxFieldVer);
    settings.xCamp = size.width();
    settings.yCamp = size.height();
    return settings;
}

std::vector<FieldButtonEvent> buttonEvents(FieldDataType type)
{
    switch (type) {
    case FieldDataType::Memo:
    case FieldDataType::WideMemo:
        return {FieldButtonEvent::OnMemo};
    case FieldDataType::FmtMemo:
        return {FieldButtonEvent::OnRichText};
    case FieldDataType::Date:
        return {FieldButtonEvent::OnDate};
    case FieldDataType::Time:
        return {FieldButtonEvent::OnTime};
    case FieldDataType::DateTime:
        return {FieldButtonEvent::OnDate, FieldButtonEvent::OnTime};
    case FieldDataType::Blob:
    case FieldDataType::Graphic:
        return {FieldButtonEvent::OnGraphic};
    default:
        // Every field edited in an edit box or check box, the small and large integers and
        // variable bytes included, hands itself over for editing.
        return {FieldButtonEvent::OnEdit};
    }
}

QStringList splitItems(const QString& items)
{
    QStringList parts = items.split(QStringLiteral("@@"));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

QString joinItems(const QStringList& items)
{
    QString text;
    for (const QString& item : items)
        text += item + QStringLiteral("@@");
    return text;
}
