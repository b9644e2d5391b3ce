#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The style sheet that gives a dialog button its colour, and the hover colour while the
// pointer is over it.
QString hoverButtonStyleSheet();
// Gives `button` those colours; it confirms only when clicked or activated with Space, never
// by an Enter pressed elsewhere in the dialog.
void setDialogButtonStyle(QPushButton* button);
// Every push button below `dialog` stops being a default button, so that Enter in a box never
// stores or closes silently.
void disableDefaultButtons(QWidget* dialog);
