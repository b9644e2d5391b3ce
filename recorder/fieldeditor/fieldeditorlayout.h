#pragma once

#include "recorder/fieldeditor/fieldeditorproperties.h"
#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The width in pixels of a title text in the title font. The widget passes the font's metrics;
// tests pass a fixed width per character. Taking the measurement as an input keeps the layout
// free of any display and the same on every machine.
using TitleWidth = std::function<int(const QString&)>;

// Where the generated controls of one field go, and their names.
struct FieldPlacement
{
    int fieldIndex = 0; // index into the settings, in field order
    QString titleName;  // field + "titlu"
    QString editorName; // field + "camp"
    QString buttonName; // field + "buton"
    QRect title;
    std::optional<QRect> editor; // set when the editor is shown
    std::optional<QRect> button; // set when the button is shown
};

// The rebuild: the positions and sizes of every field's title, editor and button inside a
// panel of `panel` pixels, flowing in columns (`Vertical`) or rows (`Horizontal`). Fields
// with neither an editor nor a button are left out.
std::vector<FieldPlacement> layoutFields(const std::vector<FieldSettings>& fields,
                                         DesignStile stile, QSize panel,
                                         const TitleWidth& titleWidth);
