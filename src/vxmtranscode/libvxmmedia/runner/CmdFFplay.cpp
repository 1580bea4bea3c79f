/*
 * Runs one step of a job and tells a monitor thread when it ends. FFmpeg, WMV join and APE steps
 * run through hooks on an in-process worker thread (or, by RunHere, on the caller's thread), and
 * the runner's mode chooses the player, transcoder or probe hook for FFmpeg steps. Any other step
 * runs as a child process. Open calls LaunchJob, and in mode 2 a child step also gets a watcher
 * thread that reads the tool's error stream, waits for the end and posts WM_VXM_JOB_FINISHED; an
 * in-process worker posts that itself through WorkerDone. m_workerLock guards the worker thread,
 * child process and done event, while m_openLock keeps an end message from being posted before
 * Open has returned. RequestStop raises the stop flags and interrupts a child. Close joins the
 * watcher and worker and reaps the child, asking them to stop or killing the child when one second
 * is not enough.
 */
#include "CmdFFplay.h"
#include "tool_log.h"

#include "EngineLog.h"
#include "RunnerHooks.h"
#include "VXMMediaBase.h"
#include "VXMMessages.h"
#include "cmdutils.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <cerrno>
#include <cwctype>

namespace {

constexpr const char* kLogCategory = "CCmdFFplay";
// How long Close waits before it asks a worker to stop or kills a child.
constexpr DWORD kCloseWaitMs = 1000;

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The trailing separator is kept: "/a/b/c.mp4" gives "/a/b/", and a bare name gives an empty
// string.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

std::mutex& ConvertRunnerLock()
{
    // This lock is shared by every runner of the process. It guards the check of the media's
    // runner pointers before a message is posted.
    static std::mutex lock;
    return lock;
}

// Only interpreter lines are translated. del and erase become "rm -f --" with their files. ren
// with two names becomes "mv -n", with the new name placed in the old file's folder, so "ren
// /a/x.tmp x.mp4" gives "mv -n -- /a/x.tmp /a/x.mp4". copy and move with two names become "cp -f"
// and "mv -f". Anything else keeps the split arguments. The "--" stops a file name that starts
// with '-' from being read as an option.
std::vector<std::wstring> JobProcessArguments(const std::wstring& commandLine)
{
    VXM_COMMAND_ARGS line = SplitJobCommandLine(commandLine);
    std::vector<std::wstring>& args = line.args;
    if (!line.bInterpreter || args.empty())
        return args;

    // Commands are compared without case, so "DEL" is handled like "del".
    const std::wstring command = Lower(args[0]);
    std::vector<std::wstring> files(args.begin() + 1, args.end());
    std::vector<std::wstring> out;
    if (command == L"del" || command == L"erase") {
        out = {L"rm", L"-f", L"--"};
        out.insert(out.end(), files.begin(), files.end());
    } else if ((command == L"ren" || command == L"rename") && files.size() == 2) {
        // The new name stays in the folder of the file renamed; an existing
        // file of that name is never replaced.
        std::wstring target = files[1];
        if (target.find_first_of(L"/\\") == std::wstring::npos)
            target = FolderOf(files[0]) + target;
        out = {L"mv", L"-n", L"--", files[0], target};
    } else if (command == L"copy" && files.size() == 2) {
        out = {L"cp", L"-f", L"--", files[0], files[1]};
    } else if (command == L"move" && files.size() == 2) {
        out = {L"mv", L"-f", L"--", files[0], files[1]};
    } else {
        out = std::move(args);  // a tool run through the interpreter
    }
    return out;
}

CCmdFFplay::CCmdFFplay() = default;

CCmdFFplay::~CCmdFFplay()
{
    Close();
}

// Returns 1 when the step started and 0 with errno set when it did not.
int CCmdFFplay::Open(const std::wstring& commandLine, int jobType)
{
    if (m_hWatchThread)
        Close();  // the watcher of an earlier run must not wait for this lock
    std::lock_guard<std::mutex> openLock(m_openLock);
    ClearLastErrorLine();  // the error of this step, not of one before
    if (!LaunchJob(jobType, commandLine)) {
        // Close may change errno, so the launch error is kept and restored; an errno of 0 becomes
        // EINVAL.
        int error = errno ? errno : EINVAL;
        ReportOpenError(error);
        Close();
        errno = error;
        return 0;
    }
    // An in-process step's worker tells the monitor of its end itself.
    if (m_nMode != 2 || InProcess(jobType))
        return 1;
    auto watcher = std::make_unique<CMessageThread>();
    // A watcher that cannot start ends the step at once: EAGAIN is reported and the run is closed.
    if (!watcher->Start([this](CMessageThread&) { WatchThread(); }, [this](const std::string& what) { WatchFailed(what); })) {
        ReportOpenError(EAGAIN);
        Close();
        return 0;
    }
    m_nWatchThreadId = watcher->GetThreadId();
    m_hWatchThread = std::move(watcher);
    return 1;
}

int CCmdFFplay::LaunchJob(int jobType, const std::wstring& commandLine)
{
    // The whole launch runs under the lock, so a watcher or RequestStop sees either the old
    // handles or the new ones, never half of each.
    std::lock_guard<std::mutex> lock(m_workerLock);
    m_nJobType = jobType;
    m_pWorkerThread.reset();
    m_pWorkerDone.reset();
    m_hChildProcess.reset();
    m_nWorkerId = 0;
    m_dwExitCode = 0;
    // A stop that is already requested refuses every later step with ECANCELED.
    if (m_bStopRequested.load()) {
        LogMessageA(kLogCategory, "a stopped run starts no further step");
        errno = ECANCELED;
        return 0;
    }
    if (m_nMode == 2)
        m_dCurrentTime = 0.0;

    if (InProcess(jobType)) {
        // The worker reads the command line from this field through RunThread.
        m_strCommandLine = commandLine;
        m_pWorkerDone = std::make_unique<CEvent>(true, false);
        auto worker = std::make_unique<CMessageThread>();
        if (!worker->Start([this, jobType](CMessageThread&) { WorkerThread(jobType); },
                           [this](const std::string& what) { WorkerFailed(what); })) {
            LogMessageA(kLogCategory, "the worker thread of a job of type %d cannot start", jobType);
            m_pWorkerDone.reset();
            errno = EAGAIN;
            return 0;
        }
        m_nWorkerId = worker->GetThreadId();
        m_pWorkerThread = std::move(worker);
        return 1;
    }

    std::vector<std::wstring> args = JobProcessArguments(commandLine);
    if (args.empty()) {
        LogMessageA(kLogCategory, "a job of type %d has no program to start", jobType);
        errno = EINVAL;
        return 0;
    }
    CChildOptions options;
    options.stdinMode = EChildStream::Null;
    options.stdoutMode = EChildStream::Null;
    // A conversion step's watcher reads what the tool says on its error
    // stream; nothing else would read it, so other runs drop it.
    options.stderrMode = m_nMode == 2 ? EChildStream::Pipe : EChildStream::Null;
    auto child = std::make_unique<CChildProcess>();
    if (!child->Start(args, options)) {
        LogMessageA(kLogCategory, "cannot start \"%s\": %s", WideToUtf8(args[0]).c_str(), child->LastError().c_str());
        errno = ENOENT;
        return 0;
    }
    // For a child step, the worker id is the child's process id.
    m_nWorkerId = static_cast<DWORD>(child->GetPid());
    m_hChildProcess = std::move(child);
    return 1;
}

// Runs an FFmpeg step on the caller's thread. It is refused with EINVAL for any other job type or
// while a worker or child exists. The done event is made under the lock, so Close can see that a
// run is in progress and wait for it. It returns 1 even when the step failed; the outcome is in
// the exit code.
int CCmdFFplay::RunHere(int jobType, const std::wstring& commandLine)
{
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        if (jobType != JOB_TYPE_FFMPEG || m_pWorkerThread || m_hChildProcess) {
            errno = EINVAL;
            return 0;
        }
        if (m_bStopRequested.load()) {
            LogMessageA(kLogCategory, "a stopped run starts no further step");
            errno = ECANCELED;
            return 0;
        }
        m_nJobType = jobType;
        m_dwExitCode = 0;
        m_strCommandLine = commandLine;
        m_pWorkerDone = std::make_unique<CEvent>(true, false);
    }
    try {
        CToolLogScope logScope(this);
        RunThread();
    } catch (const std::exception& e) {
        // A thrown step ends through WorkerFailed, which sets exit code 1 and the done event, and
        // in mode 2 also posts the end.
        WorkerFailed(e.what());
        return 1;
    }
    std::lock_guard<std::mutex> lock(m_workerLock);
    // On a normal end only the event is set; no end message is posted from here.
    m_pWorkerDone->Set();
    return 1;
}

