#include "recorder/dialogs/taltesetari.h"

#include "recorder/base/captions.h"
#include "recorder/dialogs/dialogbuttonstyle.h"
#include "shared/translationstore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSlider* searchSlider(const QString& accessibleName, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(kSearchWindowSecondsRange.low, kSearchWindowSecondsRange.high);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setAccessibleName(accessibleName);
    return slider;
}

QPushButton* dialogButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    setDialogButtonStyle(b);
    return b;
}

} // namespace

TAlteSetari::TAlteSetari(OtherSettingsEditor& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Alte setări"));
    setAccessibleName(windowTitle());
    SearchPLabel = new QLabel(QStringLiteral("Căutare mesaj +"), this);
    SearchP = searchSlider(SearchPLabel->text(), this);
    SearchPValue = new QLabel(this);
    SearchMLabel = new QLabel(QStringLiteral("Căutare mesaj -"), this);
    SearchM = searchSlider(SearchMLabel->text(), this);
    SearchMValue = new QLabel(this);
    MonitorRowsLabel = new QLabel(QStringLiteral("Număr înregistrări monitor : "), this);
    MonitorRows = new QSpinBox(this);
    MonitorRows->setRange(kMonitorRowsRange.low, kMonitorRowsRange.high);
    MonitorRows->setAccessibleName(MonitorRowsLabel->text().trimmed().chopped(1).trimmed());
    MultipleRecords = new QCheckBox(QStringLiteral("Înregistrări multiple"), this);
    MultipleRecords->setAccessibleName(MultipleRecords->text());
    SearchPLabel->setBuddy(SearchP);
    SearchMLabel->setBuddy(SearchM);
    MonitorRowsLabel->setBuddy(MonitorRows);
    SearchPLabel->setAccessibleName(SearchPLabel->text());
    SearchMLabel->setAccessibleName(SearchMLabel->text());
    MonitorRowsLabel->setAccessibleName(MonitorRows->accessibleName());

    SetButton = dialogButton(QStringLiteral("Setează"), this);
    CancelButton = dialogButton(QStringLiteral("Renunţă"), this);
    InitButton = dialogButton(QStringLiteral("Iniţializare"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(SearchPLabel, 0, 0);
    grid->addWidget(SearchP, 0, 1);
    grid->addWidget(SearchPValue, 0, 2);
    grid->addWidget(SearchMLabel, 1, 0);
    grid->addWidget(SearchM, 1, 1);
    grid->addWidget(SearchMValue, 1, 2);
    grid->addWidget(MonitorRowsLabel, 2, 0);
    grid->addWidget(MonitorRows, 2, 1);
    grid->addWidget(MultipleRecords, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(InitButton);
    buttons->addStretch(1);
    buttons->addWidget(SetButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    const auto follow = [this](QLabel* value) {
        return [this, value](int seconds) {
            value->setText(secondsText(seconds));
            value->setAccessibleName(value->text());
        };
    };
    connect(SearchP, &QSlider::valueChanged, SearchPValue, follow(SearchPValue));
    connect(SearchM, &QSlider::valueChanged, SearchMValue, follow(SearchMValue));
    connect(SetButton, &QPushButton::clicked, this, &TAlteSetari::confirm);
    connect(CancelButton, &QPushButton::clicked, this, &TAlteSetari::reject);
    connect(InitButton, &QPushButton::clicked, this, &TAlteSetari::initialize);
    disableDefaultButtons(this);
    showValues(m_editor.values());
    follow(SearchPValue)(SearchP->value());
    follow(SearchMValue)(SearchM->value());
}

QString TAlteSetari::secondsText(int seconds) const
{
    // Filled before it is reversed: a reversed "%1" is no marker.
    const QString filled = fillMarkers(m_secondsFormat, {QString::number(seconds)});
    return m_reverseTexts ? DreaptaStanga(filled) : filled;
}

void TAlteSetari::applyTexts(const TranslationStore& tr)
{
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0148"));
    setAccessibleCaption(this, windowTitle());
    setCaption(SearchPLabel, text("ID0166"));
    setCaption(SearchMLabel, text("ID0167"));
    setCaption(MonitorRowsLabel, text("ID0168"));
    setAccessibleCaption(SearchP, SearchPLabel->text());
    setAccessibleCaption(SearchM, SearchMLabel->text());
    setAccessibleCaption(MonitorRows, MonitorRowsLabel->text());
    setCaption(MultipleRecords, text("ID0169"));
    setCaption(SetButton, text("ID0117"));
    setCaption(CancelButton, text("ID0042"));
    setCaption(InitButton, text("ID0118"));
    m_secondsFormat = tr.plainText(QStringLiteral("ID0173"));
    m_reverseTexts = tr.state().forceRightToLeft;
    for (const auto& [slider, value] : {std::pair{SearchP, SearchPValue}, {SearchM, SearchMValue}})
        setCaption(value, secondsText(slider->value()));
}

void TAlteSetari::showValues(const OtherSettingsValues& v)
{
    SearchP->setValue(v.searchP);
    SearchM->setValue(v.searchM);
    MonitorRows->setValue(v.monitorRows);
    MultipleRecords->setChecked(v.multipleRecords);
}

OtherSettingsValues TAlteSetari::collect() const
{
    return {SearchP->value(), SearchM->value(), MonitorRows->value(), MultipleRecords->isChecked()};
}

void TAlteSetari::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        m_editor.Show();
        showValues(m_editor.values());
        SearchP->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void TAlteSetari::confirm()
{
    m_editor.setValues(collect());
    m_editor.Seteaza();
    accept();
}

void TAlteSetari::initialize()
{
    m_editor.Initializare();
    showValues(m_editor.values());
}

void TAlteSetari::reject()
{
    m_editor.Renunta();
    showValues(m_editor.values());
    QDialog::reject();
}
