#pragma once

#include "recorder/browser/designcolour.h"

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

// The design colour (0x00BBGGRR) of a plain colour; the alpha channel is dropped.
DesignColour designColourOf(const QColor& colour);
// A colour dialog (never the platform's own) preset with `current`; the chosen colour, or
// nullopt when it was cancelled.
std::optional<DesignColour> chooseDesignColour(DesignColour current, const QString& title,
                                               QWidget* parent);
