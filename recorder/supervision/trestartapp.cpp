#include "recorder/supervision/trestartapp.h"

#include "recorder/base/captions.h"
#include "recorder/dialogs/dialogbuttonstyle.h"
#include "recorder/supervision/restartscheduler.h"
#include "shared/translationstore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The texts of the day boxes, Monday to Sunday.
constexpr std::array<const char*, RestartScheduleValues::kDays> kDayIds{
    "ID0153", "ID0154", "ID0155", "ID0156", "ID0157", "ID0158", "ID0159"};

QPushButton* dialogButton(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    setDialogButtonStyle(b);
    b->setFocusPolicy(Qt::ClickFocus); // outside the tab order
    return b;
}

} // namespace

TRestartApp::TRestartApp(RestartScheduler& scheduler, const TranslationStore& translations,
                         QWidget* parent)
    : QDialog(parent), m_scheduler(scheduler)
{
    setFixedSize(681, 507);

    Label1 = new QLabel(this);
    Restart_activ = new QCheckBox(this);
    calculator_lock = new QCheckBox(this);
    Restart_time = new QSpinBox(this);
    Restart_time->setRange(RestartScheduleValues::kMinDelay, RestartScheduleValues::kMaxDelay);
    Restart_time->setSingleStep(RestartScheduleValues::kDelayStep);

    auto* grid = new QGridLayout;
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        Ziua[size_t(d)] = new QCheckBox(this);
        grid->addWidget(Ziua[size_t(d)], d, 0);
        for (int k = 0; k < RestartScheduleValues::kSlots; ++k) {
            auto* list = new QComboBox(this);
            for (int i = 0; i < RestartScheduleValues::kHourEntries; ++i)
                list->addItem(RestartSchedule::hourText(i));
            list->setEditable(false);
            Restart[size_t(d)][size_t(k)] = list;
            grid->addWidget(list, d, k + 1);
        }
    }

    AdvSmoothButton1 = dialogButton(this);
    AdvSmoothButton2 = dialogButton(this);

    auto* top = new QHBoxLayout;
    top->addWidget(Restart_activ);
    top->addStretch(1);
    top->addWidget(Restart_time);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(calculator_lock);
    buttons->addStretch(1);
    buttons->addWidget(AdvSmoothButton1);
    buttons->addWidget(AdvSmoothButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Restart_activ, &QCheckBox::clicked, this, &TRestartApp::Restart_activClick);
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &TRestartApp::AdvSmoothButton1Click);
    connect(AdvSmoothButton2, &QPushButton::clicked, this, [this] {
        m_scheduler.AdvSmoothButton2Click();
        reject();
    });
    disableDefaultButtons(this);
    applyTexts(translations);
    showValues(m_scheduler.values());
}

void TRestartApp::applyTexts(const TranslationStore& translations)
{
    const auto text = [&translations](const char* id) {
        return translations.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0149"));
    setAccessibleName(windowTitle());
    setCaption(Restart_activ, text("ID0150"));
    setCaption(calculator_lock, text("ID0151"));
    Label1->setText(text("ID0152"));
    Label1->setAccessibleName(Label1->text());
    setCaption(AdvSmoothButton1, text("ID0117"));
    setCaption(AdvSmoothButton2, text("ID0042"));
    // The delay has no caption of its own: its hint says what it is.
    Restart_time->setToolTip(text("ID0324"));
    Restart_time->setAccessibleName(Restart_time->toolTip());
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        const QString dayId = QString::fromLatin1(kDayIds[size_t(d)]);
        setCaption(Ziua[size_t(d)], translations.GetTranslation(dayId));
        // The day fills the slot's name as stored; the whole name is reversed once.
        for (int k = 0; k < RestartScheduleValues::kSlots; ++k)
            Restart[size_t(d)][size_t(k)]->setAccessibleName(translations.GetTranslation(
                QStringLiteral("ID0325"), {translations.plainText(dayId), QString::number(k + 1)}));
    }
}

void TRestartApp::showValues(const RestartScheduleValues& v)
{
    Restart_activ->setChecked(v.active);
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        Ziua[size_t(d)]->setChecked(v.days[size_t(d)]);
        for (int k = 0; k < RestartScheduleValues::kSlots; ++k)
            Restart[size_t(d)][size_t(k)]->setCurrentIndex(v.slots[size_t(d)][size_t(k)]);
    }
    Restart_time->setValue(v.delay);
    calculator_lock->setChecked(v.workstationLock);
    Restart_activClick();
}

RestartScheduleValues TRestartApp::collect() const
{
    RestartScheduleValues v;
    v.active = Restart_activ->isChecked();
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        v.days[size_t(d)] = Ziua[size_t(d)]->isChecked();
        for (int k = 0; k < RestartScheduleValues::kSlots; ++k)
            v.slots[size_t(d)][size_t(k)] = Restart[size_t(d)][size_t(k)]->currentIndex();
    }
    v.delay = Restart_time->value();
    v.workstationLock = calculator_lock->isChecked();
    return v;
}

void TRestartApp::Restart_activClick()
{
    const bool on = RestartScheduler::scheduleControlsEnabled(collect());
    Restart_time->setEnabled(on);
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        Ziua[size_t(d)]->setEnabled(on);
        for (QComboBox* list : Restart[size_t(d)])
            list->setEnabled(on);
    }
}

void TRestartApp::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        m_scheduler.FormShow();
        showValues(m_scheduler.values());
    }
    QDialog::showEvent(event);
}

void TRestartApp::AdvSmoothButton1Click()
{
    // A write that failed keeps the window open.
    if (m_scheduler.AdvSmoothButton1Click(collect()))
        accept();
}

void TRestartApp::done(int result)
{
    QDialog::done(result);
    m_scheduler.FormClose();
    showValues(m_scheduler.values());
}
