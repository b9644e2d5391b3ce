#pragma once

#include "recorder/fieldeditor/fieldeditorlayout.h"
#include "recorder/fieldeditor/fieldeditorproperties.h"
#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <QFont>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemModel;

// The record editor: a scrollable panel with a title, an editor and an optional button per
// field of one row of a model (column i is field i of the descriptions it is bound with). Its
// properties (FieldEditorProperties) decide the controls; every change goes through change(),
// which shows it as the properties answer: nothing while Cf_Refresh is off, one rebuild when it
// is switched on again. Edits go to the model with setData at once. A password field shows
// empty whatever the model holds, and what is typed into it is written as the field's value.
class TFieldEditor : public QScrollArea
{
    Q_OBJECT

public:
    explicit TFieldEditor(QWidget* parent = nullptr);
    ~TFieldEditor() override;

    // Binds the editor to `model` with the descriptions of its columns, replacing every
    // setting with the defaults; nullptr or no fields leave the panel empty. The binding is
    // dropped when the model is destroyed.
    void bind(QAbstractItemModel* model, const std::vector<FieldDescription>& fields);
    QAbstractItemModel* model() const { return m_model; }
    // The row whose values the editors show and edit; -1 for none (the editors are disabled).
    void setCurrentRow(int row);
    int currentRow() const { return m_row; }

    const FieldEditorProperties& properties() const { return m_props; }
    // Changes the properties with `edit` and shows what its answer asks for.
    void change(const std::function<FieldEditorRefresh(FieldEditorProperties&)>& edit);
    // RefreshField: rebuilds now, whatever Cf_Refresh says.
    void RefreshField();
    // DeleteField: removes every generated control.
    void DeleteField();

    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);

    // The generated controls of a field by their names (field + "titlu", "camp", "buton").
    QWidget* control(const QString& objectName) const;
    // Where the last rebuild put the controls.
    const std::vector<FieldPlacement>& placements() const { return m_placements; }
    // How many times the controls were built.
    int rebuildCount() const { return m_rebuilds; }

    // Puts the focus into the first editor shown.
    void focusFirstEditor();

Q_SIGNALS:
    void rebuilt();
    // A field's button was clicked; the field's type decides which.
    void OnEdit(const QString& fieldName);
    void OnDate(const QString& fieldName);
    void OnTime(const QString& fieldName);
    void OnMemo(const QString& fieldName);
    void OnRichText(const QString& fieldName);
    void OnGraphic(const QString& fieldName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Controls
    {
        int field = 0;
        // Guarded: in the manual design mode they live on the parent, which may delete them.
        QPointer<QLabel> title;
        QPointer<QWidget> editor;
        QPointer<QPushButton> button;
    };

    void apply(FieldEditorRefresh refresh);
    void rebuild();
    void place();
    QWidget* host();
    QSize panelSize() const;
    QWidget* createEditor(const FieldSettings& field, QWidget* parent);
    void configureEditor(const Controls& c);
    void applyTitleAlign();
    void connectEditor(const Controls& c);
    void raiseButtonEvents(int field);
    void loadValues();
    void loadValue(const Controls& c);
    void write(int field, const QVariant& value);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    Controls* controlsOfSelected();

    FieldEditorProperties m_props;
    QPointer<QAbstractItemModel> m_model;
    std::vector<QMetaObject::Connection> m_modelConnections;
    int m_row = -1;
    QWidget* m_panel = nullptr;
    std::vector<Controls> m_controls;
    std::vector<FieldPlacement> m_placements;
    QSize m_laidOutFor;
    QFont m_titleFont;
    int m_rebuilds = 0;
    bool m_loading = false; // values are going into the editors: not an edit
    bool m_writing = false; // an edit is going into the model: no reload
};
