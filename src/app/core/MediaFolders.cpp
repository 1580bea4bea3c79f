/*
 * Lists a folder's regular files in name order while noting signs of a DVD or Blu-ray folder,
 * probes within a time limit whether a start folder can be listed, and matches a row's path
 * against another path. The probe runs the listing on its own thread and shares a CProbeState with
 * the caller through a shared_ptr, so either side may end first. A probe that outlives the wait
 * goes to the process-wide CProbeThreads, which joins it once its state says finished: at the next
 * probe, at a count, or when the program ends. Paths are compared only after Normalised has turned
 * backslashes into slashes and dropped trailing slashes.
 */
#include "MediaFolders.h"

#include "Log.h"
#include "NameOrder.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/paths.h"
#include "platform/thread.h"

#include <cctype>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What one probe found; shared by the probe thread and the caller.
struct CProbeState {
    // Guards `finished` and `listable`; the probe thread sets both under it and then signals
    // `done` once.
    std::mutex mutex;
    std::condition_variable done;
    // Set only under the mutex as the thread's last step, so once it reads true the thread has
    // only to unlock and return, and a join on it does not wait on the listing.
    bool finished = false;
    bool listable = false;
};

// Probe threads that outlived their wait. Each ends on its own (the listing
// returns or fails); ended ones are joined at the next probe, the rest when
// the program ends.
class CProbeThreads {
public:
    // Runs at static destruction and joins every kept thread, so the program's end waits for each
    // listing still pending to return or fail.
    ~CProbeThreads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& probe : m_pending)
            if (probe.thread.joinable()) probe.thread.join();
    }
    // Takes a joinable thread that outlived its wait, with its state so that JoinEnded can later
    // tell whether it has ended.
    void Keep(std::thread thread, std::shared_ptr<CProbeState> state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(CPending{std::move(thread), std::move(state)});
    }
    void JoinEnded()
    {
        // The list lock is taken before each state's lock; the probe thread only ever takes its
        // state's lock, so the two cannot wait on each other.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            bool ended;
            {
                std::lock_guard<std::mutex> stateLock(it->state->mutex);
                ended = it->state->finished;
            }
            if (!ended) {
                ++it;
                continue;
            }
            it->thread.join();
            // erase returns the next element, so the loop neither skips nor revisits one.
            it = m_pending.erase(it);
        }
    }
    int Count()
    {
        // Ended probes are joined first, so the count holds only those still running.
        JoinEnded();
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_pending.size());
    }

private:
    struct CPending {
        std::thread thread;
        std::shared_ptr<CProbeState> state;
    };
    std::mutex m_mutex;
    std::list<CPending> m_pending;
};

CProbeThreads& ProbeThreads()
{
    // A function-local static: made by the first probe, destroyed at program end, when its
    // destructor joins the stragglers.
    static CProbeThreads threads;
    return threads;
}

std::wstring VideosFolder()
{
    std::wstring videos = GetUserVideosFolder();
    if (videos.empty()) return std::wstring();
    std::error_code ec;
    // With an error_code nothing throws; a folder that already exists is left as it is, and the
    // is_directory check decides the result.
    fs::create_directories(PathFromWide(videos), ec);
    return fs::is_directory(PathFromWide(videos), ec) ? videos : std::wstring();
}

std::wstring Normalised(std::wstring path)
{
    for (auto& c : path)
        if (c == L'\\') c = L'/';
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    return path;
}

// `inner` is `outer` or lies inside it.
bool Within(const std::wstring& inner, const std::wstring& outer)
{
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    // The character after the prefix must be a slash, so "/media/DVD2" is not within "/media/DVD";
    // an outer "/" takes every path that starts with it.
    return inner.size() == outer.size() || outer == L"/" || inner[outer.size()] == L'/';
}

// VIDEO_TS (the folder's own name, `own`), or VIDEO_TS, BDMV or AACS inside
// it, in any case.
bool IsDiscEntryName(const std::string& name, bool own)
{
    auto same = [&name](const char* marker) {
        // Lengths must match, then each byte is upper-cased; the unsigned char cast keeps toupper
        // defined for bytes above 127, and "video_ts" matches "VIDEO_TS".
        if (name.size() != std::strlen(marker)) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != marker[i]) return false;
        return true;
    };
    // BDMV and AACS count only as entries inside the folder, never as its own name.
    return same("VIDEO_TS") || (!own && (same("BDMV") || same("AACS")));
}

}  // namespace

