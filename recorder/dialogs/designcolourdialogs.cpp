#include "recorder/dialogs/designcolourdialogs.h"

#include "recorder/browser/calllistdelegate.h"

#include <QColorDialog>
#include <QWidget>

DesignColour designColourOf(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return DesignColour{quint32(rgb.red()) | (quint32(rgb.green()) << 8) |
                        (quint32(rgb.blue()) << 16)};
}

std::optional<DesignColour> chooseDesignColour(DesignColour current, const QString& title,
                                               QWidget* parent)
{
    QColor preset = resolveDesignColour(current, parent ? parent->palette() : QPalette());
    if (!preset.isValid())
        preset = Qt::white;
    QColorDialog dialog(preset, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return designColourOf(dialog.selectedColor());
}
