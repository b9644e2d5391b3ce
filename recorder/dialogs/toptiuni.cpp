#include "recorder/dialogs/toptiuni.h"

#include "recorder/base/captions.h"
#include "recorder/base/storagetexts.h"
#include "recorder/browser/calllistdelegate.h"
#include "recorder/dialogs/designcolourdialogs.h"
#include "recorder/dialogs/dialogbuttonstyle.h"
#include "shared/translationstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const std::array<const char16_t*, TOptiuni::kSets> kSampleTexts{u"Mesagerie", u"Intrare", u"Ieşire",
                                                                u"Intern"};
const std::array<const char16_t*, TOptiuni::kSets> kFontCaptions{
    u"Tip Font Tabele", u"Tip Font Apel Intrare", u"Tip Font Apel Ieşire", u"Tip Font Apel"};
const std::array<const char16_t*, 8> kWidthCaptions{u"Data : ",
                                                    u"Ora : ",
                                                    u"Interior : ",
                                                    u"Numar format / CLIP : ",
                                                    u"Trunchi :",
                                                    u"Durata conversatie :",
                                                    u"Durata inregistrare :",
                                                    u"Tip mesaj :"};

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// A caption without the separator after it, as an accessible name.
QString plain(const QString& caption)
{
    QString out = caption.trimmed();
    while (out.endsWith(u':'))
        out.chop(1);
    return out.trimmed();
}

// The accessible name of a control whose caption repeats on its page: the caption and the
// caption of what it belongs to.
QString qualified(const QString& caption, const QString& owner)
{
    return plain(caption) + QStringLiteral(" (") + plain(owner) + u')';
}

QLabel* label(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setAccessibleName(plain(caption));
    return l;
}

QCheckBox* checkBox(const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setAccessibleName(plain(caption));
    return box;
}

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(plain(caption));
    b->setAutoDefault(false);
    return b;
}

QSpinBox* numberBox(OptionRange range, const QString& accessibleName, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(range.low, range.high);
    box->setAccessibleName(accessibleName);
    return box;
}

QLineEdit* textBox(int maxLength, const QString& accessibleName, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setMaxLength(maxLength);
    box->setAccessibleName(accessibleName);
    return box;
}

FontSpec fontSpecOf(const QFont& font, const FontSpec& previous)
{
    FontSpec spec = previous;
    spec.name = font.family();
    // A font given in pixels has no point size; the previous size stays.
    if (font.pointSize() > 0)
        spec.pointSize = font.pointSize();
    spec.bold = font.bold();
    spec.italic = font.italic();
    return spec;
}

} // namespace