void CCmdFFplay::WorkerThread(int jobType)
{
    CToolLogScope logScope(this);  // the run's error lines are kept here
    int code = 0;
    if (jobType == JOB_TYPE_FFMPEG) {
        RunThread();
        code = GetExitCode();
    } else {
        // The job type picks the hook: the WMV join for JOB_TYPE_WMV, otherwise APE encoding. A
        // hook that is not set gives VXM_EXIT_TOOL_MISSING.
        int (*entry)(CCmdFFplay*) = jobType == JOB_TYPE_WMV ? g_RunnerHooks.pfnWmvJoin : g_RunnerHooks.pfnApeEncode;
        if (entry) {
            code = entry(this);
        } else {
            LogMessageA(kLogCategory, "%s step cannot run: it is not built in",
                        jobType == JOB_TYPE_WMV ? "WMV join" : "APE encoding");
            code = VXM_EXIT_TOOL_MISSING;
        }
        SetExitCode(code);
    }
    WorkerDone();
}

void CCmdFFplay::WorkerDone()
{
    {
        // The event is set under the lock, but the end is posted outside it, because PostStepEnd
        // takes other locks.
        std::lock_guard<std::mutex> lock(m_workerLock);
        if (m_pWorkerDone)
            m_pWorkerDone->Set();
    }
    if (m_nMode == 2)
        PostStepEnd(StepResult());
}

