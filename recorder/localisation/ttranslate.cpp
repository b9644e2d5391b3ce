#include "recorder/localisation/ttranslate.h"

#include "recorder/base/captions.h"
#include "recorder/dialogs/dialogbuttonstyle.h"
#include "recorder/localisation/clipboardrows.h"
#include "shared/database.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString designLabel(int n)
{
    return QString::number(n) + QStringLiteral(". :");
}

} // namespace

TTranslate::TTranslate(Database& mainDatabase, SettingsStore& settings,
                       const TranslationStore& translations, SaveLanguage save, QWidget* parent)
    : QDialog(parent), m_db(mainDatabase), m_translations(translations), m_save(std::move(save))
{
    setWindowTitle(QStringLiteral("Personalizare limbă"));
    setAccessibleName(windowTitle());
    setFixedSize(694, 540);
    setAutoFillBackground(true);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    setPalette(sky);

    DBGrid1 = new QTableWidget(0, 1, this);
    DBGrid1->setAccessibleName(QStringLiteral("ID"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("ID")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setFixedWidth(140);

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setAccessibleName(QStringLiteral("Texte"));
    DBMemo1->setFont(QFont(QStringLiteral("Tahoma")));
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A TAB separates the languages of an exported row: Tab moves the focus instead.
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setContextMenuPolicy(Qt::ActionsContextMenu);

    Action1 = new QAction(QStringLiteral("Importa"), this);
    Action2 = new QAction(QStringLiteral("Exporta"), this);
    Action3 = new QAction(QStringLiteral("Adauga"), this);
    for (QAction* a : {Action1, Action2, Action3})
        DBMemo1->addAction(a);
    connect(Action1, &QAction::triggered, this, &TTranslate::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TTranslate::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TTranslate::Action3Execute);

    // One label per memo line, right-aligned beside it, a line's height apart.
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    labels->setContentsMargins(0, DBMemo1->frameWidth() + 4, 0, 0);
    const int lineHeight = QFontMetrics(DBMemo1->font()).lineSpacing();
    for (int n = 1; n <= kLabels; ++n) {
        QLabel* label = new QLabel(designLabel(n), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedHeight(lineHeight);
        LB[size_t(n - 1)] = label;
        labels->addWidget(label);
    }
    labels->addStretch(1);

    Label1 = new QLabel(QStringLiteral("Selectie limbă"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    Label1->setBuddy(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Aliniere text la dreapta"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Fortează scrierea de la dreapta la stănga"), this);
    AdvSmoothButton1 = new QPushButton(QStringLiteral("Salvează"), this);
    AdvSmoothButton2 = new QPushButton(QStringLiteral("Renunţă"), this);
    for (QPushButton* b : {AdvSmoothButton1, AdvSmoothButton2}) {
        setDialogButtonStyle(b);
        b->setFocusPolicy(Qt::ClickFocus); // outside the tab order
    }
    for (QLabel* l : {Label1})
        l->setAccessibleName(l->text());
    ComboBox1->setAccessibleName(Label1->text());
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             CheckBox1, CheckBox2, AdvSmoothButton1, AdvSmoothButton2})
        b->setAccessibleName(b->text());

    auto* texts = new QHBoxLayout;
    texts->addLayout(labels);
    texts->addWidget(DBMemo1, 1);
    texts->addWidget(DBGrid1);
    auto* options = new QGridLayout;
    options->addWidget(Label1, 0, 0);
    options->addWidget(ComboBox1, 0, 1);
    options->addWidget(CheckBox1, 1, 0, 1, 2);
    options->addWidget(CheckBox2, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AdvSmoothButton1);
    buttons->addWidget(AdvSmoothButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);

    connect(DBGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showRow(row); });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingMemo)
            m_memoEdited = true;
    });
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &TTranslate::AdvSmoothButton1Click);
    connect(AdvSmoothButton2, &QPushButton::clicked, this, &QDialog::reject);
    disableDefaultButtons(this);

    // The two check boxes are read once, here.
    if (settings.Param_Exists(QStringLiteral("Right alignment")))
        CheckBox1->setChecked(settings.GetParam_Boolean(QStringLiteral("Right alignment"), false));
    if (settings.Param_Exists(QStringLiteral("Force right to left")))
        CheckBox2->setChecked(
            settings.GetParam_Boolean(QStringLiteral("Force right to left"), false));
}

