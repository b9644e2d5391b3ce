#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <netinet/in.h>

class QObject;

struct HostLookupResult
{
    // 0 when the name was found, otherwise the Winsock code of the failure.
    int error = 0;
    // The first IPv4 address of the name (network byte order).
    in_addr address{};
};

// Looks up the IPv4 address of a host name without blocking the calling thread: getaddrinfo()
// runs on a thread of its own (a DNS time-out can last many seconds), and the result is posted
// to the thread of `context`, where `done` runs from the event loop, never from inside the
// constructor.
//
// Destroying the lookup cancels it: `done` is not called afterwards, even when the result
// was already on its way. The worker thread itself cannot be interrupted; it ends when the
// resolver answers and then finds nobody waiting.
class HostLookup
{
public:
    using Done = std::function<void(const HostLookupResult&)>;

    HostLookup(const QString& host, QObject* context, Done done);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // The lookup as the worker thread runs it.
    static HostLookupResult resolve(const QByteArray& host);

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
};
