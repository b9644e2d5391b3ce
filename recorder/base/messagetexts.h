#pragma once

#include <QString>
#include <array>

// The recorder's translated message texts, index 0 to 39: status lines, event lines and some
// stored values. An entry that was never filled is an empty text.
using MessageTexts = std::array<QString, 40>;

// The text at `index`, empty when out of range.
inline const QString& messageText(const MessageTexts& texts, int index)
{
    static const QString kEmpty;
    return index >= 0 && index < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(index)]
                                                                : kEmpty;
}