void TTranslate::applyTexts(const TranslationStore& tr)
{
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0054"));
    setAccessibleCaption(this, windowTitle());
    setCaption(Label1, text("ID0122"));
    setAccessibleCaption(ComboBox1, Label1->text());
    setCaption(CheckBox1, text("ID0123"));
    setCaption(CheckBox2, text("ID0124"));
    setCaption(AdvSmoothButton1, text("ID0128"));
    setCaption(AdvSmoothButton2, text("ID0042"));
}

void TTranslate::applyActionTexts(const TranslationStore& tr)
{
    setCaption(Action1, tr.GetTranslation(QStringLiteral("ID0078")));
    setCaption(Action2, tr.GetTranslation(QStringLiteral("ID0079")));
    setCaption(Action3, tr.GetTranslation(QStringLiteral("ID0080")));
}

QStringList TTranslate::ids() const
{
    QStringList out;
    for (const Row& row : m_rows)
        out << row.id;
    return out;
}

bool TTranslate::selectId(const QString& id)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id) {
            DBGrid1->setCurrentCell(int(i), 0);
            return true;
        }
    }
    return false;
}

void TTranslate::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        guarded("showing the language editor", [this] { openTable(); });
    QDialog::showEvent(event);
}

void TTranslate::openTable()
{
    m_memoRow = -1;
    m_memoEdited = false;
    m_rows.clear();
    DBGrid1->blockSignals(true);
    DBGrid1->setRowCount(0);
    if (m_db.isOpen() && m_db.tableExists(TranslateTable::kName)) {
        for (const QVariantList& r :
             m_db.select(QStringLiteral("SELECT rowid, C0 FROM \"Translate\" ORDER BY rowid")))
            m_rows.push_back({r.value(0).toLongLong(), r.value(1).toString()});
    }
    DBGrid1->setRowCount(int(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        DBGrid1->setItem(int(i), 0, new QTableWidgetItem(m_rows[i].id));
    DBGrid1->blockSignals(false);
    fillLanguages();
    refreshLabels();
    if (!m_rows.empty())
        DBGrid1->setCurrentCell(0, 0);
    showRow(m_rows.empty() ? -1 : 0);
}

void TTranslate::fillLanguages()
{
    ComboBox1->clear();
    const auto names = m_db.select(
        QStringLiteral("SELECT C1 FROM \"Translate\" WHERE C0 = ? ORDER BY rowid LIMIT 1"),
        {TranslateTable::kLanguageNamesId});
    if (!names.empty())
        ComboBox1->addItems(splitTextLines(names.front().value(0).toString()));
    const int language = m_translations.state().language;
    ComboBox1->setCurrentIndex(language < ComboBox1->count() ? language : -1);
}

void TTranslate::refreshLabels()
{
    for (int n = 1; n <= kLabels; ++n)
        LB[size_t(n - 1)]->setText(designLabel(n));
    if (m_rows.empty())
        return;
    const auto first = m_db.select(QStringLiteral("SELECT C1 FROM \"Translate\" WHERE rowid = ?"),
                                   {m_rows.front().rowId});
    if (first.empty())
        return;
    const QStringList names = splitTextLines(first.front().value(0).toString());
    for (int n = 1; n <= kLabels && n <= names.size(); ++n)
        LB[size_t(n - 1)]->setText(names.at(n - 1) + QStringLiteral(" :"));
}

void TTranslate::showRow(int row)
{
    guarded("language editor: leaving a row", [this] { postMemo(); });
    m_loadingMemo = true;
    DBMemo1->clear();
    m_memoRow = row >= 0 && row < int(m_rows.size()) ? row : -1;
    if (m_memoRow >= 0) {
        guarded("language editor: reading a row", [this] {
            const auto text =
                m_db.select(QStringLiteral("SELECT C1 FROM \"Translate\" WHERE rowid = ?"),
                            {m_rows[size_t(m_memoRow)].rowId});
            if (!text.empty())
                DBMemo1->setPlainText(splitTextLines(text.front().value(0).toString()).join(u'\n'));
        });
    }
    m_loadingMemo = false;
    m_memoEdited = false;
}

void TTranslate::postMemo()
{
    if (!m_memoEdited || m_memoRow < 0 || m_memoRow >= int(m_rows.size()))
        return;
    m_memoEdited = false;
    // The memo's lines are stored with CR LF, each line ended.
    // A TAB (pasted) would shift the row's languages at the next export: it is stored as a
    // space.
    QString text;
    for (const QString& line : splitTextLines(DBMemo1->toPlainText()))
        text += QString(line).replace(u'\t', u' ') + QStringLiteral("\r\n");
    m_db.exec(QStringLiteral("UPDATE \"Translate\" SET C1 = ? WHERE rowid = ?"),
              {text, m_rows[size_t(m_memoRow)].rowId});
    recordEdit(QStringLiteral("ID0914"), {m_rows[size_t(m_memoRow)].id});
}

void TTranslate::recordEdit(const QString& textId, const QStringList& values) const
{
    if (!m_recordEdit)
        return;
    // In the interface language; a table without the text still names what happened.
    const QString what = m_translations.GetTranslation(textId, values);
    m_recordEdit(what.isEmpty() ? (QStringList{textId} + values).join(u' ') : what);
}

void TTranslate::AdvSmoothButton1Click()
{
    const bool saved = guarded("language editor: saving", [this] {
        postMemo();
        // With no language chosen (a table without "ID0000") the current one stays.
        LanguageState state{ComboBox1->currentIndex(), CheckBox1->isChecked(),
                            CheckBox2->isChecked()};
        if (state.language < 0)
            state.language = m_translations.state().language;
        if (m_save)
            m_save(state);
    });
    if (saved)
        accept();
}

void TTranslate::done(int result)
{
    if (result != Accepted)
        m_memoEdited = false;
    m_memoRow = -1;
    QDialog::done(result);
}

void TTranslate::Action2Execute()
{
    guarded("language editor: export", [this] {
        postMemo();
        QApplication::clipboard()->setText(ClipboardRows::exportTable(m_db));
        if (!m_rows.empty())
            DBGrid1->setCurrentCell(int(m_rows.size()) - 1, 0);
    });
}

void TTranslate::Action1Execute()
{
    // Refused content changes nothing: the row shown and its unsaved edit stay as they are.
    const QString text = QApplication::clipboard()->text();
    if (!ClipboardRows::accepted(text))
        return;
    guarded("language editor: import", [this, &text] {
        postMemo();
        m_memoRow = -1;
        // One transaction: a failure leaves the table as it was.
        if (const std::optional<int> rows = ClipboardRows::importTable(m_db, text))
            recordEdit(QStringLiteral("ID0915"), {QString::number(*rows)});
    });
    guarded("language editor: reading the table", [this] { openTable(); });
}

void TTranslate::Action3Execute()
{
    const QString text = QApplication::clipboard()->text();
    if (!ClipboardRows::accepted(text))
        return;
    guarded("language editor: add", [this, &text] {
        postMemo();
        if (const std::optional<int> rows = ClipboardRows::addLanguages(m_db, text))
            recordEdit(QStringLiteral("ID0916"), {QString::number(*rows)});
    });
    const QString current = DBGrid1->currentRow() >= 0 && DBGrid1->currentRow() < int(m_rows.size())
                                ? m_rows[size_t(DBGrid1->currentRow())].id
                                : QString();
    guarded("language editor: reading the table", [this] { openTable(); });
    if (!current.isEmpty())
        selectId(current);
}