TOptiuni::TOptiuni(OptionsEditor& editor, QWidget* parent) : QDialog(parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Opţiuni"));
    setAccessibleName(windowTitle());
    PageControl1 = new QTabWidget(this);
    PageControl1->setAccessibleName(QStringLiteral("Pagini"));
    // Every page's caption is shown whole in every language: the dialog widens instead of
    // hiding captions behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setElideMode(Qt::ElideNone);
    PageControl1->addTab(buildColoursPage(), QStringLiteral("Culori"));
    PageControl1->addTab(buildColumnsPage(), QStringLiteral("Coloane"));
    PageControl1->addTab(buildGeneralPage(), QStringLiteral("Diverse"));
    PageControl1->addTab(buildLinesPage(), QStringLiteral("Linii audio"));
    PageControl1->addTab(buildLineSettingsPage(), QStringLiteral("Setări linii"));

    SetButton = button(QStringLiteral("Setează"), this);
    CancelButton = button(QStringLiteral("Renunţă"), this);
    InitButton = button(QStringLiteral("Iniţializare"), this);
    for (QPushButton* b : {SetButton, CancelButton, InitButton})
        setDialogButtonStyle(b);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(InitButton);
    buttons->addStretch(1);
    buttons->addWidget(SetButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    connect(SetButton, &QPushButton::clicked, this, &TOptiuni::confirm);
    connect(CancelButton, &QPushButton::clicked, this, &TOptiuni::reject);
    connect(InitButton, &QPushButton::clicked, this, &TOptiuni::initialize);
    connect(OtherSettingsButton, &QPushButton::clicked, this, &TOptiuni::otherSettingsRequested);
    connect(RestartButton, &QPushButton::clicked, this, &TOptiuni::restartScheduleRequested);
    disableDefaultButtons(this);
    showValues(m_editor.values());
}

QWidget* TOptiuni::buildColoursPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < kSets; ++i) {
        const QString sample = text(kSampleTexts[size_t(i)]);
        const QString fontCaption = text(kFontCaptions[size_t(i)]);
        Samples[size_t(i)] = label(sample, page);
        Samples[size_t(i)]->setAutoFillBackground(true);
        Samples[size_t(i)]->setMinimumWidth(160);
        FontCaptions[size_t(i)] = label(fontCaption, page);
        FontButtons[size_t(i)] = button(QStringLiteral(">"), page);
        FontButtons[size_t(i)]->setAccessibleName(fontCaption);
        // The font dialog here has no colour of its own: the font colour has its own chooser.
        FontColourCaptions[size_t(i)] = label(QStringLiteral("Culoare Font"), page);
        FontColourCaptions[size_t(i)]->setAccessibleName(
            qualified(QStringLiteral("Culoare Font"), sample));
        FontColourButtons[size_t(i)] = button(QStringLiteral(">"), page);
        FontColourButtons[size_t(i)]->setAccessibleName(
            qualified(QStringLiteral("Culoare Font"), sample));
        BackgroundCaptions[size_t(i)] = label(QStringLiteral("Culoare Fundal"), page);
        BackgroundCaptions[size_t(i)]->setAccessibleName(
            qualified(QStringLiteral("Culoare Fundal"), sample));
        BackgroundButtons[size_t(i)] = button(QStringLiteral(">"), page);
        BackgroundButtons[size_t(i)]->setAccessibleName(
            qualified(QStringLiteral("Culoare Fundal"), sample));
        const int row = i * 3;
        grid->addWidget(Samples[size_t(i)], row, 0, 3, 1);
        grid->addWidget(FontCaptions[size_t(i)], row, 1);
        grid->addWidget(FontButtons[size_t(i)], row, 2);
        grid->addWidget(FontColourCaptions[size_t(i)], row + 1, 1);
        grid->addWidget(FontColourButtons[size_t(i)], row + 1, 2);
        grid->addWidget(BackgroundCaptions[size_t(i)], row + 2, 1);
        grid->addWidget(BackgroundButtons[size_t(i)], row + 2, 2);
        for (QLabel* caption : {FontCaptions[size_t(i)], FontColourCaptions[size_t(i)],
                                BackgroundCaptions[size_t(i)]}) {
            caption->setCursor(Qt::PointingHandCursor);
            caption->installEventFilter(this);
        }
        connect(FontButtons[size_t(i)], &QPushButton::clicked, this,
                [this, i] { chooseFont(i + 1); });
        connect(FontColourButtons[size_t(i)], &QPushButton::clicked, this,
                [this, i] { chooseFontColour(i + 1); });
        connect(BackgroundButtons[size_t(i)], &QPushButton::clicked, this,
                [this, i] { chooseBackground(i + 1); });
    }
    ColorsDisplay = checkBox(QStringLiteral("Afişare culori"), page);
    grid->addWidget(ColorsDisplay, kSets * 3, 0, 1, 3);
    return page;
}

