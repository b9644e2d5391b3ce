#include "recorder/audio/lines/tliniiaudio.h"

#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/linelook.h"
#include "recorder/audio/lines/lineplayer.h"
#include "recorder/base/captions.h"
#include "shared/translationstore.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Hints (and accessible names) of the ten player buttons by position.
const std::array<const char*, TLiniiAudio::kButtons> kHints{
    "Redare",     "Pauză", "La început", "Înapoi",  "Înainte",
    "La sfârşit", "Stop",  "Salvează",   "Volum +", "Volum -",
};

const char* const kHovered = "calvetraHovered";

QColor toQColor(const LineColour& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

void fill(QWidget* widget, QPalette::ColorRole role, const LineColour& colour)
{
    QPalette palette = widget->palette();
    if (palette.color(role) == toQColor(colour))
        return;
    palette.setColor(role, toQColor(colour));
    widget->setPalette(palette);
}

LinePlayer::Button buttonAt(int position)
{
    return static_cast<LinePlayer::Button>(position);
}

} // namespace

TLiniiAudio::TLiniiAudio(AudioLines& lines, QWidget* parent) : QDialog(parent), m_lines(lines)
{
    setObjectName(QStringLiteral("LiniiAudio"));
    setWindowTitle(QStringLiteral("Agendă casuţe vocale"));
    setModal(true);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    for (int n = 1; n <= kLines; ++n)
        row->addWidget(createLine(n));
    layout->addLayout(row);
    layout->addStretch();

    AdvSmoothButton1 = new QPushButton(QStringLiteral("Închide"), this);
    AdvSmoothButton1->setObjectName(QStringLiteral("AdvSmoothButton1"));
    AdvSmoothButton1->setAccessibleName(AdvSmoothButton1->text());
    AdvSmoothButton1->setFocusPolicy(Qt::ClickFocus);
    AdvSmoothButton1->setAutoDefault(false);
    AdvSmoothButton1->setAutoFillBackground(true);
    AdvSmoothButton1->installEventFilter(this);
    paintButton(AdvSmoothButton1, true);
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(AdvSmoothButton1);
    layout->addLayout(bottom);

    sd = new QFileDialog(this, QStringLiteral("Export fişier audio"));
    sd->setObjectName(QStringLiteral("sd"));
    sd->setAcceptMode(QFileDialog::AcceptSave);
    sd->setFileMode(QFileDialog::AnyFile);
    sd->setNameFilter(QStringLiteral("*.wav"));
    sd->setDefaultSuffix(QStringLiteral("wav"));

    for (int n = 1; n <= kLines; ++n) {
        connect(&m_lines.player(n), &LinePlayer::changed, this, [this, n] { refreshLine(n); });
        refreshLine(n);
    }
}

TLiniiAudio::~TLiniiAudio() = default;

