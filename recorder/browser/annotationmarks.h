#pragma once

#include <QIcon>
#include <QRect>

class QPainter;
struct RowAnnotations;

// The marks of a row's annotations: a yellow sheet with lines for a note, a red disc with a
// white bar for an evidence hold. The call list draws them at the right end of a row's date
// cell; the actions that write them show the same pictures.
namespace AnnotationMarks {

// Draws the marks of `annotations` at the right end of `cell`, `margin` pixels from its edge;
// the width taken, margin included.
int draw(QPainter* painter, const QRect& cell, const RowAnnotations& annotations, int margin);

enum class Picture
{
    Note,
    Hold,
    // The hold lifted: the disc in grey.
    LiftedHold,
};
QIcon icon(Picture picture);

} // namespace AnnotationMarks
