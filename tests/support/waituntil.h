#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Looks at `done` every 200 ms until it holds or `timeoutMs` has passed; returns whether it
// held. For end-to-end tests that wait on other processes.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}
