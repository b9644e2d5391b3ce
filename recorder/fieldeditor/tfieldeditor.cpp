#include "recorder/fieldeditor/tfieldeditor.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kMargin = 10;

Qt::Alignment alignmentOf(TitleAlign align)
{
    switch (align) {
    case TitleAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TitleAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TitleAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

Qt::ScrollBarPolicy horizontalPolicy(ScrollBarField bars)
{
    return bars == ScrollBarField::Horizontal || bars == ScrollBarField::Both
               ? Qt::ScrollBarAsNeeded
               : Qt::ScrollBarAlwaysOff;
}

Qt::ScrollBarPolicy verticalPolicy(ScrollBarField bars)
{
    return bars == ScrollBarField::Vertical || bars == ScrollBarField::Both
               ? Qt::ScrollBarAsNeeded
               : Qt::ScrollBarAlwaysOff;
}

bool isTextType(FieldDataType type)
{
    return type == FieldDataType::String || type == FieldDataType::WideString;
}

QList<QRadioButton*> radiosOf(QWidget* group)
{
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

} // namespace

TFieldEditor::TFieldEditor(QWidget* parent) : QScrollArea(parent)
{
    setAccessibleName(QStringLiteral("FieldEditor"));
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("FieldEditorPanel"));
    setWidget(m_panel);
    setWidgetResizable(false);
    m_titleFont = font();
}

TFieldEditor::~TFieldEditor()
{
    // Controls placed on the parent do not go with the panel.
    DeleteField();
}

void TFieldEditor::bind(QAbstractItemModel* model, const std::vector<FieldDescription>& fields)
{
    for (const auto& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    m_row = -1;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::dataChanged, this, &TFieldEditor::onDataChanged),
            connect(model, &QAbstractItemModel::modelReset, this, [this] { setCurrentRow(m_row); }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this] { setCurrentRow(m_row); }),
            connect(model, &QObject::destroyed, this, [this] { bind(nullptr, {}); }),
        };
    }
    // The controls of the old binding go in any case: they belong to fields that may be gone.
    const FieldEditorRefresh refresh =
        m_props.bind(model ? fields : std::vector<FieldDescription>());
    if (refresh == FieldEditorRefresh::None)
        DeleteField();
    apply(refresh);
    loadValues();
}

void TFieldEditor::setCurrentRow(int row)
{
    m_row = m_model && row >= 0 && row < m_model->rowCount() ? row : -1;
    loadValues();
}

void TFieldEditor::change(const std::function<FieldEditorRefresh(FieldEditorProperties&)>& edit)
{
    if (edit)
        apply(edit(m_props));
}

void TFieldEditor::RefreshField()
{
    rebuild();
}

void TFieldEditor::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    if (m_props.Cf_Refresh())
        rebuild();
}

void TFieldEditor::apply(FieldEditorRefresh refresh)
{
    switch (refresh) {
    case FieldEditorRefresh::None:
        return;
    case FieldEditorRefresh::ApplyToEditor:
        if (Controls* c = controlsOfSelected())
            configureEditor(*c);
        return;
    case FieldEditorRefresh::ApplyToAll:
        applyTitleAlign();
        for (const Controls& c : m_controls)
            configureEditor(c);
        return;
    case FieldEditorRefresh::Rebuild:
        rebuild();
        return;
    }
}

TFieldEditor::Controls* TFieldEditor::controlsOfSelected()
{
    const int field = static_cast<int>(m_props.Campuri().indexOf(m_props.field().toLower()));
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [&](const Controls& c) { return c.field == field; });
    return it == m_controls.end() ? nullptr : &*it;
}

QWidget* TFieldEditor::host()
{
    if (m_props.designMode() == DesignMode::Manual && parentWidget())
        return parentWidget();
    return m_panel;
}

QSize TFieldEditor::panelSize() const
{
    if (m_props.designMode() == DesignMode::Manual && parentWidget())
        return parentWidget()->size();
    return contentsRect().size();
}

void TFieldEditor::DeleteField()
{
    for (const Controls& c : m_controls) {
        delete c.title;
        delete c.editor;
        delete c.button;
    }
    m_controls.clear();
    m_placements.clear();
    m_panel->resize(0, 0);
}