int CCmdFFplay::StepResult() const
{
    // A stop, or received_sigterm at -1, reports -1 whatever the tool's exit code is.
    return m_bStopRequested.load() || received_sigterm.load() == -1 ? -1 : GetExitCode();
}

void CCmdFFplay::RunThread()
{
    // The same command text is passed to whichever hook the mode picks.
    void* line = const_cast<wchar_t*>(m_strCommandLine.c_str());
    if (m_nMode == 1) {
        if (g_RunnerHooks.pfnPlay) {
            // Mode 1 maps any nonzero player result to 1.
            SetExitCode(g_RunnerHooks.pfnPlay(line, this) != 0 ? 1 : 0);
        } else {
            LogMessageA(kLogCategory, "the player cannot run: it is not built in");
            SetExitCode(VXM_EXIT_TOOL_MISSING);
        }
    } else if (m_nMode == 2) {
        if (!g_RunnerHooks.pfnTranscode) {
            LogMessageA(kLogCategory, "the transcoder cannot run: it is not built in");
            SetExitCode(VXM_EXIT_TOOL_MISSING);
            return;
        }
        // This value is cleared first because it wins over the hook's result below; a code left by
        // an earlier run would otherwise be taken as this run's.
        exit_code = 0;
        int result = run_tool_guarded(this, [this, line](CToolContext*) {
            return g_RunnerHooks.pfnTranscode(line, this);
        });
        SetExitCode(exit_code != 0 ? exit_code : result);
    } else {
        if (!g_RunnerHooks.pfnProbe) {
            LogMessageA(kLogCategory, "the probe cannot run: it is not built in");
            SetExitCode(VXM_EXIT_TOOL_MISSING);
            return;
        }
        SetExitCode(g_RunnerHooks.pfnProbe(line, m_pMedia));
    }
}

// Returns true when the step has ended or there is nothing to wait for. The done event is checked
// before the child, and a wait of 0 only polls.
bool CCmdFFplay::WaitWorkerEnd(DWORD ms)
{
    CEvent* done = nullptr;
    CChildProcess* child = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        done = m_pWorkerDone.get();
        child = m_hChildProcess.get();
    }
    // The pointers stay valid: only Close replaces them, after the watcher
    // has been joined and with no other waiter left.
    if (done)
        return done->Wait(ms) == WAIT_OBJECT_0;
    if (child)
        return child->Wait(ms);
    return true;
}

