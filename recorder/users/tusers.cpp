#include "recorder/users/tusers.h"

#include "recorder/base/captions.h"
#include "recorder/fieldeditor/tfieldeditor.h"
#include "recorder/users/usersgridlook.h"
#include "shared/translationstore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QColor colourOf(quint32 bbggrr)
{
    return QColor(int(bbggrr & 0xFFu), int((bbggrr >> 8) & 0xFFu), int((bbggrr >> 16) & 0xFFu));
}

// Draws the cells as the users list wants them: the selected row light yellow in bold navy,
// the others in alternating colours.
class UsersGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // "Right alignment": the values of c0 ... c5 right-justified.
    bool rightAligned = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const UsersGridLook look =
            usersGridLook(index.row(), option.state.testFlag(QStyle::State_Selected));
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = colourOf(look.background);
        opt.displayAlignment = (rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        opt.palette.setColor(QPalette::Text, colourOf(look.text));
        opt.font.setBold(look.bold);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
};

QToolButton* navigatorButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TUsers::TUsers(Database& mainDatabase, RecordIdGenerator& ids, bool rightAlignment, QWidget* parent)
    : QDialog(parent), m_table(mainDatabase, ids), m_rightAlignment(rightAlignment)
{
    setWindowTitle(QStringLiteral("Utilizatori"));
    setAccessibleName(windowTitle());

    DBGrid1 = new QTableView(this);
    DBGrid1->setAccessibleName(QStringLiteral("Lista utilizatorilor"));
    DBGrid1->setModel(&m_table);
    auto* delegate = new UsersGridDelegate(DBGrid1);
    delegate->rightAligned = m_rightAlignment;
    DBGrid1->setItemDelegate(delegate);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    for (const int hidden : {UsersTable::C1, UsersTable::C5, UsersTable::CNP})
        DBGrid1->setColumnHidden(hidden, true);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setAccessibleName(QStringLiteral("Coloane"));

    auto* navigator = new QWidget(this);
    navigator->setAccessibleName(QStringLiteral("Navigator"));
    NavFirst = navigatorButton(QStringLiteral("|<"), QStringLiteral("Primul"), navigator);
    NavPrior = navigatorButton(QStringLiteral("<"), QStringLiteral("Precedentul"), navigator);
    NavNext = navigatorButton(QStringLiteral(">"), QStringLiteral("Următorul"), navigator);
    NavLast = navigatorButton(QStringLiteral(">|"), QStringLiteral("Ultimul"), navigator);
    NavInsert = navigatorButton(QStringLiteral("+"), QStringLiteral("Adaugă"), navigator);
    NavDelete = navigatorButton(QStringLiteral("-"), QStringLiteral("Şterge"), navigator);
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    for (QToolButton* b : {NavFirst, NavPrior, NavNext, NavLast, NavInsert, NavDelete})
        navLayout->addWidget(b);
    navLayout->addStretch(1);

    FieldEditor1 = new TFieldEditor(this);
    FieldEditor1->setAccessibleName(QStringLiteral("Date utilizator"));
    FieldEditor1->setMinimumSize(240, 300);

    AdvGlowButton1 = new QPushButton(QStringLiteral("Setează"), this);
    AdvGlowButton2 = new QPushButton(QStringLiteral("Renunţă"), this);
    for (QPushButton* b : {AdvGlowButton1, AdvGlowButton2}) {
        b->setAccessibleName(b->text());
        // Enter in an editor types into it; it does not store and close the window.
        b->setAutoDefault(false);
    }

    auto* list = new QVBoxLayout;
    list->addWidget(navigator);
    list->addWidget(DBGrid1, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 3);
    body->addWidget(FieldEditor1, 2);
    Message = new QLabel(this);
    Message->setAccessibleName(QStringLiteral("Mesaj"));
    Message->setWordWrap(true);
    Message->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    Message->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Message, 1);
    buttons->addWidget(AdvGlowButton1);
    buttons->addWidget(AdvGlowButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(current.row()); });
    connect(NavFirst, &QToolButton::clicked, this, [this] { moveTo(0); });
    connect(NavPrior, &QToolButton::clicked, this,
            [this] { moveTo(std::max(0, currentRow() - 1)); });
    connect(NavNext, &QToolButton::clicked, this,
            [this] { moveTo(std::min(m_table.rowCount() - 1, currentRow() + 1)); });
    connect(NavLast, &QToolButton::clicked, this, [this] { moveTo(m_table.rowCount() - 1); });
    connect(NavInsert, &QToolButton::clicked, this, &TUsers::insertRow);
    connect(NavDelete, &QToolButton::clicked, this, &TUsers::deleteRow);
    connect(AdvGlowButton1, &QPushButton::clicked, this, [this] {
        // An incomplete row keeps the window open, to be completed or dropped by "Renunţă".
        if (postOrSayWhy() || !m_table.refusedIncomplete())
            accept();
    });
    connect(AdvGlowButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_table, &QAbstractItemModel::rowsInserted, this, &TUsers::setButtonsEnabled);
    connect(&m_table, &QAbstractItemModel::rowsRemoved, this, &TUsers::setButtonsEnabled);
    connect(&m_table, &QAbstractItemModel::modelReset, this, &TUsers::setButtonsEnabled);
    setButtonsEnabled();
}

