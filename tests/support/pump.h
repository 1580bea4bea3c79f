// Waits of the UI tests: they run the UI thread's work until what the test
// checks has happened. PumpUntil has the test's own time-out as its only
// limit; WaitFor, the wait of the window tests, fails the test on its own
// after a deadline that a busy machine does not reach.
#pragma once
#include "platform/events.h"
#include "platform/messages.h"
#include "ui/UIMessagePump.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace vxmtest {

// The longest one wait of a window test lasts.
inline constexpr std::chrono::seconds kWaitDeadline{60};

// Runs Qt events and the UI thread's posted messages until `done` holds, or
// until `deadline` when one is given; whether `done` held.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
{
    while (!done()) {
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
        CEvent tick(true, false);
        WaitWithMessageLoop(tick, 10);
    }
    return true;
}

// Serves the UI thread until `done` holds. Past kWaitDeadline the test
// fails where it waited, naming `what`, and false comes back.
inline bool WaitFor(const std::string& what, const std::function<bool()>& done,
                    const std::source_location where = std::source_location::current())
{
    std::fprintf(stderr, "  waiting: %s\n", what.c_str());
    if (PumpUntil(done, std::chrono::steady_clock::now() + kWaitDeadline)) return true;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "waited " << kWaitDeadline.count() << " s in vain for: " << what;
    return false;
}

// Serves what is queued for the UI thread now (Qt events, deferred deletes,
// posted messages, due timers) until nothing is left; it does not wait.
inline void PumpPending()
{
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const bool served = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        PumpThreadMessages();
        MSG queued;
        if (!served && !PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE)) return;
    }
}

}  // namespace vxmtest
