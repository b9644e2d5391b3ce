#include "recorder/browser/tfiltru.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/base/captions.h"
#include "recorder/browser/annotationfilterfields.h"
#include "recorder/localisation/qttranslations.h"
#include "shared/clock.h"
#include "shared/translationstore.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QTime kStartOfDay(0, 0, 0);
const QTime kEndOfDay(23, 59, 59);

QCalendarWidget* monthCalendar(QWidget* parent)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setGridVisible(true);
    return calendar;
}

QTimeEdit* timePicker(QWidget* parent)
{
    auto* picker = new QTimeEdit(parent);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

} // namespace

TFiltru::TFiltru(const Clock& clock, QWidget* parent) : QDialog(parent), m_clock(clock)
{
    setWindowTitle(QStringLiteral("Filtrare"));
    setAccessibleName(windowTitle());

    Label1 = new QLabel(QStringLiteral("De la data"), this);
    Label2 = new QLabel(QStringLiteral("La data"), this);
    Label3 = new QLabel(QStringLiteral("De la ora"), this);
    Label4 = new QLabel(QStringLiteral("La ora"), this);
    Label5 = new QLabel(QStringLiteral("Interior"), this);
    Label6 = new QLabel(QStringLiteral("Numar format / CLIP"), this);
    Label7 = new QLabel(QStringLiteral("Trunchi"), this);
    MonthCalendar1 = monthCalendar(this);
    MonthCalendar2 = monthCalendar(this);
    DateTimePicker1 = timePicker(this);
    DateTimePicker2 = timePicker(this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    // A text longer than its column can match no stored value: each field holds at most what
    // the archive keeps of C3, C4 and C5.
    const auto sizeOf = [](const QString& column) {
        for (const FieldDef& field : ArchiveSchema::callRecord())
            if (field.name == column)
                return field.size;
        return 0;
    };
    Edit1->setMaxLength(sizeOf(QStringLiteral("C3")));
    Edit2->setMaxLength(sizeOf(QStringLiteral("C4")));
    Edit3->setMaxLength(sizeOf(QStringLiteral("C5")));
    CheckBox1 = new QCheckBox(QStringLiteral("Apeluri intrare"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Apeluri iesire"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Apeluri interne"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("Mesaje"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("Înregistrari apeluri"), this);
    CheckBox6 = new QCheckBox(QStringLiteral("Înregistrare sunet"), this);
    Button1 = new QPushButton(QStringLiteral("Filtrează"), this);
    Button2 = new QPushButton(QStringLiteral("Închide"), this);
    Button3 = new QPushButton(this);
    AnnotationFields = new AnnotationFilterFields(this);
    Button3->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    Button3->setToolTip(QStringLiteral("Valori implicite"));
    Button1->setDefault(true);
    Button2->setAutoDefault(false);
    Button3->setAutoDefault(false);

    // Each field is named by its caption, the picture button by its hint.
    const std::pair<QLabel*, QWidget*> captioned[] = {{Label1, MonthCalendar1},
                                                      {Label2, MonthCalendar2},
                                                      {Label3, DateTimePicker1},
                                                      {Label4, DateTimePicker2},
                                                      {Label5, Edit1},
                                                      {Label6, Edit2},
                                                      {Label7, Edit3}};
    for (const auto& [label, field] : captioned) {
        label->setBuddy(field);
        label->setAccessibleName(label->text());
        field->setAccessibleName(label->text());
    }
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, Button1, Button2})
        button->setAccessibleName(button->text());
    Button3->setAccessibleName(Button3->toolTip());

    auto* range = new QGridLayout;
    range->addWidget(Label1, 0, 0);
    range->addWidget(Label2, 0, 1);
    range->addWidget(MonthCalendar1, 1, 0);
    range->addWidget(MonthCalendar2, 1, 1);
    range->addWidget(Label3, 2, 0);
    range->addWidget(Label4, 2, 1);
    range->addWidget(DateTimePicker1, 3, 0);
    range->addWidget(DateTimePicker2, 3, 1);

    auto* texts = new QGridLayout;
    texts->addWidget(Label5, 0, 0);
    texts->addWidget(Edit1, 0, 1);
    texts->addWidget(Label6, 1, 0);
    texts->addWidget(Edit2, 1, 1);
    texts->addWidget(Label7, 2, 0);
    texts->addWidget(Edit3, 2, 1);

    auto* kinds = new QGridLayout;
    kinds->addWidget(CheckBox1, 0, 0);
    kinds->addWidget(CheckBox2, 1, 0);
    kinds->addWidget(CheckBox3, 2, 0);
    kinds->addWidget(CheckBox4, 0, 1);
    kinds->addWidget(CheckBox5, 1, 1);
    kinds->addWidget(CheckBox6, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addLayout(texts);
    layout->addLayout(kinds);
    layout->addWidget(AnnotationFields);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Escape reaches QDialog::reject, as "Închide" does.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TFiltru::resetFields);

    resetFields();
}

void TFiltru::setUserExtension(const QString& extension)
{
    m_userExtension = extension;
}

void TFiltru::resetFields()
{
    const QDate today = m_clock.now().date();
    MonthCalendar1->setSelectedDate(today);
    MonthCalendar2->setSelectedDate(today);
    DateTimePicker1->setTime(kStartOfDay);
    DateTimePicker2->setTime(kEndOfDay);
    Edit1->clear();
    m_extensionFromUser = false;
    Edit2->clear();
    Edit3->clear();
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
        box->setChecked(true);
    AnnotationFields->reset();
    applyUserExtension();
}

void TFiltru::applyUserExtension()
{
    if (!m_userExtension.isEmpty()) {
        Edit1->setText(m_userExtension);
        Edit1->setReadOnly(true);
        m_extensionFromUser = true;
        return;
    }
    // The extension of a user who is gone is not left behind as a condition.
    if (m_extensionFromUser)
        Edit1->clear();
    m_extensionFromUser = false;
    Edit1->setReadOnly(false);
}

FilterCriteria TFiltru::criteria() const
{
    FilterCriteria c;
    c.S = MonthCalendar1->selectedDate();
    c.E = MonthCalendar2->selectedDate();
    c.T1 = DateTimePicker1->time();
    c.T2 = DateTimePicker2->time();
    c.extension = Edit1->text();
    c.number = Edit2->text();
    c.trunk = Edit3->text();
    c.incoming = CheckBox1->isChecked();
    c.outgoing = CheckBox2->isChecked();
    c.internal = CheckBox3->isChecked();
    c.messages = CheckBox4->isChecked();
    c.voiceRecordings = CheckBox5->isChecked();
    c.soundRecordings = CheckBox6->isChecked();
    AnnotationFields->fill(c);
    return c;
}

std::optional<FilterCriteria> TFiltru::ask()
{
    if (exec() != Accepted)
        return std::nullopt;
    return criteria();
}

void TFiltru::showEvent(QShowEvent* event)
{
    applyUserExtension();
    QDialog::showEvent(event);
    Button1->setFocus(Qt::OtherFocusReason);
}

void TFiltru::applyTexts(const TranslationStore& tr)
{
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0050"));
    setAccessibleCaption(this, windowTitle());
    // The calendars name their months and days in the interface language.
    setLocale(QtTranslations::localeOf(tr));
    const std::pair<QLabel*, QString> labels[] = {
        {Label1, text("ID0056")},
        {Label2, text("ID0057")},
        {Label3, text("ID0058")},
        {Label4, text("ID0059")},
        {Label5, text("ID0031") + QStringLiteral(" / ") + text("ID0070")},
        {Label6, text("ID0032")},
        {Label7, text("ID0033")},
    };
    for (const auto& [label, caption] : labels) {
        setCaption(label, caption);
        setAccessibleCaption(label->buddy(), caption);
    }
    setCaption(CheckBox1, text("ID0060"));
    setCaption(CheckBox2, text("ID0061"));
    setCaption(CheckBox3, text("ID0062"));
    setCaption(CheckBox4, text("ID0063"));
    setCaption(CheckBox5, text("ID0064"));
    setCaption(CheckBox6, text("ID0065"));
    setCaption(Button1, text("ID0066"));
    setCaption(Button2, text("ID0067"));
    Button3->setToolTip(text("ID0170"));
    setAccessibleCaption(Button3, Button3->toolTip());
    AnnotationFields->applyTexts(tr);
}
