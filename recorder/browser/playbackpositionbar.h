#pragma once

#include <QWidget>

class PositionBarModel;
class TranslationStore;

// The position bar under the call list: the waveform of the recording loaded in the player,
// the part played in the highlight colour, and a line at the position. A click or a drag
// seeks there; with the focus, the arrow keys, Page Up, Page Down, Home and End seek as
// PositionBarModel says. Shown only while a recording is loaded. For a screen reader it is a
// slider whose value is the position as text ("00:01:05 / 00:05:00").
class PlaybackPositionBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeightPx = 48;

    explicit PlaybackPositionBar(PositionBarModel& model, QWidget* parent = nullptr);

    // The accessible name and the tooltip in the interface language.
    void applyTexts(const TranslationStore& tr);
    PositionBarModel& model() const { return m_model; }
    // The columns of the waveform: the bar less its frame.
    int trackWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void modelChanged();
    void seekToPointer(int x);

    PositionBarModel& m_model;
    int m_lastSeekColumn = -1;
    // The value a screen reader was last told: it hears of a change once a second, not at
    // every tick.
    QString m_toldValue;
};