void TFieldEditor::rebuild()
{
    DeleteField();
    ++m_rebuilds;
    const QFontMetrics metrics(m_titleFont);
    m_laidOutFor = panelSize();
    m_placements =
        layoutFields(m_props.fields(), m_props.designStile(), m_laidOutFor,
                     [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    QWidget* parent = host();
    for (const FieldPlacement& p : m_placements) {
        const FieldSettings& field = m_props.fields()[static_cast<size_t>(p.fieldIndex)];
        Controls c;
        c.field = p.fieldIndex;
        c.title = new QLabel(field.titluCamp, parent);
        c.title->setObjectName(p.titleName);
        c.title->setFont(m_titleFont);
        c.title->setAccessibleName(field.titluCamp);
        if (p.editor) {
            c.editor = createEditor(field, parent);
            c.editor->setObjectName(p.editorName);
            c.editor->setToolTip(field.titluCamp);
            c.editor->setAccessibleName(field.titluCamp);
            c.title->setBuddy(c.editor);
        }
        if (p.button) {
            c.button = new QPushButton(field.numeButon, parent);
            c.button->setObjectName(p.buttonName);
            c.button->setCursor(Qt::PointingHandCursor);
            c.button->setToolTip(field.titluCamp);
            c.button->setAccessibleName(field.numeButon + u' ' + field.titluCamp);
            const int index = p.fieldIndex;
            connect(c.button, &QPushButton::clicked, this,
                    [this, index] { raiseButtonEvents(index); });
        }
        m_controls.push_back(c);
        configureEditor(c);
        connectEditor(c);
        for (QWidget* w : {static_cast<QWidget*>(c.title.data()), c.editor.data(),
                           static_cast<QWidget*>(c.button.data())}) {
            if (w)
                w->show();
        }
    }
    applyTitleAlign();
    place();
    Q_EMIT rebuilt();
}

void TFieldEditor::place()
{
    if (m_placements.empty())
        return;
    m_laidOutFor = panelSize();
    const QFontMetrics metrics(m_titleFont);
    m_placements =
        layoutFields(m_props.fields(), m_props.designStile(), m_laidOutFor,
                     [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    QRect bounds;
    for (size_t i = 0; i < m_placements.size() && i < m_controls.size(); ++i) {
        const FieldPlacement& p = m_placements[i];
        const Controls& c = m_controls[i];
        if (c.title)
            c.title->setGeometry(p.title);
        bounds |= p.title;
        if (c.editor && p.editor) {
            c.editor->setGeometry(*p.editor);
            bounds |= *p.editor;
        }
        if (c.button && p.button) {
            c.button->setGeometry(*p.button);
            bounds |= *p.button;
        }
    }
    if (host() == m_panel)
        m_panel->resize(bounds.right() + 1 + kMargin, bounds.bottom() + 1 + kMargin);
}

void TFieldEditor::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The controls keep their state (focus, text being typed); they only move.
    if (m_props.Cf_Refresh() && !m_controls.empty() && panelSize() != m_laidOutFor)
        place();
}

QWidget* TFieldEditor::createEditor(const FieldSettings& field, QWidget* parent)
{
    switch (field.tipCamp) {
    case TTypeEdit::ft_Edit:
        return new QLineEdit(parent);
    case TTypeEdit::ft_ComboBox:
        return new QComboBox(parent);
    case TTypeEdit::ft_ListBox:
        return new QListWidget(parent);
    case TTypeEdit::ft_RadioGroup: {
        auto* group = new QGroupBox(parent);
        new QVBoxLayout(group);
        return group;
    }
    case TTypeEdit::ft_Graphic: {
        auto* picture = new QLabel(parent);
        picture->setScaledContents(true);
        return picture;
    }
    case TTypeEdit::ft_Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(false);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        return memo;
    }
    case TTypeEdit::ft_RichText: {
        auto* rich = new QTextEdit(parent);
        rich->setTabChangesFocus(false);
        rich->setLineWrapMode(QTextEdit::NoWrap);
        return rich;
    }
    case TTypeEdit::ft_Boolean:
        return new QCheckBox(field.titluCamp, parent);
    case TTypeEdit::ft_Text:
        return new QLabel(parent);
    }
    return new QLineEdit(parent);
}

void TFieldEditor::configureEditor(const Controls& c)
{
    if (!c.editor)
        return;
    const FieldSettings& field = m_props.fields()[static_cast<size_t>(c.field)];
    const QStringList items = splitItems(field.itemsCamp);
    m_loading = true;
    if (auto* edit = qobject_cast<QLineEdit*>(c.editor)) {
        edit->setEchoMode(field.campParola ? QLineEdit::Password : QLineEdit::Normal);
        edit->setStyleSheet(field.campParola
                                ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                      .arg(m_props.passwordChar().unicode())
                                : QString());
        edit->setReadOnly(field.numaiCitire);
        // A text field takes no more characters than its column holds; a password is hashed,
        // so its length is not the column's.
        edit->setMaxLength(!field.campParola && isTextType(field.dataType) && field.displayWidth > 0
                               ? field.displayWidth
                               : 32767);
    } else if (auto* combo = qobject_cast<QComboBox*>(c.editor)) {
        combo->clear();
        combo->setEditable(!field.listaFixa);
        combo->addItems(items);
        if (combo->lineEdit()) {
            combo->lineEdit()->setReadOnly(field.numaiCitire);
            combo->lineEdit()->setAccessibleName(field.titluCamp);
        }
    } else if (auto* list = qobject_cast<QListWidget*>(c.editor)) {
        list->clear();
        list->addItems(items);
    } else if (auto* group = qobject_cast<QGroupBox*>(c.editor)) {
        qDeleteAll(radiosOf(group));
        for (const QString& item : items) {
            auto* radio = new QRadioButton(item, group);
            radio->setAccessibleName(item);
            group->layout()->addWidget(radio);
            connect(radio, &QRadioButton::toggled, this, [this, index = c.field, item](bool on) {
                if (on && !m_loading)
                    write(index, item);
            });
        }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c.editor)) {
        memo->setReadOnly(field.numaiCitire);
        memo->setHorizontalScrollBarPolicy(horizontalPolicy(m_props.scrollBarField()));
        memo->setVerticalScrollBarPolicy(verticalPolicy(m_props.scrollBarField()));
    } else if (auto* rich = qobject_cast<QTextEdit*>(c.editor)) {
        rich->setReadOnly(field.numaiCitire);
        rich->setHorizontalScrollBarPolicy(horizontalPolicy(m_props.scrollBarField()));
        rich->setVerticalScrollBarPolicy(verticalPolicy(m_props.scrollBarField()));
    }
    m_loading = false;
    loadValue(c);
}

void TFieldEditor::connectEditor(const Controls& c)
{
    const int index = c.field;
    if (auto* edit = qobject_cast<QLineEdit*>(c.editor)) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, index](const QString& text) { write(index, text); });
    } else if (auto* combo = qobject_cast<QComboBox*>(c.editor)) {
        connect(combo, &QComboBox::textActivated, this,
                [this, index](const QString& text) { write(index, text); });
        // An editable box writes what is typed; its line edit lives as long as it stays
        // editable, and a change of that rebuilds the controls.
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this, index](const QString& text) { write(index, text); });
    } else if (auto* list = qobject_cast<QListWidget*>(c.editor)) {
        connect(list, &QListWidget::currentTextChanged, this, [this, index](const QString& text) {
            if (!m_loading)
                write(index, text);
        });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c.editor)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, index, memo] {
            if (!m_loading)
                write(index, memo->toPlainText());
        });
    } else if (auto* rich = qobject_cast<QTextEdit*>(c.editor)) {
        connect(rich, &QTextEdit::textChanged, this, [this, index, rich] {
            if (!m_loading)
                write(index, rich->toHtml());
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(c.editor)) {
        connect(check, &QCheckBox::clicked, this,
                [this, index](bool checked) { write(index, checked); });
    }
}

void TFieldEditor::applyTitleAlign()
{
    const Qt::Alignment alignment = alignmentOf(m_props.titleAlign());
    for (const Controls& c : m_controls) {
        if (c.title)
            c.title->setAlignment(alignment);
    }
}

void TFieldEditor::raiseButtonEvents(int field)
{
    if (field < 0 || field >= static_cast<int>(m_props.fields().size()))
        return;
    const FieldSettings& settings = m_props.fields()[static_cast<size_t>(field)];
    const QString name = settings.campuri;
    for (const FieldButtonEvent event : buttonEvents(settings.dataType)) {
        switch (event) {
        case FieldButtonEvent::OnEdit:
            Q_EMIT OnEdit(name);
            break;
        case FieldButtonEvent::OnDate:
            Q_EMIT OnDate(name);
            break;
        case FieldButtonEvent::OnTime:
            Q_EMIT OnTime(name);
            break;
        case FieldButtonEvent::OnMemo:
            Q_EMIT OnMemo(name);
            break;
        case FieldButtonEvent::OnRichText:
            Q_EMIT OnRichText(name);
            break;
        case FieldButtonEvent::OnGraphic:
            Q_EMIT OnGraphic(name);
            break;
        }
    }
}

void TFieldEditor::loadValues()
{
    for (const Controls& c : m_controls)
        loadValue(c);
}

void TFieldEditor::loadValue(const Controls& c)
{
    if (!c.editor)
        return;
    const FieldSettings& field = m_props.fields()[static_cast<size_t>(c.field)];
    const bool hasRow =
        m_model && m_row >= 0 && m_row < m_model->rowCount() && c.field < m_model->columnCount();
    const QVariant value =
        hasRow ? m_model->data(m_model->index(m_row, c.field), Qt::EditRole) : QVariant();
    // A password is never shown: the box is empty, ready for a new one.
    const QString text = field.campParola ? QString() : value.toString();
    m_loading = true;
    c.editor->setEnabled(hasRow);
    if (auto* edit = qobject_cast<QLineEdit*>(c.editor)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(c.editor)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        combo->setEnabled(hasRow && !field.numaiCitire);
    } else if (auto* list = qobject_cast<QListWidget*>(c.editor)) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        list->setCurrentItem(found.isEmpty() ? nullptr : found.first());
        list->setEnabled(hasRow && !field.numaiCitire);
    } else if (auto* group = qobject_cast<QGroupBox*>(c.editor)) {
        for (QRadioButton* radio : radiosOf(group)) {
            radio->setAutoExclusive(false);
            radio->setChecked(radio->text() == text);
            radio->setAutoExclusive(true);
        }
        group->setEnabled(hasRow && !field.numaiCitire);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c.editor)) {
        memo->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(c.editor)) {
        rich->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(c.editor)) {
        check->setChecked(value.toBool());
        check->setEnabled(hasRow && !field.numaiCitire);
    } else if (auto* label = qobject_cast<QLabel*>(c.editor)) {
        if (field.tipCamp == TTypeEdit::ft_Graphic) {
            QPixmap picture;
            if (!value.toByteArray().isEmpty() && !picture.loadFromData(value.toByteArray()))
                qWarning("record editor: field %s holds no picture it can show",
                         qPrintable(field.campuri));
            label->setPixmap(picture);
        } else {
            label->setText(text);
        }
    }
    m_loading = false;
}

