#pragma once

#include <QtGlobal>
#include <cerrno>
#include <unistd.h>

// Writes all `size` bytes at `offset` of the open file, going on after partial writes and
// interruptions; false when the file takes no more.
inline bool writeAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}
