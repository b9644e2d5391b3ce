#pragma once

#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// Where the record editor's generated controls live.
enum class DesignMode
{
    Automatic, // inside the editor panel
    Manual,    // on the panel's parent
};

// How the fields flow: one under the other in columns, or side by side in rows.
enum class DesignStile
{
    Vertical,
    Horizontal,
};

enum class TitleAlign
{
    Left,
    Right,
    Center,
};

enum class ScrollBarField
{
    None,
    Horizontal,
    Vertical,
    Both,
};

// What the editor widget has to do after a property changed.
enum class FieldEditorRefresh
{
    None,          // nothing shows the change (or nothing changed)
    ApplyToEditor, // update the selected field's existing editor (mask, list items)
    ApplyToAll,    // update the existing titles or editors (alignment, scroll bars, mask char)
    Rebuild,       // remove the generated controls and lay them out again
};

// The record editor's properties without its controls: the per-field settings built on
// binding, the selected field and its `Cf_` view, and the panel-wide options. Every setter
// answers what the widget must do to show the change; while `Cf_Refresh` is off nothing is
// shown, and switching it on asks for one rebuild.
class FieldEditorProperties
{
public:
    // Binding: replaces every setting with the defaults of `fields` (none: the panel is empty)
    // and forgets the selected field when it is not among them.
    FieldEditorRefresh bind(const std::vector<FieldDescription>& fields);
    bool isBound() const { return m_bound; }
    const std::vector<FieldSettings>& fields() const { return m_fields; }
    QStringList Campuri() const;

    QString field() const { return m_field; }
    void setField(const QString& name);

    QString Cf_TitleField() const;
    QString Cf_NameButton() const;
    bool Cf_PasswordField() const;
    bool Cf_ReadOnly() const;
    bool Cf_FixList() const;
    TTypeEdit Cf_TypeEdit() const;
    bool Cf_VisibleButton() const;
    bool Cf_VisibleField() const;
    int Cf_WidthButton() const;
    int Cf_WidthField() const;
    int Cf_HeightField() const;
    QStringList Cf_Items() const;

    FieldEditorRefresh setCf_TitleField(const QString& value);
    FieldEditorRefresh setCf_NameButton(const QString& value);
    FieldEditorRefresh setCf_PasswordField(bool value);
    FieldEditorRefresh setCf_ReadOnly(bool value);
    FieldEditorRefresh setCf_FixList(bool value);
    // Also gives the field the size of the new kind (with the field's button width).
    FieldEditorRefresh setCf_TypeEdit(TTypeEdit value);
    FieldEditorRefresh setCf_VisibleButton(bool value);
    FieldEditorRefresh setCf_VisibleField(bool value);
    FieldEditorRefresh setCf_WidthButton(int value);
    FieldEditorRefresh setCf_WidthField(int value);
    FieldEditorRefresh setCf_HeightField(int value);
    FieldEditorRefresh setCf_Items(const QStringList& value);

    bool Cf_Refresh() const { return m_refresh; }
    FieldEditorRefresh setCf_Refresh(bool value);

    DesignMode designMode() const { return m_designMode; }
    FieldEditorRefresh setDesignMode(DesignMode value);
    DesignStile designStile() const { return m_designStile; }
    FieldEditorRefresh setDesignStile(DesignStile value);
    TitleAlign titleAlign() const { return m_titleAlign; }
    FieldEditorRefresh setTitleAlign(TitleAlign value);
    ScrollBarField scrollBarField() const { return m_scrollBarField; }
    FieldEditorRefresh setScrollBarField(ScrollBarField value);
    QChar passwordChar() const { return m_passwordChar; }
    FieldEditorRefresh setPasswordChar(QChar value);

    // Bounds of the default sizes; they apply to the next binding or kind change.
    int maxFieldHor() const { return m_maxFieldHor; }
    void setMaxFieldHor(int value) { m_maxFieldHor = value; }
    int maxFieldVer() const { return m_maxFieldVer; }
    void setMaxFieldVer(int value) { m_maxFieldVer = value; }

private:
    FieldSettings* selected();
    const FieldSettings* selected() const;
    // Stores `value` into the selected field's member; answers `shown` when it changed.
    template <typename T>
    FieldEditorRefresh store(T FieldSettings::*member, const T& value, FieldEditorRefresh shown);
    FieldEditorRefresh shownAs(FieldEditorRefresh refresh) const;

    std::vector<FieldSettings> m_fields;
    bool m_bound = false;
    QString m_field;
    bool m_refresh = true;
    DesignMode m_designMode = DesignMode::Automatic;
    DesignStile m_designStile = DesignStile::Vertical;
    TitleAlign m_titleAlign = TitleAlign::Left;
    ScrollBarField m_scrollBarField = ScrollBarField::Both;
    QChar m_passwordChar = QLatin1Char('*');
    int m_maxFieldHor = DefaultMaxField;
    int m_maxFieldVer = DefaultMaxField;
};
