#include "recorder/audio/device/devicenotificationqueue.h"

#include <chrono>

void DeviceNotificationQueue::post(DeviceNotification notification)
{
    std::lock_guard lock(m_mutex);
    m_notifications.push_back(std::move(notification));
    // Waking under the lock keeps disconnectOwner() a clean cut: after it returns, the owner
    // is never woken again.
    if (!m_wakePending && m_wakeOwner) {
        m_wakePending = true;
        m_wakeOwner();
    }
    m_posted.notify_all();
}

std::optional<DeviceNotification> DeviceNotificationQueue::take()
{
    std::lock_guard lock(m_mutex);
    if (m_notifications.empty())
        return std::nullopt;
    DeviceNotification next = std::move(m_notifications.front());
    m_notifications.pop_front();
    return next;
}

bool DeviceNotificationQueue::waitForNotification(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !m_notifications.empty(); });
}

void DeviceNotificationQueue::wakeHandled()
{
    std::lock_guard lock(m_mutex);
    m_wakePending = false;
}

void DeviceNotificationQueue::disconnectOwner()
{
    std::lock_guard lock(m_mutex);
    m_wakeOwner = nullptr;
}
