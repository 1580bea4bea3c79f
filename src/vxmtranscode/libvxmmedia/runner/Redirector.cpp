/*
 * Runs one child process per Open, with piped standard input and output, and reads its output on a
 * CMessageThread that hands each chunk to the subclass's WriteStdOut until the pipe ends or the
 * stop event is set. Open splits the line with SplitJobCommandLine, starts the child and then the
 * reader. Close sets the stop event, joins the reader outside the lock, then reaps or kills the
 * child and keeps its exit code. m_csLock serializes Open, Close, Printf and the child queries,
 * while m_bRunning and m_dwExitCode are atomics that the reader writes and other threads read.
 */
#include "Redirector.h"

#include "EngineLog.h"
#include "JobCommand.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

CRedirector::CRedirector() = default;

CRedirector::~CRedirector()
{
    // The base version is named explicitly: by the time this destructor runs, a subclass's
    // override can no longer be reached.
    CRedirector::Close();
}

void CRedirector::ReportOpenError(int code)
{
    char text[40];
    // The code is printed in hexadecimal; the fixed text plus at most eight hex digits, CR LF and
    // the NUL fit in 40 bytes.
    std::snprintf(text, sizeof(text), "Redirect console error: %x\r\n", static_cast<unsigned>(code));
    WriteStdError(text);
}

bool CRedirector::Open(const std::wstring& commandLine)
{
    // Close takes the lock itself and joins the old reader outside it, so any earlier child and
    // reader are gone before the new ones start.
    Close();
    std::lock_guard<std::recursive_mutex> lock(m_csLock);

    VXM_COMMAND_ARGS line = SplitJobCommandLine(commandLine);
    if (line.args.empty()) {
        ReportOpenError(EINVAL);
        return false;
    }
    CChildOptions options;
    options.stdinMode = EChildStream::Pipe;
    options.stdoutMode = EChildStream::Pipe;
    options.stderrMode = EChildStream::ToStdout;
    auto child = std::make_unique<CChildProcess>();
    if (!child->Start(line.args, options)) {
        LogMessageA("CRedirector", "cannot start \"%s\": %s", WideToUtf8(line.args[0]).c_str(),
                    child->LastError().c_str());
        // The errno the failed start left, or ENOENT when it is zero, so the reported code is
        // never 0.
        ReportOpenError(errno ? errno : ENOENT);
        return false;
    }
    // The pid is read before the child is moved into the field.
    m_dwProcessId = static_cast<DWORD>(child->GetPid());
    m_dwExitCode = 0;
    m_hChildProcess = std::move(child);

    // Made before the reader starts, because the reader checks it on every pass of its loop.
    m_hStopEvent = std::make_unique<CEvent>(true, false);
    auto thread = std::make_unique<CMessageThread>();
    if (!thread->Start([this](CMessageThread&) { OutputThread(); }, [this](const std::string& what) { OutputFailed(what); })) {
        ReportOpenError(EAGAIN);
        // Close ends the child started above, so a failed Open leaves no child behind.
        Close();
        return false;
    }
    m_dwThreadId = thread->GetThreadId();
    m_hThread = std::move(thread);
    return true;
}

