#include "recorder/browser/playbackpositionbar.h"

#include "recorder/browser/positionbarmodel.h"
#include "shared/translationstore.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kFramePx = 1;

// What a screen reader is told of the bar: a slider whose value is the position in
// milliseconds, said as the position text.
class PositionBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PositionBarAccessible(PlaybackPositionBar* bar)
        : QAccessibleWidget(bar, QAccessible::Slider), m_bar(bar)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return m_bar->model().valueText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return m_bar->model().positionMs(); }
    void setCurrentValue(const QVariant& value) override
    {
        const int width = m_bar->trackWidth();
        m_bar->model().seekToX(
            PositionBarModel::xOfPosition(value.toLongLong(), width, m_bar->model().lengthMs()),
            width);
    }
    QVariant maximumValue() const override { return m_bar->model().lengthMs(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return PositionBarModel::kKeyStepMs; }

private:
    PlaybackPositionBar* m_bar;
};

QAccessibleInterface* positionBarAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("PlaybackPositionBar"))
        if (auto* bar = qobject_cast<PlaybackPositionBar*>(object))
            return new PositionBarAccessible(bar);
    return nullptr;
}

} // namespace

PlaybackPositionBar::PlaybackPositionBar(PositionBarModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(positionBarAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("PositionBar"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Poziția redării"));
    setVisible(m_model.shown());
    connect(&m_model, &PositionBarModel::changed, this, &PlaybackPositionBar::modelChanged);
}

void PlaybackPositionBar::applyTexts(const TranslationStore& tr)
{
    setAccessibleName(tr.GetTranslation(QStringLiteral("ID1200")));
    setToolTip(tr.GetTranslation(QStringLiteral("ID1201")));
}

int PlaybackPositionBar::trackWidth() const
{
    return std::max(1, width() - 2 * kFramePx);
}

QSize PlaybackPositionBar::sizeHint() const
{
    return {400, kHeightPx};
}

void PlaybackPositionBar::modelChanged()
{
    const bool wasShown = isVisibleTo(parentWidget());
    setVisible(m_model.shown());
    if (!m_model.shown()) {
        m_toldValue.clear();
        return;
    }
    update();
    const QString value = m_model.valueText();
    if (wasShown && value != m_toldValue && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_model.positionMs());
        QAccessible::updateAccessibility(&event);
    }
    m_toldValue = value;
}

void PlaybackPositionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect track = rect().adjusted(kFramePx, kFramePx, -kFramePx, -kFramePx);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    painter.fillRect(track, palette().color(QPalette::Base));
    const int columns = track.width();
    const qint64 length = m_model.lengthMs();
    const int playedTo = PositionBarModel::xOfPosition(m_model.positionMs(), columns, length);
    const QColor played = palette().color(QPalette::Highlight);
    const QColor ahead = palette().color(QPalette::Dark);
    const int middle = track.top() + track.height() / 2;
    const int half = std::max(1, track.height() / 2 - 1);
    const WavePeaks* peaks = m_model.waveform().ready() ? &m_model.waveform().peaks() : nullptr;
    for (int column = 0; column < columns; ++column) {
        const WavePeak peak = peaks != nullptr ? peaks->column(column, columns) : WavePeak{};
        // Upwards is louder above the line, as in every wave display; silence is a dot.
        const int top = middle - int(peak.high * float(half));
        const int bottom = middle - int(peak.low * float(half));
        painter.setPen(column <= playedTo ? played : ahead);
        painter.drawLine(track.left() + column, top, track.left() + column, std::max(top, bottom));
    }
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(track.left() + playedTo, track.top(), track.left() + playedTo, track.bottom());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PlaybackPositionBar::seekToPointer(int x)
{
    // A drag seeks once per column it crosses, not once per mouse event.
    const int column = std::clamp(x - kFramePx, 0, trackWidth() - 1);
    if (column == m_lastSeekColumn)
        return;
    m_lastSeekColumn = column;
    m_model.seekToX(column, trackWidth());
}

void PlaybackPositionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_lastSeekColumn = -1;
    seekToPointer(event->position().toPoint().x());
    event->accept();
}

void PlaybackPositionBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    seekToPointer(event->position().toPoint().x());
    event->accept();
}

void PlaybackPositionBar::keyPressEvent(QKeyEvent* event)
{
    // With a modifier the key is the window's (Alt+Left is "Înapoi", Ctrl+Home the list's).
    if (event->modifiers() == Qt::NoModifier && m_model.seekByKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
