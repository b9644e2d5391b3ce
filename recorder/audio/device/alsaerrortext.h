#pragma once

#include <QString>

// The audio system's text for a result code: ALSA codes are negative errno values (a positive
// value is read as the same errno). Empty for 0.
QString alsaErrorText(int code);