QWidget* TOptiuni::buildColumnsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 8; ++i) {
        const QString caption = text(kWidthCaptions[size_t(i)]);
        WidthLabels[size_t(i)] = label(caption, page);
        Widths[size_t(i)] = numberBox(kColumnWidthRange, plain(caption), page);
        // The number changes only by its up/down buttons and keys.
        if (auto* edit = Widths[size_t(i)]->findChild<QLineEdit*>())
            edit->setReadOnly(true);
        WidthLabels[size_t(i)]->setBuddy(Widths[size_t(i)]);
        grid->addWidget(WidthLabels[size_t(i)], i, 0);
        grid->addWidget(Widths[size_t(i)], i, 1);
        if (i >= 3 && i <= 5) {
            QCheckBox* box = checkBox(QStringLiteral("Vizibil"), page);
            box->setAccessibleName(qualified(QStringLiteral("Vizibil"), caption));
            Visible[size_t(i - 3)] = box;
            grid->addWidget(box, i, 2);
        }
    }
    grid->setRowStretch(8, 1);
    return page;
}

QWidget* TOptiuni::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Automatic = checkBox(QStringLiteral("Pornire automată"), page);
    Delay = numberBox(kDelayRange, QStringLiteral("Pornire automată (secunde)"), page);
    Outgoing = checkBox(QStringLiteral("Înregistare apeluri ieşire"), page);
    Intern = checkBox(QStringLiteral("Înregistrare apeluri interne"), page);
    Incoming = checkBox(QStringLiteral("Înregistrare apeluri intrare"), page);
    CloseWithPassword = checkBox(QStringLiteral("Închide aplicaţia cu parolă"), page);
    CloseInTray = checkBox(QStringLiteral("Închide aplicaţia în zona de notificare"), page);
    StartInTray = checkBox(QStringLiteral("Pornire aplicaţie în zona de notificare"), page);
    AddRecordingTime = checkBox(QStringLiteral("Adaugă ora înregistrarii"), page);
    // Its caption comes from the lookup (applyStorageTexts).
    KeepArchiveLabel = label(QString(), page);
    KeepArchiveDays = numberBox(kKeepArchiveDaysRange, QString(), page);
    KeepArchiveLabel->setBuddy(KeepArchiveDays);
    PortLabel = label(QStringLiteral("Port conectare Orvane"), page);
    Port = textBox(kPortDigits, PortLabel->text(), page);
    Port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Port));
    PortLabel->setBuddy(Port);
    AddressLabel = label(QStringLiteral("Adresă IP conectare Orvane"), page);
    Address = textBox(kOptionTextLength, AddressLabel->text(), page);
    AddressLabel->setBuddy(Address);
    OtherSettingsButton = button(QStringLiteral("Alte setari"), page);
    RestartButton = button(QStringLiteral("Repornire aplicatie"), page);

    int row = 0;
    grid->addWidget(Automatic, row, 0);
    grid->addWidget(Delay, row++, 1);
    for (QCheckBox* box : {Outgoing, Intern, Incoming, CloseWithPassword, CloseInTray, StartInTray,
                           AddRecordingTime})
        grid->addWidget(box, row++, 0, 1, 2);
    grid->addWidget(PortLabel, row, 0);
    grid->addWidget(Port, row++, 1);
    grid->addWidget(AddressLabel, row, 0);
    grid->addWidget(Address, row++, 1);
    grid->addWidget(KeepArchiveLabel, row, 0);
    grid->addWidget(KeepArchiveDays, row++, 1);
    grid->addWidget(OtherSettingsButton, row, 0);
    grid->addWidget(RestartButton, row++, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TOptiuni::buildLinesPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < kLineCount; ++i) {
        const QString caption = QStringLiteral("Linia ") + QString::number(i + 1);
        LineLabels[size_t(i)] = label(caption, page);
        Devices[size_t(i)] = new QComboBox(page);
        Devices[size_t(i)]->setAccessibleName(caption);
        LineLabels[size_t(i)]->setBuddy(Devices[size_t(i)]);
        Active[size_t(i)] = checkBox(QStringLiteral("Activ"), page);
        Active[size_t(i)]->setAccessibleName(qualified(QStringLiteral("Activ"), caption));
        grid->addWidget(LineLabels[size_t(i)], i, 0);
        grid->addWidget(Devices[size_t(i)], i, 1);
        grid->addWidget(Active[size_t(i)], i, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(kLineCount, 1);
    return page;
}

QWidget* TOptiuni::buildLineSettingsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const QStringList types = lineTypeCaptions();
    for (int i = 0; i < kLineCount; ++i) {
        const QString caption = QStringLiteral("Denumire linie %1:").arg(i + 1);
        LineNameLabels[size_t(i)] = label(caption, page);
        LineIds[size_t(i)] = textBox(kOptionTextLength, plain(caption), page);
        LineNameLabels[size_t(i)]->setBuddy(LineIds[size_t(i)]);
        LineTypes[size_t(i)] = new QComboBox(page);
        LineTypes[size_t(i)]->addItems(types);
        LineTypes[size_t(i)]->setAccessibleName(qualified(QStringLiteral("Tip"), caption));
        grid->addWidget(LineNameLabels[size_t(i)], i, 0);
        grid->addWidget(LineIds[size_t(i)], i, 1);
        grid->addWidget(LineTypes[size_t(i)], i, 2);
    }
    StartLevelLabel = label(QStringLiteral("Nivel audio pentru pornire înregistrare"), page);
    StartLevel = numberBox(kStartRecordingLevelRange, StartLevelLabel->text(), page);
    MinLengthLabel = label(QStringLiteral("Lungime minima înregistrare (secunde)"), page);
    MinLength = numberBox(kMinimRecordingLengthRange, MinLengthLabel->text(), page);
    StopTimeLabel = label(QStringLiteral("Timp aşteptare finalizare (secunde)"), page);
    StopTime = numberBox(kStopRecordingTimeRange, StopTimeLabel->text(), page);
    StallTimeLabel =
        label(QStringLiteral("Linie defectă după o tăcere a dispozitivului de (secunde)"), page);
    StallTime = numberBox(kLineStallTimeRange, StallTimeLabel->text(), page);
    RecallMinutesLabel = label(QStringLiteral("Reascultă ultimele (minute)"), page);
    RecallMinutes = numberBox(kRecallMinutesRange, RecallMinutesLabel->text(), page);
    int row = kLineCount;
    for (auto [l, box] :
         {std::pair{StartLevelLabel, StartLevel}, std::pair{MinLengthLabel, MinLength},
          std::pair{StopTimeLabel, StopTime}, std::pair{StallTimeLabel, StallTime},
          std::pair{RecallMinutesLabel, RecallMinutes}}) {
        l->setBuddy(box);
        grid->addWidget(l, row, 0, 1, 2);
        grid->addWidget(box, row++, 2);
    }
    grid->setRowStretch(row, 1);
    return page;
}

