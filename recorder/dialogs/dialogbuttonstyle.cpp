#include "recorder/dialogs/dialogbuttonstyle.h"

#include "recorder/dialogs/dialogbuttons.h"

#include <QColor>
#include <QPushButton>

namespace {

QString cssColour(DesignColour colour)
{
    return QColor::fromRgb(colour.argb()).name();
}

} // namespace

QString hoverButtonStyleSheet()
{
    return QStringLiteral("QPushButton { background-color: %1; } "
                          "QPushButton:hover { background-color: %2; }")
        .arg(cssColour(kButtonColour), cssColour(kButtonHoverColour));
}

void setDialogButtonStyle(QPushButton* button)
{
    button->setStyleSheet(hoverButtonStyleSheet());
    button->setAutoDefault(false);
    button->setDefault(false);
}

void disableDefaultButtons(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
