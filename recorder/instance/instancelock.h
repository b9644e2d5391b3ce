#pragma once

#include <QString>
#include <optional>

// Which process owns a program folder, decided by the kernel: an exclusive flock() on the file
// "Data/Calvetra.lock", taken before the recorder writes anything and held until the process
// ends. The kernel lets go of it when its holder dies, however it dies (kill -9, a crash, the
// out-of-memory killer), whatever user or runtime folder the next start sees. The descriptor is
// closed on exec, so no program the recorder starts keeps the folder locked.
//
// The holder also writes into the file its process id and the private folder of its endpoints,
// so that a later start of another session (another XDG_RUNTIME_DIR) can still find it.
class InstanceLock
{
public:
    static inline const QString kFileName = QStringLiteral("Calvetra.lock");

    enum class Outcome
    {
        Held,          // this process holds the lock
        HeldByAnother, // another open of the file holds it
        Failed,        // the file cannot be opened or locked (see the error)
    };

    // What the holder wrote into the file.
    struct Holder
    {
        qint64 pid = 0;
        // Ends with "/"; empty when the holder has no endpoints, none when it has not said
        // yet.
        std::optional<QString> privateFolder;
    };

    // `dataFolder` ends with "/".
    explicit InstanceLock(const QString& dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries to take the lock without waiting; creates the file (0600) when it is missing. A
    // file that is not a regular file (a link, a folder, a FIFO) is refused. Taking it empties
    // the file: what a previous holder wrote no longer holds.
    Outcome tryAcquire(QString* error);
    bool isHeld() const { return m_held; }
    QString path() const { return m_path; }
    QString dataFolder() const { return m_dataFolder; }

    // The holder writes who it is and where its endpoints are. False with the reason when the
    // file cannot be written (it was opened read-only).
    bool describeHolder(const QString& privateFolder, QString* error);

    // What the holder of the lock of `dataFolder` wrote; none when nothing readable is there.
    static std::optional<Holder> readHolder(const QString& dataFolder);

private:
    QString m_dataFolder;
    QString m_path;
    int m_fd = -1;
    bool m_writable = false;
    bool m_held = false;
};