QStringList TOptiuni::lineTypeCaptions()
{
    return {QStringLiteral("Înregistrator"),
            QStringLiteral("Înregistrator 5m"),
            QStringLiteral("Înregistrator 10m"),
            QStringLiteral("Înregistrator 15m"),
            QStringLiteral("Înregistrator 30m"),
            QStringLiteral("Înregistrator 60m"),
            QStringLiteral("Canal audio"),
            QStringLiteral("Interior"),
            QStringLiteral("Trunchi")};
}

void TOptiuni::fillDevices()
{
    if (m_shownDevices == m_editor.devices() && Devices[0]->count() >= m_shownDevices.size())
        return;
    m_shownDevices = m_editor.devices();
    for (QComboBox* list : Devices) {
        list->clear();
        list->addItems(m_shownDevices);
    }
}

void TOptiuni::showDevice(QComboBox* list, const OptionsLine& line)
{
    while (list->count() > int(m_shownDevices.size()))
        list->removeItem(list->count() - 1);
    if (line.device < 0 && !line.absentDevice.isEmpty()) {
        list->addItem(absentDeviceCaption(line.absentDevice), line.absentDevice);
        list->setCurrentIndex(list->count() - 1);
        return;
    }
    list->setCurrentIndex(line.device);
}

QString TOptiuni::absentDeviceCaption(const QString& name) const
{
    const QString caption = m_texts.GetTranslation(QStringLiteral("ID0480"), {name});
    return caption.isEmpty() ? fillMarkers(text(u"%1 (lipsește)"), {name}) : caption;
}