void CRedirector::OutputThread()
{
    m_bRunning = TRUE;
    CChildProcess& child = *m_hChildProcess;
    char buffer[256];
    bool childGone = false;
    for (;;) {
        if (m_hStopEvent->IsSet())
            break;
        // One byte less than the buffer, so the NUL at buffer[n] always fits.
        long n = child.ReadStdout(buffer, sizeof(buffer) - 1, m_dwWaitTime);
        if (n > 0) {
            buffer[n] = '\0';
            WriteStdOut(buffer);
            continue;
        }
        if (n == 0)
            break;  // end of output
        // A first timeout after the child has exited sets childGone and tries one more read. A
        // second timeout then ends the loop, so data still in the pipe is drained before stopping.
        if (n == CHILD_READ_TIMEOUT) {
            // A child that ended while something it started keeps the pipe
            // open: drain what is there and stop.
            if (!childGone && !child.IsRunning()) {
                childGone = true;
                continue;
            }
            if (childGone)
                break;
            continue;
        }
        // Any other negative result is a read error.
        WriteStdError("Read stdout pipe error\r\n");
        break;
    }
    // The output has ended; the child ends with it (or is ended by Close).
    while (!m_hStopEvent->IsSet() && !child.Wait(m_dwWaitTime)) {
    }
    int code = child.GetExitCode();
    // A -1 from a child that is still running (the stop event ended the wait) does not overwrite
    // the stored code; Close later stores the real one.
    if (code != -1 || !child.IsRunning())
        m_dwExitCode = static_cast<DWORD>(code);
    m_bRunning = FALSE;
}

void CRedirector::OutputFailed(const std::string& what)
{
    LogMessageA("CRedirector", "the output reader stopped: %s", what.c_str());
    // The child is killed because nobody reads its output any more; -1 as a DWORD marks the run as
    // failed.
    m_hChildProcess->Kill();
    m_dwExitCode = static_cast<DWORD>(-1);
    m_bRunning = FALSE;
    OnOutputFailed();
}

void CRedirector::Close()
{
    // The reader is joined outside the lock, so a sink that calls Printf or
    // Close meanwhile cannot block the join.
    std::unique_ptr<CMessageThread> thread;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        if (m_hStopEvent)
            m_hStopEvent->Set();
        if (m_hThread) {
            // Called from the reader itself (from a sink): it cannot join itself, so nothing is
            // released here.
            if (m_hThread->GetThreadId() == GetCurrentThreadId())
                return;  // from the output thread: it ends by itself, a later Close joins it
            thread = std::move(m_hThread);
        }
    }
    if (thread)
        thread->Join();  // the reader waits in slices of m_dwWaitTime
    thread.reset();

    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    // Another Open ran while the lock was free during the join; its child and stop event must
    // stay.
    if (m_hThread)
        return;  // opened again meanwhile
    m_hStopEvent.reset();
    if (m_hChildProcess) {
        int code = 0;
        // A zero wait only polls. A child still running is killed and then waited for without
        // limit, so code is its real exit status.
        if (!m_hChildProcess->Wait(0, &code)) {
            m_hChildProcess->Kill();
            m_hChildProcess->Wait(CChildProcess::INFINITE_WAIT, &code);
        }
        m_dwExitCode = static_cast<DWORD>(code);
        m_hChildProcess.reset();  // closes the pipes
    }
    m_dwThreadId = 0;
}

bool CRedirector::Printf(const wchar_t* format, ...)
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    if (!m_hChildProcess || m_hChildProcess->StdinFd() < 0)
        return false;
    va_list args;
    va_start(args, format);
    std::wstring text = FormatWV(format, args);
    va_end(args);
    std::string narrow = WideToUtf8(text);
    // Empty text counts as written without touching the pipe.
    if (narrow.empty())
        return true;
    return m_hChildProcess->WriteStdin(narrow);
}

void CRedirector::StopChildProcesses()
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    if (!m_hChildProcess || !m_hChildProcess->IsRunning())
        return;
    m_hChildProcess->Interrupt();
}

bool CRedirector::IsChildRunning() const
{
    // The mutex field is not mutable, so the const is cast away in order to lock it.
    auto& self = const_cast<CRedirector&>(*this);
    std::lock_guard<std::recursive_mutex> lock(self.m_csLock);
    return m_hChildProcess && m_hChildProcess->IsRunning();
}

CCmd::~CCmd()
{
    Close();
}

void CCmd::WriteStdOut(const char* text)
{
    // The text is passed as an argument, so a percent sign in the child's output is never read as
    // a format.
    LogMessageA("CCmd", "%s", text);
}

void CCmd::WriteStdError(const char* text)
{
    LogMessageA("CCmd", "%s", text);
}
