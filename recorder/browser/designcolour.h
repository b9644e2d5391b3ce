#pragma once

#include <QtGlobal>
#include <optional>

// The roles of the desktop palette a system colour stands for. The windows map each one to the
// QPalette role of the same name; the engine names them without linking Qt Gui.
enum class PaletteRole
{
    Window,
    WindowText,
    Base,
    Text,
    Button,
    ButtonText,
    Light,
    Midlight,
    Mid,
    Dark,
    Shadow,
    Highlight,
    HighlightedText,
    Link,
    PlaceholderText,
    ToolTipBase,
    ToolTipText,
};

// A colour as the settings store it: 0x00BBGGRR, or 0xFF0000nn for the system colour number nn
// (24 is the tooltip background).
struct DesignColour
{
    quint32 value = 0;

    bool isSystem() const { return (value & 0xFFFFFF00u) == 0xFF000000u; }
    int systemNumber() const { return int(value & 0xFFu); }
    // The red, green and blue parts of a plain colour. A value whose top byte is neither 0x00
    // nor a system colour's is read from its low three bytes.
    int red() const { return int(value & 0xFFu); }
    int green() const { return int((value >> 8) & 0xFFu); }
    int blue() const { return int((value >> 16) & 0xFFu); }
    // 0xAARRGGBB with full opacity, the form QColor::fromRgb(QRgb) takes.
    quint32 argb() const
    {
        return 0xFF000000u | (quint32(red()) << 16) | (quint32(green()) << 8) | quint32(blue());
    }
    // The palette role nearest to the system colour; nullopt for a plain colour and for a
    // system number the desktop does not define (the grid's own colour then stays).
    std::optional<PaletteRole> paletteRole() const;

    friend bool operator==(const DesignColour&, const DesignColour&) = default;
};
