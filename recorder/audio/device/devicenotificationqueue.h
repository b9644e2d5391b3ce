#pragma once

#include "recorder/audio/device/devicenotification.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The notifications of one open device, from its thread (or the component itself) to the
// component, in order. Posting wakes the owner once per batch through `wakeOwner` (a posted
// event to the component), and wakes a waiter in waitForNotification, so that WaitForStart
// and WaitForStop can take the component's own notifications without running the owner's
// event loop.
class DeviceNotificationQueue
{
public:
    explicit DeviceNotificationQueue(std::function<void()> wakeOwner)
        : m_wakeOwner(std::move(wakeOwner))
    {}

    // Any thread.
    void post(DeviceNotification notification);

    // The owner's thread: the next notification, if any.
    std::optional<DeviceNotification> take();
    // The owner's thread: waits at most `timeoutMs` for a notification to be there.
    bool waitForNotification(int timeoutMs);
    // The owner's thread, before handling a wake-up: the next post wakes it again.
    void wakeHandled();
    // The owner's thread: no more wake-ups, for a component that lets go of its device thread
    // (or is destroyed) while the thread may still post.
    void disconnectOwner();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<DeviceNotification> m_notifications;
    std::function<void()> m_wakeOwner;
    bool m_wakePending = false;
};
