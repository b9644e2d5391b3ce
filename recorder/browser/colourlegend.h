#pragma once

#include "recorder/browser/calllistdisplay.h"

#include <QFrame>
#include <array>

class QLabel;

// The legend of the call list's colour sets: one line per set, drawn in the set's font and
// background, naming the rows it colours. A pop-up: a click elsewhere or Escape closes it.
class ColourLegend : public QFrame
{
    Q_OBJECT

public:
    explicit ColourLegend(QWidget* parent = nullptr);

    // The sets and the captions of `display`.
    void showSets(const CallListDisplay& display);
    // Shown with its top left corner at `globalPos`, moved to stay on the screen.
    void popup(const QPoint& globalPos);

    std::array<QLabel*, 4> Sample{};
};