std::vector<std::wstring> ListFolderFiles(const std::wstring& folder)
{
    bool mayBeDisc = false;
    // The disc flag is worked out and dropped.
    return ListFolderFiles(folder, mayBeDisc);
}

std::vector<std::wstring> ListFolderFiles(const std::wstring& folder, bool& mayBeDisc)
{
    std::vector<std::wstring> files;
    // Normalising first drops a trailing slash, so filename() is the last part: "D:/VIDEO_TS/"
    // gives "VIDEO_TS".
    const fs::path base = PathFromWide(Normalised(folder));
    mayBeDisc = IsDiscEntryName(base.filename().native(), true);
    std::error_code ec;
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        LogInfoW("CVXMMainFrameWnd", L"Cannot list the folder %s", folder.c_str());
        return files;
    }
    // An error while stepping ends the listing; the files found so far are still sorted and
    // returned.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Once set the flag stays set; every entry is checked, files and folders alike.
        if (!mayBeDisc) mayBeDisc = IsDiscEntryName(it->path().filename().native(), false);
        std::error_code entryError;
        // Follows a link; a broken or looping link, a pipe or a device is no regular file.
        if (!it->is_regular_file(entryError) || entryError) continue;
        files.push_back(WideFromPath(it->path()));
    }
    // As file managers show the folder, whatever order the file system keeps.
    SortByName(files);
    return files;
}

// Listable when a directory_iterator can be opened on the path.
std::wstring ProbeDefaultMediaFolder(const std::wstring& folder, std::chrono::milliseconds wait)
{
    return ProbeDefaultMediaFolder(folder, wait, [](const std::wstring& path) {
        std::error_code ec;
        fs::directory_iterator it(PathFromWide(path), ec);
        return !ec;
    });
}

std::wstring ProbeDefaultMediaFolder(const std::wstring& folder, std::chrono::milliseconds wait,
                                     std::function<bool(const std::wstring&)> listable)
{
    // Probes of earlier calls that have since ended are joined here.
    ProbeThreads().JoinEnded();
    // No folder given: no thread, straight to the videos folder.
    if (folder.empty()) return VideosFolder();
    auto state = std::make_shared<CProbeState>();
    // The thread holds its own copies of the folder and the listing and a share of the state, so
    // it needs nothing of the caller after the caller returns.
    std::thread probe([state, folder, listable = std::move(listable)] {
        bool ok = false;
        std::string what;
        // When RunCatching reports a failure, `what` is logged and `ok` stays false; the state is
        // marked finished either way, so the caller is not left waiting out the whole `wait`.
        if (!RunCatching([&] { ok = listable(folder); }, what))
            LogErrorW("CVXMMainFrameWnd", L"The folder %s could not be probed: %S", folder.c_str(), what.c_str());
        std::lock_guard<std::mutex> lock(state->mutex);
        state->listable = ok;
        state->finished = true;
        state->done.notify_all();
    });
    bool finished, found;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate form returns whether `finished` is true, also after a spurious wake; for
        // the default of 2000 ms, a thread still listing after 2 s gives false.
        finished = state->done.wait_for(lock, wait, [&] { return state->finished; });
        found = state->listable;
    }
    if (finished) {
        probe.join();
        if (found) return folder;
    } else {
        LogInfoW("CVXMMainFrameWnd", L"The folder %s did not answer in time", folder.c_str());
        // Destroying a joinable std::thread ends the program, so a late thread must be kept rather
        // than dropped.
        ProbeThreads().Keep(std::move(probe), state);
    }
    // Reached when the folder did not answer in time or could not be listed.
    return VideosFolder();
}

int PendingFolderProbes() { return ProbeThreads().Count(); }

bool IsPathOfRow(const std::wstring& rowPath, const std::wstring& path)
{
    if (rowPath.empty() || path.empty()) return false;
    const std::wstring row = Normalised(rowPath);
    const std::wstring given = Normalised(path);
    // Either may be the outer one: row "D:\" and path "D:/Movies/a.mkv" normalise to "D:" and
    // "D:/Movies/a.mkv", and the second lies within the first.
    return Within(row, given) || Within(given, row);
}
