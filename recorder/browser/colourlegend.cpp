#include "recorder/browser/colourlegend.h"

#include "recorder/browser/calllistdelegate.h"
#include "recorder/browser/rowlook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The legend's captions before the interface texts are applied.
QString designCaption(int colourSet)
{
    static const std::array<QString, 4> kCaptions{
        QStringLiteral("Înregistrări fără date de apel"), QStringLiteral("Apeluri intrare"),
        QStringLiteral("Apeluri ieșire"), QStringLiteral("Apeluri interne")};
    return kCaptions.at(size_t(colourSet - 1));
}

} // namespace

ColourLegend::ColourLegend(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("ColourLegend"));
    setWindowTitle(QStringLiteral("Legendă culori"));
    setAccessibleName(windowTitle());
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    for (QLabel*& sample : Sample) {
        sample = new QLabel(this);
        sample->setAutoFillBackground(true);
        sample->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(sample);
    }
    showSets(CallListDisplay());
}

void ColourLegend::showSets(const CallListDisplay& display)
{
    const QString title = display.hint(QStringLiteral("ID1116"), QStringLiteral("Legendă culori"));
    setWindowTitle(title);
    setAccessibleName(title);
    for (const ColourLegendEntry& entry : colourLegend()) {
        QLabel* sample = Sample.at(size_t(entry.colourSet - 1));
        const ColourSet& set = display.colourSets.set(entry.colourSet);
        const QString caption =
            display.hint(QString::fromLatin1(entry.captionId), designCaption(entry.colourSet));
        sample->setText(caption);
        sample->setAccessibleName(caption);
        sample->setFont(fontOfSpec(set.font));
        QPalette palette = sample->palette();
        const QColor background = resolveDesignColour(set.background, palette);
        const QColor text = resolveDesignColour(set.font.colour, palette);
        if (background.isValid())
            palette.setColor(QPalette::Window, background);
        if (text.isValid())
            palette.setColor(QPalette::WindowText, text);
        sample->setPalette(palette);
    }
    adjustSize();
}

void ColourLegend::popup(const QPoint& globalPos)
{
    QPoint at = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
}
