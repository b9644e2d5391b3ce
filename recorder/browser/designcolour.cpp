#include "recorder/browser/designcolour.h"

#include <array>

std::optional<PaletteRole> DesignColour::paletteRole() const
{
    if (!isSystem())
        return std::nullopt;
    using R = PaletteRole;
    // Index: the desktop's system colour number; nullopt where it defines none.
    static constexpr std::array<std::optional<PaletteRole>, 31> kRoles = {
        R::Button,          // 0 scroll bar
        R::Dark,            // 1 desktop
        R::Highlight,       // 2 active caption
        R::Mid,             // 3 inactive caption
        R::Window,          // 4 menu
        R::Base,            // 5 window background
        R::Shadow,          // 6 window frame
        R::WindowText,      // 7 menu text
        R::Text,            // 8 window text
        R::HighlightedText, // 9 caption text
        R::Button,          // 10 active border
        R::Button,          // 11 inactive border
        R::Dark,            // 12 application workspace
        R::Highlight,       // 13 highlight
        R::HighlightedText, // 14 highlighted text
        R::Button,          // 15 button face
        R::Dark,            // 16 button shadow
        R::PlaceholderText, // 17 grey text
        R::ButtonText,      // 18 button text
        R::WindowText,      // 19 inactive caption text
        R::Light,           // 20 button highlight
        R::Shadow,          // 21 dark 3D shadow
        R::Midlight,        // 22 3D light
        R::ToolTipText,     // 23 tooltip text
        R::ToolTipBase,     // 24 tooltip background
        std::nullopt,       // 25 not defined
        R::Link,            // 26 hot-tracked item
        R::Highlight,       // 27 active caption gradient
        R::Mid,             // 28 inactive caption gradient
        R::Highlight,       // 29 menu highlight
        R::Window,          // 30 menu bar
    };
    const int n = systemNumber();
    return n < int(kRoles.size()) ? kRoles[size_t(n)] : std::nullopt;
}