QWidget* TLiniiAudio::createLine(int n)
{
    LineControls& controls = m_controls[static_cast<size_t>(n - 1)];
    const QString lineName = QStringLiteral("Linia %1").arg(n);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("Line%1").arg(n));
    box->setAccessibleName(lineName);
    box->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(box);

    controls.Label = new QLabel(lineName, box);
    controls.Label->setObjectName(QStringLiteral("Label%1").arg(n));
    controls.Label->setAccessibleName(lineName);
    column->addWidget(controls.Label);
    controls.LbDevice = new QLabel(box);
    controls.LbDevice->setObjectName(QStringLiteral("LbDevice%1").arg(n));
    controls.LbDevice->setWordWrap(true);
    column->addWidget(controls.LbDevice);

    auto* meter = new QHBoxLayout;
    meter->setSpacing(2);
    for (int k = 1; k <= kMeterSegments; ++k) {
        auto* segment = new QFrame(box);
        segment->setObjectName(QStringLiteral("VolCh%1%2").arg(n).arg(k, 2, 10, QLatin1Char('0')));
        segment->setAccessibleName(QStringLiteral("Nivel %1").arg(k));
        segment->setFixedSize(10, 18);
        segment->setAutoFillBackground(true);
        fill(segment, QPalette::Window, kMeterOffColour);
        controls.VolCh[static_cast<size_t>(k - 1)] = segment;
        meter->addWidget(segment);
    }
    meter->addStretch();
    column->addLayout(meter);

    controls.LbDur = new QLabel(box);
    controls.LbDur->setObjectName(QStringLiteral("LbDur%1").arg(n));
    controls.LbDur->setAccessibleName(QStringLiteral("Durata"));
    controls.LbDur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(controls.LbDur);
    controls.LbVol = new QLabel(box);
    controls.LbVol->setObjectName(QStringLiteral("LbVol%1").arg(n));
    controls.LbVol->setAccessibleName(QStringLiteral("Volum"));
    column->addWidget(controls.LbVol);

    static constexpr std::array<QStyle::StandardPixmap, 8> kPictures{
        QStyle::SP_MediaPlay,         QStyle::SP_MediaPause,       QStyle::SP_MediaSkipBackward,
        QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward,
        QStyle::SP_MediaStop,         QStyle::SP_DialogSaveButton,
    };
    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    for (int position = 1; position <= kButtons; ++position) {
        auto* button = new QToolButton(box);
        button->setObjectName(
            QStringLiteral("But%1%2").arg(n).arg(position, 2, 10, QLatin1Char('0')));
        const QString hint = QString::fromUtf8(kHints[static_cast<size_t>(position - 1)]);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        if (position <= 8)
            button->setIcon(style()->standardIcon(kPictures[static_cast<size_t>(position - 1)]));
        else
            button->setText(position == 9 ? QStringLiteral("+") : QStringLiteral("-"));
        button->setAutoFillBackground(true);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this,
                [this, n, position] { buttonClicked(n, position); });
        controls.But[static_cast<size_t>(position - 1)] = button;
        buttons->addWidget(button, (position - 1) / 5, (position - 1) % 5);
    }
    column->addLayout(buttons);
    column->addStretch();
    return box;
}

void TLiniiAudio::buttonClicked(int n, int position)
{
    LinePlayer& player = m_lines.player(n);
    switch (buttonAt(position)) {
    case LinePlayer::Button::Redare:
        player.Redare();
        break;
    case LinePlayer::Button::Pauza:
        player.Pauza();
        break;
    case LinePlayer::Button::LaInceput:
        player.LaInceput();
        break;
    case LinePlayer::Button::Inapoi:
        player.Inapoi();
        break;
    case LinePlayer::Button::Inainte:
        player.Inainte();
        break;
    case LinePlayer::Button::LaSfarsit:
        player.LaSfarsit();
        break;
    case LinePlayer::Button::Stop:
        player.Stop();
        break;
    case LinePlayer::Button::Salveaza:
        SaveClick(n);
        break;
    case LinePlayer::Button::VolumPlus:
        player.VolumPlus();
        break;
    case LinePlayer::Button::VolumMinus:
        player.VolumMinus();
        break;
    }
}

void TLiniiAudio::SaveClick(int n)
{
    LinePlayer& player = m_lines.player(n);
    if (!player.canExport())
        return;
    const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
    sd->setDirectory(folder);
    sd->selectFile(QDir(folder).filePath(player.proposedExportName()));
    if (sd->exec() != QDialog::Accepted)
        return;
    const QString path = sd->selectedFiles().value(0);
    if (path.isEmpty())
        return;
    m_lastFolder = QFileInfo(path).absolutePath();
    player.exportWave(path);
}

