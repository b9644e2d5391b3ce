#include "recorder/intake/socket/hostlookup.h"

#include "recorder/intake/socket/winsockerrors.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

// What the worker thread and the owner share. `context` is cleared by the owner on cancel;
// the worker posts only while holding the mutex and seeing a context, so a context that is
// about to be destroyed is never posted to.
struct HostLookup::Pending
{
    std::mutex mutex;
    QObject* context = nullptr;
    Done done;
};

HostLookup::HostLookup(const QString& host, QObject* context, Done done)
    : m_pending(std::make_shared<Pending>())
{
    m_pending->context = context;
    m_pending->done = std::move(done);
    std::thread([pending = m_pending, name = host.toUtf8()] {
        const HostLookupResult result = resolve(name);
        const std::lock_guard lock(pending->mutex);
        if (pending->context == nullptr)
            return;
        // Runs on the context's thread. The owner may have cancelled between the post and
        // the delivery: look again there (cancel runs on that thread too).
        QMetaObject::invokeMethod(
            pending->context,
            [pending, result] {
                Done finished;
                {
                    const std::lock_guard innerLock(pending->mutex);
                    if (pending->context == nullptr)
                        return;
                    pending->context = nullptr;
                    finished = std::move(pending->done);
                }
                finished(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

HostLookup::~HostLookup()
{
    const std::lock_guard lock(m_pending->mutex);
    m_pending->context = nullptr;
    m_pending->done = nullptr;
}

HostLookupResult HostLookup::resolve(const QByteArray& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    HostLookupResult result;
    const int rc = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (rc != 0) {
        result.error = winsock::fromResolver(rc, errno);
        return result;
    }
    if (found == nullptr || found->ai_addr == nullptr) {
        result.error = winsock::WSANO_DATA;
    } else {
        sockaddr_in address{};
        std::memcpy(&address, found->ai_addr, sizeof address);
        result.address = address.sin_addr;
    }
    ::freeaddrinfo(found);
    return result;
}
