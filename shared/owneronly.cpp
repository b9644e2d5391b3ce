#include "shared/owneronly.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>

namespace {

// nftw() takes no context: the count of the walk in progress (one walk at a time per thread).
thread_local int t_changed = 0;

int repairEntry(const char* path, const struct stat* st, int type, struct FTW*)
{
    if (type == FTW_SL || type == FTW_SLN || type == FTW_NS)
        return 0;
    const mode_t mode = st->st_mode & 07777;
    if ((mode & 077) == 0)
        return 0;
    if (::chmod(path, mode & ~mode_t(077)) == 0)
        ++t_changed;
    else
        qWarning("making %s owner-only: %s", path, std::strerror(errno));
    return 0;
}

} // namespace

namespace OwnerOnly {

void restrictNewFiles()
{
    ::umask(077);
}

int repairTree(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return 0;
    t_changed = 0;
    if (::nftw(name.constData(), repairEntry, 16, FTW_PHYS | FTW_MOUNT) != 0)
        qWarning("making %s owner-only: %s", name.constData(), std::strerror(errno));
    return t_changed;
}

} // namespace OwnerOnly