void CCmdFFplay::WatchThread()
{
    m_bWatching = 1;
    CChildProcess* child = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        child = m_hChildProcess.get();  // replaced only by Close, after this thread ended
    }
    CToolErrorStream errors(*this);
    bool reading = child && child->StderrFd() >= 0;
    // A poll time of 0 or less falls back to 100 ms.
    const DWORD poll = static_cast<DWORD>(m_nWatchPollMs > 0 ? m_nWatchPollMs : 100);
    for (;;) {
        if (reading) {
            char buffer[1024];
            // Each read waits at most one poll. A result other than data or a timeout ends the
            // reading, and then the loop only waits for the end.
            const long n = child->ReadStderr(buffer, sizeof(buffer), poll);
            if (n > 0)
                errors.Add(buffer, static_cast<size_t>(n));
            else if (n != CHILD_READ_TIMEOUT)
                reading = false;  // the tool closed it
            if (WaitWorkerEnd(0))
                break;
        } else if (WaitWorkerEnd(poll)) {
            break;
        }
        // A child step that did not end on SIGINT is killed with its group.
        if (m_bStopRequested.load() && GetTickCount64() - m_nStopTick.load() >= kChildStopTimeoutMs) {
            std::lock_guard<std::mutex> lock(m_workerLock);
            if (m_hChildProcess)
                m_hChildProcess->Kill();
        }
    }
    // What the tool wrote before it ended.
    for (char buffer[1024]; reading;) {
        // After the end, reads with no wait drain what is left until a read returns nothing.
        const long n = child->ReadStderr(buffer, sizeof(buffer), 0);
        reading = n > 0;
        if (reading)
            errors.Add(buffer, static_cast<size_t>(n));
    }
    errors.Finish();
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        // A child's exit code is taken before the end is posted, so StepResult reports it.
        if (m_hChildProcess)
            SetExitCode(m_hChildProcess->GetExitCode());
    }
    PostStepEnd(StepResult());
}

void CCmdFFplay::PostStepEnd(int result)
{
    { std::lock_guard<std::mutex> openDone(m_openLock); }
    std::lock_guard<std::mutex> lock(ConvertRunnerLock());
    // The end is posted only while this runner is still the media's convert runner and a monitor
    // thread is known.
    if (m_pMedia && m_pMedia->m_pConvertRunner == this && m_pMedia->m_nMonitorThreadId != 0)
        PostThreadMessage(m_pMedia->m_nMonitorThreadId, WM_VXM_JOB_FINISHED, static_cast<WPARAM>(result),
                          reinterpret_cast<LPARAM>(this));
}

void CCmdFFplay::WorkerFailed(const std::string& what)
{
    LogMessageA(kLogCategory, "a job step of type %d failed: %s", m_nJobType, what.c_str());
    SetExitCode(1);
    WorkerDone();
}

void CCmdFFplay::WatchFailed(const std::string& what)
{
    // The step cannot be followed any more: it is ended and counts as failed.
    LogMessageA(kLogCategory, "the watch of a job step failed: %s", what.c_str());
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        // Unlike a stop, this sets received_sigterm to 1, and the end is posted as 1 rather than
        // through StepResult.
        received_sigterm = 1;
        m_nKillFlag = 1;
        if (m_hChildProcess)
            m_hChildProcess->Kill();
    }
    // It waits without limit, so the failure is posted only after the worker or child has really
    // ended.
    WaitWorkerEnd(INFINITE);
    PostStepEnd(1);
}

bool CCmdFFplay::IsDvdTitleMedia() const
{
    return m_pMedia && m_pMedia->m_nMediaKind == 1;
}

std::string CCmdFFplay::CdDrivePath() const
{
    // Only media of kind 2 have a drive path; any other kind gives an empty string.
    return m_pMedia && m_pMedia->m_nMediaKind == 2 ? WideToUtf8(m_pMedia->m_strCDDrive) : std::string();
}

void CCmdFFplay::OnOutputOpened(int)
{
    if (!m_pMedia || !m_hNotifyWnd)
        return;
    std::lock_guard<std::mutex> lock(ConvertRunnerLock());
    // Nothing is posted while the media is being released, or once this runner is neither its
    // convert runner nor its thumbnail runner.
    if (m_pMedia->m_bReleasing || (m_pMedia->m_pConvertRunner != this && m_pMedia->m_pThumbnailRunner != this))
        return;
    PostMessage(m_hNotifyWnd, WM_VXM_OUTPUT_OPENED, 0, reinterpret_cast<LPARAM>(dynamic_cast<IVXMMedia*>(m_pMedia)));
}

double CCmdFFplay::GetPosition() const
{
    double position = 0.0;
    if (m_nMode == 2) {
        int kind = m_pCurrentJob ? m_pCurrentJob->nPassKind : PASS_PLAIN;
        // Join and mux passes have no time position, so they report 0.
        if (kind == PASS_JOIN || kind == PASS_MUX)
            return 0.0;
        position = m_dCurrentTime.load();
    } else {
        position = m_dCurrentTime.load();  // the player keeps its clock here
    }
    // A negative clock value is reported as 0.
    return position < 0.0 ? 0.0 : position;
}

