#pragma once

#include "recorder/browser/rowlook.h"

#include <QImage>
#include <array>

// The three pictures drawn over the call-type cell of a row with a recording: a green speech
// bubble with sound waves for a voice recording, a grey square with a slash for a recording
// that is not voice, and a blue play triangle for the recording loaded in the player. Shapes and
// colours differ, so that each reads apart from the others at any size and to a reader who
// cannot tell green from blue.
class RowIcons
{
public:
    // The size the pictures are drawn at; the grid stretches them over the cell.
    static constexpr int kWidth = 48;
    static constexpr int kHeight = 18;

    RowIcons();

    // The picture of `icon`; a null image for RowIcon::None.
    const QImage& picture(RowIcon icon) const;

private:
    std::array<QImage, 3> m_pictures;
    QImage m_none;
};
