/*
 * Lets one join at a time claim a media object's conversion runner slot, with a stop from another
 * thread able to end it. Begin claims the gate and the slot together, or refuses if either is
 * taken. End releases both and wakes any waiting Stop. Stop either runs its fallback or asks the
 * runner to stop and waits for End. UnlessJoining runs its callback under the gate's mutex, so no
 * join can begin while it runs. Begin and End both take m_mutex before ConvertRunnerLock, and
 * keeping that one order avoids a lock-order deadlock.
 */
#include "JoinGate.h"

#include "CmdFFplay.h"
#include "VXMMediaBase.h"

#include <algorithm>

bool CJoinGate::Begin(CVXMMediaBase& media, CCmdFFplay& runner, int lengthMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> slot(ConvertRunnerLock());
    // Refused when this gate already has a join, the media already has a conversion runner, or the
    // media is being released.
    if (m_runner || media.m_pConvertRunner || media.m_bReleasing)
        return false;
    media.m_pConvertRunner = &runner;
    m_runner = &runner;
    // A negative length is stored as 0, because -1 means that no join runs.
    m_length = std::max(lengthMs, 0);
    return true;
}

void CJoinGate::End(CVXMMediaBase& media)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::lock_guard<std::mutex> slot(ConvertRunnerLock());
        // The slot is cleared only if it still holds this join's runner, so a runner set there by
        // other code is left alone.
        if (media.m_pConvertRunner == m_runner)
            media.m_pConvertRunner = nullptr;
        m_runner = nullptr;
        m_length = -1;
    }
    // Notified after the locks are dropped, so a woken Stop can take m_mutex at once.
    m_ended.notify_all();
}

void CJoinGate::Stop(CVXMMediaBase& media, const std::function<void()>& otherwise)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_runner) {
        if (otherwise)
            otherwise();
        return;
    }
    if (media.m_hPauseEvent)
        media.m_hPauseEvent->Set();  // a paused join must see the stop
    // Called with m_mutex held; the wait below releases it so End can run and clear m_runner.
    m_runner->RequestStop();
    m_ended.wait(lock, [this] { return m_runner == nullptr; });
}

bool CJoinGate::UnlessJoining(const std::function<void()>& start)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_runner)
        return false;
    // The callback runs while m_mutex is held, so it must not call this gate's Begin, End, Stop or
    // UnlessJoining: the mutex is not recursive and the call would deadlock.
    start();
    return true;
}
