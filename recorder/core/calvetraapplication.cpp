#include "recorder/core/calvetraapplication.h"

#include <exception>

bool CalvetraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qWarning("Calvetra: an event handler failed and was passed over: %s", e.what());
    } catch (...) {
        qWarning("Calvetra: an event handler failed and was passed over");
    }
    return false;
}
