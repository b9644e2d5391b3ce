#include "recorder/fieldeditor/fieldeditorproperties.h"

#include <algorithm>

FieldEditorRefresh FieldEditorProperties::bind(const std::vector<FieldDescription>& fields)
{
    m_fields.clear();
    m_fields.reserve(fields.size());
    for (const FieldDescription& field : fields)
        m_fields.push_back(defaultSettings(field, m_maxFieldHor, m_maxFieldVer));
    m_bound = !fields.empty();
    if (!selected())
        m_field.clear();
    return shownAs(FieldEditorRefresh::Rebuild);
}

QStringList FieldEditorProperties::Campuri() const
{
    QStringList names;
    for (const FieldSettings& field : m_fields)
        names << field.campuri;
    return names;
}

void FieldEditorProperties::setField(const QString& name)
{
    m_field = name;
}

FieldSettings* FieldEditorProperties::selected()
{
    return const_cast<FieldSettings*>(std::as_const(*this).selected());
}

const FieldSettings* FieldEditorProperties::selected() const
{
    if (m_field.isEmpty())
        return nullptr;
    const QString name = m_field.toLower();
    const auto it = std::find_if(m_fields.begin(), m_fields.end(),
                                 [&](const FieldSettings& f) { return f.campuri == name; });
    return it == m_fields.end() ? nullptr : &*it;
}

// The neutral values of a name that is not a field: an edit box with its button, size 0.
QString FieldEditorProperties::Cf_TitleField() const
{
    const FieldSettings* f = selected();
    return f ? f->titluCamp : QString();
}

QString FieldEditorProperties::Cf_NameButton() const
{
    const FieldSettings* f = selected();
    return f ? f->numeButon : QStringLiteral("Edit");
}

bool FieldEditorProperties::Cf_PasswordField() const
{
    const FieldSettings* f = selected();
    return f && f->campParola;
}

bool FieldEditorProperties::Cf_ReadOnly() const
{
    const FieldSettings* f = selected();
    return f && f->numaiCitire;
}

bool FieldEditorProperties::Cf_FixList() const
{
    const FieldSettings* f = selected();
    return f && f->listaFixa;
}

TTypeEdit FieldEditorProperties::Cf_TypeEdit() const
{
    const FieldSettings* f = selected();
    return f ? f->tipCamp : TTypeEdit::ft_Edit;
}

bool FieldEditorProperties::Cf_VisibleButton() const
{
    const FieldSettings* f = selected();
    return f ? f->butonVizibil : true;
}

bool FieldEditorProperties::Cf_VisibleField() const
{
    const FieldSettings* f = selected();
    return f ? f->campVizibil : true;
}

int FieldEditorProperties::Cf_WidthButton() const
{
    const FieldSettings* f = selected();
    return f ? f->lungimeButon : DefaultButtonWidth;
}

int FieldEditorProperties::Cf_WidthField() const
{
    const FieldSettings* f = selected();
    return f ? f->xCamp : 0;
}

int FieldEditorProperties::Cf_HeightField() const
{
    const FieldSettings* f = selected();
    return f ? f->yCamp : 0;
}

QStringList FieldEditorProperties::Cf_Items() const
{
    const FieldSettings* f = selected();
    return f ? splitItems(f->itemsCamp) : QStringList();
}

FieldEditorRefresh FieldEditorProperties::shownAs(FieldEditorRefresh refresh) const
{
    return m_refresh ? refresh : FieldEditorRefresh::None;
}

template <typename T>
FieldEditorRefresh FieldEditorProperties::store(T FieldSettings::*member, const T& value,
                                                FieldEditorRefresh shown)
{
    FieldSettings* f = selected();
    if (!f || f->*member == value)
        return FieldEditorRefresh::None;
    f->*member = value;
    return shownAs(shown);
}

FieldEditorRefresh FieldEditorProperties::setCf_TitleField(const QString& value)
{
    return store(&FieldSettings::titluCamp, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_NameButton(const QString& value)
{
    return store(&FieldSettings::numeButon, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_PasswordField(bool value)
{
    return store(&FieldSettings::campParola, value, FieldEditorRefresh::ApplyToEditor);
}

FieldEditorRefresh FieldEditorProperties::setCf_ReadOnly(bool value)
{
    return store(&FieldSettings::numaiCitire, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_FixList(bool value)
{
    return store(&FieldSettings::listaFixa, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_TypeEdit(TTypeEdit value)
{
    FieldSettings* f = selected();
    if (!f)
        return FieldEditorRefresh::None;
    const QSize size =
        editorSize(value, f->displayWidth, f->lungimeButon, m_maxFieldHor, m_maxFieldVer);
    if (f->tipCamp == value && f->xCamp == size.width() && f->yCamp == size.height())
        return FieldEditorRefresh::None;
    f->tipCamp = value;
    f->xCamp = size.width();
    f->yCamp = size.height();
    return shownAs(FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_VisibleButton(bool value)
{
    return store(&FieldSettings::butonVizibil, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_VisibleField(bool value)
{
    return store(&FieldSettings::campVizibil, value, FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_WidthButton(int value)
{
    return store(&FieldSettings::lungimeButon, std::max(0, value), FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_WidthField(int value)
{
    return store(&FieldSettings::xCamp, std::max(0, value), FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_HeightField(int value)
{
    return store(&FieldSettings::yCamp, std::max(0, value), FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setCf_Items(const QStringList& value)
{
    return store(&FieldSettings::itemsCamp, joinItems(value), FieldEditorRefresh::ApplyToEditor);
}

FieldEditorRefresh FieldEditorProperties::setCf_Refresh(bool value)
{
    const bool switchedOn = value && !m_refresh;
    m_refresh = value;
    // Whatever was changed while it was off is shown by one rebuild.
    return switchedOn ? FieldEditorRefresh::Rebuild : FieldEditorRefresh::None;
}

FieldEditorRefresh FieldEditorProperties::setDesignMode(DesignMode value)
{
    if (m_designMode == value)
        return FieldEditorRefresh::None;
    m_designMode = value;
    return shownAs(FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setDesignStile(DesignStile value)
{
    if (m_designStile == value)
        return FieldEditorRefresh::None;
    m_designStile = value;
    return shownAs(FieldEditorRefresh::Rebuild);
}

FieldEditorRefresh FieldEditorProperties::setTitleAlign(TitleAlign value)
{
    if (m_titleAlign == value)
        return FieldEditorRefresh::None;
    m_titleAlign = value;
    return shownAs(FieldEditorRefresh::ApplyToAll);
}

FieldEditorRefresh FieldEditorProperties::setScrollBarField(ScrollBarField value)
{
    if (m_scrollBarField == value)
        return FieldEditorRefresh::None;
    m_scrollBarField = value;
    return shownAs(FieldEditorRefresh::ApplyToAll);
}

FieldEditorRefresh FieldEditorProperties::setPasswordChar(QChar value)
{
    if (m_passwordChar == value)
        return FieldEditorRefresh::None;
    m_passwordChar = value;
    return shownAs(FieldEditorRefresh::ApplyToAll);
}