void TOptiuni::showValues(const OptionsValues& v)
{
    fillDevices();
    m_samples = v.colourSets;
    for (int set = 1; set <= kSets; ++set)
        paintSample(set);
    ColorsDisplay->setChecked(v.colorsDisplay);
    for (size_t i = 0; i < Widths.size(); ++i)
        Widths[i]->setValue(v.widths[i]);
    Visible[0]->setChecked(v.c4Visible);
    Visible[1]->setChecked(v.c5Visible);
    Visible[2]->setChecked(v.c6Visible);
    Automatic->setChecked(v.automatic);
    Delay->setValue(v.delay);
    KeepArchiveDays->setValue(v.keepArchiveDays);
    Outgoing->setChecked(v.outgoing);
    Intern->setChecked(v.intern);
    Incoming->setChecked(v.incoming);
    CloseWithPassword->setChecked(v.closeWithPassword);
    CloseInTray->setChecked(v.closeInTray);
    StartInTray->setChecked(v.startInTray);
    AddRecordingTime->setChecked(v.addRecordingTime);
    Port->setText(v.portOrvane);
    Address->setText(v.orvaneAddress);
    for (size_t i = 0; i < v.lines.size(); ++i) {
        showDevice(Devices[i], v.lines[i]);
        Active[i]->setChecked(v.lines[i].active);
        LineIds[i]->setText(v.lines[i].id);
        LineTypes[i]->setCurrentIndex(v.lines[i].type);
    }
    StartLevel->setValue(v.startRecordingLevel);
    MinLength->setValue(v.minimRecordingLength);
    StopTime->setValue(v.stopRecordingTime);
    StallTime->setValue(v.lineStallTime);
    RecallMinutes->setValue(v.recallMinutes);
}

OptionsValues TOptiuni::collect() const
{
    OptionsValues v;
    v.colourSets = m_samples;
    v.colorsDisplay = ColorsDisplay->isChecked();
    for (size_t i = 0; i < Widths.size(); ++i)
        v.widths[i] = Widths[i]->value();
    v.c4Visible = Visible[0]->isChecked();
    v.c5Visible = Visible[1]->isChecked();
    v.c6Visible = Visible[2]->isChecked();
    v.automatic = Automatic->isChecked();
    v.delay = Delay->value();
    v.keepArchiveDays = KeepArchiveDays->value();
    v.outgoing = Outgoing->isChecked();
    v.intern = Intern->isChecked();
    v.incoming = Incoming->isChecked();
    v.closeWithPassword = CloseWithPassword->isChecked();
    v.closeInTray = CloseInTray->isChecked();
    v.startInTray = StartInTray->isChecked();
    v.addRecordingTime = AddRecordingTime->isChecked();
    v.portOrvane = Port->text();
    v.orvaneAddress = Address->text();
    for (size_t i = 0; i < v.lines.size(); ++i) {
        // The entry after the listed devices is the line's absent device, kept as stored.
        const int chosen = Devices[i]->currentIndex();
        const bool absent = chosen >= int(m_shownDevices.size());
        v.lines[i].device = absent ? -1 : chosen;
        v.lines[i].absentDevice = absent ? Devices[i]->itemData(chosen).toString() : QString();
        v.lines[i].active = Active[i]->isChecked();
        v.lines[i].id = LineIds[i]->text();
        v.lines[i].type = LineTypes[i]->currentIndex();
    }
    v.startRecordingLevel = StartLevel->value();
    v.minimRecordingLength = MinLength->value();
    v.stopRecordingTime = StopTime->value();
    v.lineStallTime = StallTime->value();
    v.recallMinutes = RecallMinutes->value();
    return v;
}