void TLiniiAudio::applyTexts(const TranslationStore& tr)
{
    // The hint ids of the ten buttons by position.
    static const std::array<QString, kButtons> kHintIds = {
        QStringLiteral("ID0011"), QStringLiteral("ID0019"), QStringLiteral("ID0017"),
        QStringLiteral("ID0014"), QStringLiteral("ID0013"), QStringLiteral("ID0018"),
        QStringLiteral("ID0012"), QStringLiteral("ID0015"), QStringLiteral("ID0020"),
        QStringLiteral("ID0021"),
    };
    setWindowTitle(tr.GetTranslation(QStringLiteral("ID0051")));
    setAccessibleCaption(this, windowTitle());
    setCaption(AdvSmoothButton1, tr.GetTranslation(QStringLiteral("ID0067")));
    sd->setWindowTitle(tr.GetTranslation(QStringLiteral("ID0171")));
    const QString lineWord = tr.GetTranslation(QStringLiteral("ID0114"));
    m_deviceText = tr.plainText(QStringLiteral("ID1110"));
    m_noDeviceText = tr.GetTranslation(QStringLiteral("ID1111"));
    m_rightToLeft = tr.state().forceRightToLeft;
    for (int n = 1; n <= kLines; ++n) {
        LineControls& controls = m_controls[static_cast<size_t>(n - 1)];
        // The line's caption in the new words (a line switched off says so); "Linia n" until
        // the line has one.
        setCaption(controls.Label, lineWord + u' ' + QString::number(n));
        for (int position = 1; position <= kButtons; ++position) {
            QToolButton* button = controls.But[static_cast<size_t>(position - 1)];
            const QString hint = tr.GetTranslation(kHintIds[static_cast<size_t>(position - 1)]);
            button->setToolTip(hint);
            setAccessibleCaption(button, hint);
        }
        m_lines.player(n).retranslate();
        if (!m_lines.player(n).caption().trimmed().isEmpty())
            refreshLine(n);
    }
}

void TLiniiAudio::refreshLine(int n)
{
    const LinePlayer& player = m_lines.player(n);
    LineControls& controls = m_controls[static_cast<size_t>(n - 1)];
    // Screen readers hear what the labels show, and the meter's level in words, not only as
    // colours.
    const QString lineName = QStringLiteral("Linia %1").arg(n);
    controls.Label->setText(player.caption());
    controls.Label->setAccessibleName(player.caption().trimmed().isEmpty() ? lineName
                                                                           : player.caption());
    const QString device = player.deviceName();
    // Filled first and then reversed as a whole, as the lookup does with a template.
    const QString filled = fillMarkers(m_deviceText, {device});
    const QString deviceShown =
        device.isEmpty() ? m_noDeviceText : (m_rightToLeft ? DreaptaStanga(filled) : filled);
    controls.LbDevice->setText(deviceShown);
    controls.LbDevice->setAccessibleName(deviceShown);
    const int lit = player.segmentsLit();
    for (int k = 1; k <= kMeterSegments; ++k) {
        QFrame* segment = controls.VolCh[static_cast<size_t>(k - 1)];
        fill(segment, QPalette::Window, meterSegmentColour(k, lit));
        segment->setAccessibleName(
            QStringLiteral("Nivel %1 %2")
                .arg(k)
                .arg(k <= lit ? QStringLiteral("aprins") : QStringLiteral("stins")));
    }
    if (QWidget* box = controls.Label->parentWidget())
        box->setAccessibleDescription(
            QStringLiteral("Nivel %1 din %2").arg(lit).arg(kMeterSegments));
    controls.LbDur->setText(player.durationText());
    controls.LbDur->setAccessibleName(QStringLiteral("Durata ") + player.durationText().trimmed());
    controls.LbVol->setText(player.volumeText());
    controls.LbVol->setAccessibleName(QStringLiteral("Volum ") + player.volumeText().trimmed());
    for (int position = 1; position <= kButtons; ++position) {
        QToolButton* button = controls.But[static_cast<size_t>(position - 1)];
        button->setEnabled(player.enabled(buttonAt(position)));
        paintButton(button, player.lineActive());
    }
    if (!player.pauseHint().isNull()) {
        QToolButton* pause = controls.But[1];
        pause->setToolTip(player.pauseHint());
        if (!player.pauseHint().isEmpty())
            pause->setAccessibleName(player.pauseHint());
    }
}

void TLiniiAudio::paintButton(QWidget* button, bool lineActive)
{
    fill(button, QPalette::Button, buttonColour(lineActive, button->property(kHovered).toBool()));
}

bool TLiniiAudio::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* button = qobject_cast<QWidget*>(watched);
        if (button != nullptr) {
            button->setProperty(kHovered, event->type() == QEvent::Enter);
            bool lineActive = true;
            for (int n = 1; n <= kLines; ++n) {
                const auto& buttons = m_controls[static_cast<size_t>(n - 1)].But;
                if (std::find(buttons.begin(), buttons.end(), button) != buttons.end())
                    lineActive = m_lines.player(n).lineActive();
            }
            paintButton(button, lineActive);
        }
    }
    return QDialog::eventFilter(watched, event);
}