void TUsers::applyTexts(const TranslationStore& tr)
{
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0055"));
    setAccessibleCaption(this, windowTitle());
    setCaption(AdvGlowButton1, text("ID0128"));
    setCaption(AdvGlowButton2, text("ID0042"));
    m_incompleteText = text("ID0909");
    const std::pair<QToolButton*, const char*> navigator[] = {
        {NavFirst, "ID0179"}, {NavPrior, "ID0180"},  {NavNext, "ID0181"},
        {NavLast, "ID0182"},  {NavInsert, "ID0183"}, {NavDelete, "ID0184"},
    };
    for (const auto& [button, id] : navigator) {
        button->setToolTip(text(id));
        setAccessibleCaption(button, button->toolTip());
    }
    QStringList titles = {text("ID0120"), text("ID0121"), text("ID0125"),
                          text("ID0126"), text("ID0031"), text("ID0127")};
    // The record id keeps its design label.
    while (titles.size() < UsersTable::ColumnCount)
        titles << m_table.headerData(int(titles.size()), Qt::Horizontal).toString();
    m_table.setColumnTitles(titles);
    m_rightAlignment = tr.state().rightAlignment;
    static_cast<UsersGridDelegate*>(DBGrid1->itemDelegate())->rightAligned = m_rightAlignment;
    if (m_table.isOpen())
        openTable();
}

int TUsers::execMaximised()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

int TUsers::currentRow() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TUsers::showEvent(QShowEvent* event)
{
    // A window manager restoring the window sends a spontaneous show: a pending edit stays.
    if (!event->spontaneous())
        openTable();
    QDialog::showEvent(event);
}

void TUsers::openTable()
{
    m_table.open();
    DBGrid1->horizontalHeader()->setDefaultAlignment(
        (m_rightAlignment ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    configureEditor();
    moveTo(0);
}

void TUsers::configureEditor()
{
    // Everything is set with the refresh off, then shown by one rebuild.
    FieldEditor1->change([](FieldEditorProperties& p) { return p.setCf_Refresh(false); });
    FieldEditor1->bind(&m_table, UsersTable::fieldDescriptions(m_table.columnTitles()));
    FieldEditor1->change([](FieldEditorProperties& p) {
        p.setField(QStringLiteral("c1"));
        p.setCf_PasswordField(true);
        p.setCf_VisibleField(true);
        p.setField(QStringLiteral("c2"));
        p.setCf_TypeEdit(TTypeEdit::ft_ComboBox);
        p.setCf_FixList(true);
        p.setCf_Items(UsersTable::rightsTexts());
        return p.setCf_Refresh(true);
    });
}

void TUsers::moveTo(int row)
{
    if (row < 0 || row >= m_table.rowCount()) {
        DBGrid1->setCurrentIndex(QModelIndex());
        currentRowChanged(-1);
        return;
    }
    DBGrid1->setCurrentIndex(m_table.index(row, UsersTable::C0));
    DBGrid1->scrollTo(DBGrid1->currentIndex());
}

void TUsers::currentRowChanged(int row)
{
    // Leaving a row stores its pending change, as moving in the list always has.
    const int pending = m_table.pendingRow();
    if (pending >= 0 && pending != row) {
        if (!postOrSayWhy()) {
            if (m_table.refusedIncomplete()) {
                // The list goes back to the row to complete.
                moveTo(pending);
                return;
            }
            // A new row that could not be written is dropped; it was the last one.
            row = std::min(row, m_table.rowCount() - 1);
        }
        // An untouched new row was dropped: it was the last one.
        row = std::min(row, m_table.rowCount() - 1);
    }
    FieldEditor1->setCurrentRow(row);
    setButtonsEnabled();
}

void TUsers::insertRow()
{
    if (!m_table.insert())
        return;
    moveTo(m_table.rowCount() - 1);
    FieldEditor1->setCurrentRow(m_table.pendingRow());
    FieldEditor1->focusFirstEditor();
}

void TUsers::deleteRow()
{
    const int row = currentRow();
    if (row < 0 || !m_table.remove(row))
        return;
    moveTo(std::min(row, m_table.rowCount() - 1));
}

bool TUsers::postOrSayWhy()
{
    const bool posted = m_table.post();
    const QString why = m_table.refusedIncomplete() ? m_incompleteText : QString();
    Message->setText(why);
    Message->setAccessibleName(why.isEmpty() ? QStringLiteral("Mesaj") : why);
    Message->setVisible(!why.isEmpty());
    return posted;
}

void TUsers::setButtonsEnabled()
{
    const int rows = m_table.rowCount();
    const int row = currentRow();
    NavFirst->setEnabled(rows > 0 && row != 0);
    NavPrior->setEnabled(row > 0);
    NavNext->setEnabled(row >= 0 && row < rows - 1);
    NavLast->setEnabled(rows > 0 && row != rows - 1);
    NavInsert->setEnabled(m_table.isOpen());
    NavDelete->setEnabled(row >= 0);
}

void TUsers::done(int result)
{
    if (result != Accepted)
        m_table.cancel();
    m_table.close();
    Message->clear();
    Message->hide();
    QDialog::done(result);
}
