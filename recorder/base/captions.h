#pragma once

#include <QString>

// A caption as the accessible name of its control: without blanks around it and without the
// separator after it ("Data : " is "Data").
inline QString accessibleCaption(const QString& caption)
{
    QString out = caption.trimmed();
    while (out.endsWith(u':'))
        out.chop(1);
    return out.trimmed();
}

// Gives a control (label, button, check box, action) its caption, assigned as it is (an empty
// text too), and the caption as its accessible name; an empty caption leaves the accessible
// name it had, so that the control can still be found and read out.
template <typename Control> void setCaption(Control* control, const QString& caption)
{
    control->setText(caption);
    // An action is read out by its text through the button that shows it.
    if constexpr (requires { control->setAccessibleName(caption); }) {
        if (!caption.trimmed().isEmpty())
            control->setAccessibleName(accessibleCaption(caption));
    }
}

// The same for a control named after another one's caption (a box after its label).
template <typename Control> void setAccessibleCaption(Control* control, const QString& caption)
{
    if (!caption.trimmed().isEmpty())
        control->setAccessibleName(accessibleCaption(caption));
}