void TOptiuni::paintSample(int set)
{
    const ColourSet& look = m_samples.set(set);
    QLabel* sample = Samples[size_t(set - 1)];
    sample->setFont(fontOfSpec(look.font));
    QPalette palette = sample->palette();
    if (const QColor text = resolveDesignColour(look.font.colour, palette); text.isValid())
        palette.setColor(QPalette::WindowText, text);
    if (const QColor back = resolveDesignColour(look.background, palette); back.isValid())
        palette.setColor(QPalette::Window, back);
    sample->setPalette(palette);
}

void TOptiuni::chooseFont(int set)
{
    FontSpec& spec = m_samples.set(set).font;
    QFontDialog dialog(fontOfSpec(spec), this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(FontCaptions[size_t(set - 1)]->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    spec = fontSpecOf(dialog.selectedFont(), spec);
    paintSample(set);
}

void TOptiuni::chooseFontColour(int set)
{
    DesignColour& colour = m_samples.set(set).font.colour;
    if (const auto chosen = chooseDesignColour(
            colour, FontColourButtons[size_t(set - 1)]->accessibleName(), this)) {
        colour = *chosen;
        paintSample(set);
    }
}

void TOptiuni::chooseBackground(int set)
{
    DesignColour& colour = m_samples.set(set).background;
    if (const auto chosen = chooseDesignColour(
            colour, BackgroundButtons[size_t(set - 1)]->accessibleName(), this)) {
        colour = *chosen;
        paintSample(set);
    }
}

bool TOptiuni::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < kSets; ++i) {
            if (watched == FontCaptions[size_t(i)]) {
                chooseFont(i + 1);
                return true;
            }
            if (watched == FontColourCaptions[size_t(i)]) {
                chooseFontColour(i + 1);
                return true;
            }
            if (watched == BackgroundCaptions[size_t(i)]) {
                chooseBackground(i + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOptiuni::showEvent(QShowEvent* event)
{
    // A real opening (not the window coming back from minimised) shows the running values.
    if (!event->spontaneous()) {
        m_editor.open();
        showValues(m_editor.values());
        PageControl1->setCurrentIndex(0);
    }
    QDialog::showEvent(event);
}

void TOptiuni::confirm()
{
    m_editor.setValues(collect());
    m_lastApplied = m_editor.Seteaza();
    accept();
}

void TOptiuni::initialize()
{
    m_editor.setValues(collect());
    m_editor.Initializare(static_cast<OptionsPage>(PageControl1->currentIndex()));
    showValues(m_editor.values());
}

void TOptiuni::applyStorageTexts(const StorageTexts& texts)
{
    KeepArchiveLabel->setText(texts.text(406));
    KeepArchiveLabel->setAccessibleName(KeepArchiveLabel->text());
    KeepArchiveDays->setAccessibleName(KeepArchiveLabel->text());
}

void TOptiuni::reject()
{
    m_editor.Renunta();
    showValues(m_editor.values());
    QDialog::reject();
}

void TOptiuni::applyTexts(const TranslationStore& tr)
{
    m_texts = tr;
    for (QComboBox* list : Devices) {
        if (list->count() > int(m_shownDevices.size()))
            list->setItemText(list->count() - 1,
                              absentDeviceCaption(list->itemData(list->count() - 1).toString()));
    }
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    setWindowTitle(text("ID0052"));
    setAccessibleCaption(this, windowTitle());
    const char* const pages[] = {"ID0081", "ID0082", "ID0083", "ID0051", "ID0084"};
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabText(i, text(pages[i]));

    const char* const samples[kSets] = {"ID0085", "ID0086", "ID0087", "ID0088"};
    const char* const fonts[kSets] = {"ID0089", "ID0091", "ID0092", "ID0093"};
    for (size_t i = 0; i < size_t(kSets); ++i) {
        const QString sample = text(samples[i]);
        setCaption(Samples[i], sample);
        setCaption(FontCaptions[i], text(fonts[i]));
        setAccessibleCaption(FontButtons[i], FontCaptions[i]->text());
        // Captions that repeat on the page are told apart by their set's name.
        const auto qualifiedCaption = [&](QLabel* caption, QPushButton* button, const QString& t) {
            caption->setText(t);
            if (!t.trimmed().isEmpty() && !sample.trimmed().isEmpty()) {
                const QString name =
                    accessibleCaption(t) + QStringLiteral(" (") + accessibleCaption(sample) + u')';
                caption->setAccessibleName(name);
                button->setAccessibleName(name);
            }
        };
        qualifiedCaption(FontColourCaptions[i], FontColourButtons[i], text("ID0172"));
        qualifiedCaption(BackgroundCaptions[i], BackgroundButtons[i], text("ID0090"));
    }
    setCaption(ColorsDisplay, text("ID0094"));

    const char* const widths[] = {"ID0029", "ID0030", "ID0031", "ID0032",
                                  "ID0033", "ID0034", "ID0035", "ID0036"};
    for (size_t i = 0; i < WidthLabels.size(); ++i) {
        setCaption(WidthLabels[i], text(widths[i]));
        setAccessibleCaption(Widths[i], WidthLabels[i]->text());
    }
    for (size_t i = 0; i < Visible.size(); ++i) {
        Visible[i]->setText(text("ID0102"));
        if (!Visible[i]->text().trimmed().isEmpty())
            Visible[i]->setAccessibleName(accessibleCaption(Visible[i]->text()) +
                                          QStringLiteral(" (") +
                                          accessibleCaption(WidthLabels[i + 3]->text()) + u')');
    }

    setCaption(Automatic, text("ID0095"));
    setCaption(Incoming, text("ID0096"));
    setCaption(Outgoing, text("ID0097"));
    setCaption(Intern, text("ID0098"));
    setCaption(CloseWithPassword, text("ID0099"));
    setCaption(CloseInTray, text("ID0100"));
    setCaption(StartInTray, text("ID0101"));
    setCaption(AddRecordingTime, text("ID0046"));
    setCaption(PortLabel, text("ID0103"));
    setAccessibleCaption(Port, PortLabel->text());
    setCaption(AddressLabel, text("ID0104"));
    setAccessibleCaption(Address, AddressLabel->text());
    setCaption(OtherSettingsButton, text("ID0148"));
    setCaption(RestartButton, text("ID0149"));

    const QString lineWord = text("ID0114");
    const QString lineName = text("ID0116");
    for (size_t i = 0; i < size_t(kLineCount); ++i) {
        const QString number = QString::number(i + 1);
        setCaption(LineLabels[i], lineWord + u' ' + number);
        setAccessibleCaption(Devices[i], LineLabels[i]->text());
        Active[i]->setText(text("ID0115"));
        setCaption(LineNameLabels[i], lineName + u' ' + number);
        setAccessibleCaption(LineIds[i], LineNameLabels[i]->text());
    }
    setCaption(StartLevelLabel, text("ID0043"));
    setAccessibleCaption(StartLevel, StartLevelLabel->text());
    setCaption(MinLengthLabel, text("ID0044"));
    setAccessibleCaption(MinLength, MinLengthLabel->text());
    setCaption(StopTimeLabel, text("ID0045"));
    setAccessibleCaption(StopTime, StopTimeLabel->text());
    setCaption(StallTimeLabel, text("ID0709"));
    setAccessibleCaption(StallTime, StallTimeLabel->text());
    setCaption(RecallMinutesLabel, text("ID1300"));
    setAccessibleCaption(RecallMinutes, RecallMinutesLabel->text());

    // The position in the list is the stored line type: the nine texts keep their order, and
    // every list keeps the index it had.
    QStringList types;
    for (const char* id :
         {"ID0105", "ID0106", "ID0107", "ID0108", "ID0109", "ID0110", "ID0111", "ID0112", "ID0113"})
        types << text(id);
    for (QComboBox* list : LineTypes) {
        const int index = list->currentIndex();
        list->clear();
        list->addItems(types);
        list->setCurrentIndex(index);
    }

    setCaption(SetButton, text("ID0117"));
    setCaption(CancelButton, text("ID0042"));
    setCaption(InitButton, text("ID0118"));
}
