/*
 * Runs one join on a CMessageThread and posts the done message, with the base media as lParam,
 * whether the join returns or fails. The destructor keeps stopping the base media until the thread
 * has ended.
 */
#include "MediaJoinRun.h"

#include "IVXMMedia.h"
#include "Log.h"
#include "platform/messages.h"

#include <algorithm>

CMediaJoinRun::CMediaJoinRun(IVXMMedia* base, std::vector<IVXMMedia*> others, std::wstring folder, JoinFn join)
    : m_base(base), m_others(std::move(others)), m_folder(std::move(folder)), m_join(std::move(join))
{
}

CMediaJoinRun::~CMediaJoinRun()
{
    // A join that had not begun when the stop came is stopped again.
    while (m_thread.IsRunning()) {
        // Repeated every 50 ms, so a stop that came before the join began still reaches it.
        m_base->StopConvert();
        m_thread.Join(50);
    }
}

bool CMediaJoinRun::Start(HWND notify, UINT doneMessage)
{
    // Captures `this`: the run must outlive the thread, which the destructor ensures.
    auto done = [this, notify, doneMessage] { PostMessage(notify, doneMessage, 0, reinterpret_cast<LPARAM>(m_base)); };
    return m_thread.Start(
        [this, done](CMessageThread&) {
            m_join(m_base, m_others, m_folder);
            done();
        },
        [done](const std::string& what) {
            LogError("CMediaJoinRun", "The join failed: %s", what.c_str());
            done();
        });
}

bool CMediaJoinRun::Holds(const IVXMMedia* media) const
{
    // Null is never held.
    return media && (media == m_base || std::find(m_others.begin(), m_others.end(), media) != m_others.end());
}
