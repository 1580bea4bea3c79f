// "Join Selected Files" off the UI thread. The engine's join blocks its
// caller until the joined file is written, so it runs on a thread of its
// own: the window keeps drawing, the first media's row shows the progress
// the engine posts, and a stop of that media (its row's Stop, Stop
// Converting, closing the program) ends the join with nothing left.
#pragma once
#include "platform/thread.h"
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

class IVXMMedia;

class CMediaJoinRun {
public:
    using JoinFn = std::function<void(IVXMMedia* base, std::vector<IVXMMedia*> others, const std::wstring& folder)>;

    // The media stay the caller's, alive until the run has ended.
    CMediaJoinRun(IVXMMedia* base, std::vector<IVXMMedia*> others, std::wstring folder, JoinFn join);
    // Stops the join and waits for its end.
    ~CMediaJoinRun();
    CMediaJoinRun(const CMediaJoinRun&) = delete;
    CMediaJoinRun& operator=(const CMediaJoinRun&) = delete;

    // Runs the join; `doneMessage` (lParam the first media) goes to `notify`
    // once it has returned. False when no thread can start.
    bool Start(HWND notify, UINT doneMessage);
    // A media the join reads.
    bool Holds(const IVXMMedia* media) const;
    IVXMMedia* Base() const { return m_base; }

private:
    IVXMMedia* m_base;
    std::vector<IVXMMedia*> m_others;
    std::wstring m_folder;
    JoinFn m_join;
    CMessageThread m_thread;
};
