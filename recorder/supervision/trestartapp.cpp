#include "recorder/supervision/trestartapp.h"

#include "recorder/dialogs/dialogbuttonstyle.h"
#include "recorder/supervision/restartscheduler.h"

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

const std::array<QString, RestartScheduleValues::kDays> kDayCaptions{
    QStringLiteral("Luni"),    QStringLiteral("Marţi"),  QStringLiteral("Miercuri"),
    QStringLiteral("Joi"),     QStringLiteral("Vineri"), QStringLiteral("Sâmbata"),
    QStringLiteral("Duminică")};

QCheckBox* checkBox(const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setAccessibleName(caption);
    return box;
}

QPushButton* dialogButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    setDialogButtonStyle(b);
    b->setFocusPolicy(Qt::ClickFocus); // outside the tab order
    return b;
}

} // namespace

TRestartApp::TRestartApp(RestartScheduler& scheduler, QWidget* parent)
    : QDialog(parent), m_scheduler(scheduler)
{
    setWindowTitle(QStringLiteral("Restartare aplicatie"));
    setAccessibleName(windowTitle());
    setFixedSize(681, 507);

    Label1 = new QLabel(QStringLiteral("Programare restartare aplicaţie"), this);
    Label1->setAccessibleName(Label1->text());
    Restart_activ = checkBox(QStringLiteral("Restartare aplicatie activa"), this);
    calculator_lock = checkBox(QStringLiteral("Blocare calculator"), this);
    Restart_time = new QSpinBox(this);
    Restart_time->setRange(RestartScheduleValues::kMinDelay, RestartScheduleValues::kMaxDelay);
    Restart_time->setSingleStep(RestartScheduleValues::kDelayStep);
    Restart_time->setAccessibleName(QStringLiteral("Restart_time"));

    auto* grid = new QGridLayout;
    for (int d = 0; d < RestartScheduleValues::kDays; ++d) {
        Ziua[size_t(d)] = checkBox(kDayCaptions[size_t(d)], this);
        grid->addWidget(Ziua[size_t(d)], d, 0);
        for (int k = 0; k < RestartScheduleValues::kSlots; ++k) {
            auto* list = new QComboBox(this);
            for (int i = 0; i < RestartScheduleValues::kHourEntries; ++i)
                list->addItem(RestartSchedule::hourText(i));
            list->setEditable(false);
            list->setAccessibleName(
                QStringLiteral("%1 %2").arg(kDayCaptions[size_t(d)]).arg(k + 1));
            Restart[size_t(d)][size_t(k)] = list;
            grid->addWidget(list, d, k + 1);
        }
    }

    AdvSmoothButton1 = dialogButton(QStringLiteral("Setează"), this);
    AdvSmoothButton2 = dialogButton(QStringLiteral("Renunţă"), this);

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
    showValues(m_scheduler.values());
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
