#pragma once

#include <QString>
#include <optional>

// The size and free space of a file system, in bytes.
struct DiskSpace
{
    qint64 totalBytes = 0;
    // What an unprivileged writer may still use.
    qint64 freeBytes = 0;
};

// Where the disk guard learns the free space. The running recorder asks the file system of the
// program folder; tests give the numbers they need.
class FreeSpaceSource
{
public:
    virtual ~FreeSpaceSource() = default;
    // nullopt when the file system cannot be asked.
    virtual std::optional<DiskSpace> space() const = 0;
};

// The file system that holds `path` (statvfs: a single system call, no allocation).
class FileSystemFreeSpace final : public FreeSpaceSource
{
public:
    explicit FileSystemFreeSpace(QString path)
        : m_path(std::move(path)), m_native(m_path.toLocal8Bit())
    {}
    std::optional<DiskSpace> space() const override;

private:
    QString m_path;
    QByteArray m_native;
};
