#pragma once

#include "recorder/browser/designcolour.h"

// The colours of the dialogs' "Setează", "Renunţă" and "Iniţializare" buttons: while the
// pointer is over one, and otherwise.
inline constexpr DesignColour kButtonHoverColour{0x48A4FF};
inline constexpr DesignColour kButtonColour{0xE4A063};
