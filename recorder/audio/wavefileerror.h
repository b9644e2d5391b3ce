#pragma once

#include <QString>
#include <stdexcept>

// A wave could not be loaded from or saved to a file or stream; the message names the file and
// the reason. A file that loads but is not a wave is no error: the wave is then not valid.
class WaveFileError : public std::runtime_error
{
public:
    explicit WaveFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
