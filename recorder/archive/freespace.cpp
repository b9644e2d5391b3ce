#include "recorder/archive/freespace.h"

#include <sys/statvfs.h>

std::optional<DiskSpace> FileSystemFreeSpace::space() const
{
    struct statvfs fs = {};
    if (::statvfs(m_native.constData(), &fs) != 0)
        return std::nullopt;
    const auto unit = static_cast<qint64>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
    return DiskSpace{static_cast<qint64>(fs.f_blocks) * unit,
                     static_cast<qint64>(fs.f_bavail) * unit};
}
