#pragma once

#include <QByteArray>

// The silent template from which every line segment starts: a 46-byte line-format wave with
// two samples of silence. It is written with the 16-byte form of the "fmt " chunk; the first
// append rewrites it in the 18-byte form. A segment needs these two samples because a wave
// without samples cannot take an insert.
QByteArray lineTemplateImage();
