// "Join Selected Files" of a file media object while it runs on its caller's
// thread: its runner is the media's conversion runner meanwhile, so state,
// position, pause and progress answer for it, and a stop from another thread
// ends it and returns once its files are gone.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class CCmdFFplay;
class CVXMMediaBase;

class CJoinGate {
public:
    CJoinGate() = default;
    CJoinGate(const CJoinGate&) {}  // a copy of the media runs no join
    CJoinGate& operator=(const CJoinGate&) = delete;

    // The runner becomes the media's conversion runner for a join of
    // `lengthMs`; false when the media converts or joins already.
    bool Begin(CVXMMediaBase& media, CCmdFFplay& runner, int lengthMs);
    // The join has ended and cleaned up: the runner leaves the media.
    void End(CVXMMediaBase& media);
    // Stops the running join and waits for its end; without one runs
    // `otherwise` (no join can begin meanwhile).
    void Stop(CVXMMediaBase& media, const std::function<void()>& otherwise);
    // Runs `start` unless a join runs (none can begin meanwhile); false when one runs.
    bool UnlessJoining(const std::function<void()>& start);
    // The length of the running join's inputs (ms); -1 when none runs.
    int Length() const { return m_length.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    CCmdFFplay* m_runner = nullptr;
    std::atomic<int> m_length{-1};
};
