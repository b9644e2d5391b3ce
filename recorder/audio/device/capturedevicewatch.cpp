#include "recorder/audio/device/capturedevicewatch.h"

#include "shared/guarded.h"

#include <QThread>

CaptureDeviceWatch::CaptureDeviceWatch(Lister lister, QObject* parent)
    : QObject(parent), m_lister(std::move(lister))
{
    connect(&m_timer, &QTimer::timeout, this, &CaptureDeviceWatch::listNow);
}

CaptureDeviceWatch::~CaptureDeviceWatch()
{
    m_timer.stop();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void CaptureDeviceWatch::start(int intervalMs)
{
    m_listed = false;
    m_timer.start(intervalMs);
    listNow();
}

void CaptureDeviceWatch::stop()
{
    m_timer.stop();
}

void CaptureDeviceWatch::listNow()
{
    // One listing at a time: a slow one makes the next wait for the following tick.
    if (m_thread)
        return;
    auto result = std::make_shared<QList<CaptureDevice>>();
    m_result = result;
    m_thread = QThread::create([lister = m_lister, result] {
        guarded("listing the capture devices", [&] { *result = lister(); });
    });
    connect(m_thread, &QThread::finished, this, &CaptureDeviceWatch::listingDone);
    m_thread->start();
}

void CaptureDeviceWatch::listingDone()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const bool changed = !m_listed || *m_result != m_devices;
    m_devices = *m_result;
    m_listed = true;
    if (changed)
        Q_EMIT devicesChanged();
}