void TFieldEditor::write(int field, const QVariant& value)
{
    if (m_loading || !m_model || m_row < 0 || m_row >= m_model->rowCount())
        return;
    m_writing = true;
    const bool written = m_model->setData(m_model->index(m_row, field), value, Qt::EditRole);
    m_writing = false;
    if (!written) {
        // The model refused the value: the editor shows what the row holds.
        const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                     [&](const Controls& c) { return c.field == field; });
        if (it != m_controls.end())
            loadValue(*it);
    }
}

void TFieldEditor::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_writing || m_row < topLeft.row() || m_row > bottomRight.row())
        return;
    for (const Controls& c : m_controls) {
        if (c.field >= topLeft.column() && c.field <= bottomRight.column())
            loadValue(c);
    }
}

QWidget* TFieldEditor::control(const QString& objectName) const
{
    for (const Controls& c : m_controls) {
        for (QWidget* w : {static_cast<QWidget*>(c.title.data()), c.editor.data(),
                           static_cast<QWidget*>(c.button.data())}) {
            if (w && w->objectName() == objectName)
                return w;
        }
    }
    return nullptr;
}

void TFieldEditor::focusFirstEditor()
{
    for (const Controls& c : m_controls) {
        if (c.editor && c.editor->isEnabled()) {
            c.editor->setFocus(Qt::OtherFocusReason);
            ensureWidgetVisible(c.editor);
            return;
        }
    }
}