void CCmdFFplay::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_workerLock);
    // The tick is taken only on the first request, so the kill timeout in WatchThread counts from
    // that first request.
    if (!m_bStopRequested.exchange(true))
        m_nStopTick = GetTickCount64();
    // The value -1 is what StepResult reads as a stopped step.
    received_sigterm = -1;
    m_nKillFlag = 1;
    if (m_nMode == 1 && g_RunnerHooks.pfnRequestPlayerQuit)
        g_RunnerHooks.pfnRequestPlayerQuit(this);
    if (m_hChildProcess)
        m_hChildProcess->Interrupt();
}

bool CCmdFFplay::WaitWorker(DWORD ms)
{
    return WaitWorkerEnd(ms);
}

// Polls every 10 ms until the player reports that it started. If the worker ends first, the result
// is true when the player started or the exit code is 0. When the deadline passes, the result is
// also true.
bool CCmdFFplay::WaitPlayerStart(DWORD ms)
{
    const INT64 deadline = static_cast<INT64>(GetTickCount64()) + ms;
    while (!m_bPlayerStarted.load()) {
        if (WaitWorkerEnd(10))
            return m_bPlayerStarted.load() || GetExitCode() == 0;
        if (static_cast<INT64>(GetTickCount64()) >= deadline)
            return true;
    }
    return true;
}

bool CCmdFFplay::IsWorkerRunning() const
{
    std::lock_guard<std::mutex> lock(m_workerLock);
    // When there is a done event, it decides the answer before any child is asked.
    if (m_pWorkerDone)
        return !m_pWorkerDone->IsSet();
    if (m_hChildProcess)
        return m_hChildProcess->IsRunning();
    return false;
}

void CCmdFFplay::RequestSnapshot(int value)
{
    m_nSnapshotArg = value;
    m_bSnapshotRequest = 1;
}

// The watcher is joined first. If that takes more than a second, a stop is requested and the join
// waits without limit. If Close runs on the watcher itself, nothing more is done. Otherwise it
// waits for a RunHere run, then takes the handles out under the lock and waits for them outside
// it, because the worker and watcher also take that lock.
void CCmdFFplay::Close()
{
    if (m_hWatchThread) {
        if (m_hWatchThread->GetThreadId() == GetCurrentThreadId()) {
            // The watcher cannot wait for itself; the next Close joins it.
        } else {
            if (!m_hWatchThread->Join(kCloseWaitMs)) {
                // The watcher waits for the worker: end the work, then join.
                RequestStop();
                m_hWatchThread->Join();
            }
            m_hWatchThread.reset();
            m_nWatchThreadId = 0;
        }
    }
    if (m_hWatchThread)
        return;

    // A run on another caller's thread: it ends first (a stop ends it soon).
    CEvent* runHere = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        // A RunHere run is recognised by a done event that is not yet set, with no worker thread
        // and no child.
        if (!m_pWorkerThread && !m_hChildProcess && m_pWorkerDone && !m_pWorkerDone->IsSet())
            runHere = m_pWorkerDone.get();
    }
    if (runHere)
        runHere->Wait(INFINITE);

    std::unique_ptr<CMessageThread> worker;
    std::unique_ptr<CChildProcess> child;
    std::unique_ptr<CEvent> done;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        worker = std::move(m_pWorkerThread);
        child = std::move(m_hChildProcess);
        done = std::move(m_pWorkerDone);
    }
    if (worker) {
        // A worker whose end is set has only to return.
        const bool ending = done && done->IsSet();
        // A worker whose done event is set is joined without limit. Any other worker gets one
        // second before it is asked to stop.
        if (!worker->Join(ending ? INFINITE : kCloseWaitMs)) {
            LogMessageA(kLogCategory, "the worker did not end within %u ms: asking it to stop", kCloseWaitMs);
            received_sigterm = -1;
            m_nKillFlag = 1;
            if (m_nMode == 1 && g_RunnerHooks.pfnRequestPlayerQuit)
                g_RunnerHooks.pfnRequestPlayerQuit(this);
            worker->Join();
        }
    }
    if (child) {
        int code = 0;
        // A child that does not end within one second is killed and then waited for without limit.
        // Its exit code becomes the runner's.
        if (!child->Wait(kCloseWaitMs, &code)) {
            LogMessageA(kLogCategory, "child process %d did not end within %u ms: killing it", child->GetPid(),
                        kCloseWaitMs);
            child->Kill();
            child->Wait(CChildProcess::INFINITE_WAIT, &code);
        }
        SetExitCode(code);
    }
    m_nWorkerId = 0;
    m_nWatchThreadId = 0;
}
