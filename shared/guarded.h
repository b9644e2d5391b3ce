#pragma once

#include <QtGlobal>
#include <exception>

// Runs `work`. A failure it throws is written as a warning that names `where`, and is not
// passed on: the caller goes on as if the work had been skipped. True when the work ran to its
// end. For steps whose failure must not stop the steps after them; the warning is the
// administrator's trace of what was skipped.
template <typename Work> bool guarded(const char* where, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown failure", where);
    }
    return false;
}
