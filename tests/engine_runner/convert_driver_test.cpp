// A conversion as the program sees it: the messages of its steps and its end,
// with real child processes and stand-in in-process steps.
#include "CmdFFplay.h"
#include "EngineHooks.h"
#include "IProfile.h"
#include "RunnerHooks.h"
#include "VXMMediaExports.h"
#include "VXMMediaImpl.h"
#include "platform/thread.h"
#include "runner_support.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>

using namespace runnertest;

namespace {

// Each char becomes one wide char with the same value, so only text made of single-byte characters
// comes through unchanged; paths and commands here are built that way.
std::wstring W(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The quotes keep a path with spaces as one word in a step's command line.
std::wstring Quoted(const std::string& path)
{
    return L"\"" + W(path) + L"\"";
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Each test starts from the runner hooks, child-process count and thread count taken in SetUp, and
// TearDown checks the counts come back to them. A test that leaves a child or thread running
// therefore fails even when its own checks passed.
class ConvertDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole hook table is copied, so a test may overwrite single members and TearDown puts
        // every one back.
        m_hooks = g_RunnerHooks;
        m_children = CountChildProcesses();
        m_threads = CountThreads();
    }
    void TearDown() override
    {
        // The media are released before the hooks are restored, so a conversion a test left
        // running is stopped while that test's hooks are still in place. The settle check comes
        // last, after those stops.
        for (IVXMMedia* media : m_media)
            media->Release();
        g_RunnerHooks = m_hooks;
        // The failure text gives the counts now and the counts from SetUp side by side.
        EXPECT_TRUE(SettlesTo(m_children, m_threads)) << "children " << CountChildProcesses() << " threads "
                                                      << CountThreads() << " (were " << m_children << ", "
                                                      << m_threads << ")";
    }

    // A media object whose conversion runs exactly these steps.
    IVXMMedia* NewMedia(std::vector<std::unique_ptr<VXM_JOB_COMMAND>> steps)
    {
        // The fixture owns every media it makes through m_media and releases it in TearDown. A
        // test that releases one itself must take it out first, as the release tests do with clear
        // and pop_back.
        auto* media = new CVXMMediaImpl();
        m_media.push_back(media);
        // The source file is never written; no step here reads it.
        media->m_strSourcePath = W(m_dir.File("source.mp4"));
        // An empty list leaves m_pConvertRunner null. Tests that start from an empty queue, or
        // from one built through a profile hook, begin this way.
        if (!steps.empty()) {
            media->m_pConvertRunner = new CCmdFFplay();
            for (auto& step : steps)
                media->m_pConvertRunner->m_vecJobQueue.push_back(std::move(step));
        }
        return media;
    }

    // Takes up to three steps and drops null ones, so Steps(a) gives a one-element vector in the
    // order the steps were given.
    static std::vector<std::unique_ptr<VXM_JOB_COMMAND>> Steps(std::unique_ptr<VXM_JOB_COMMAND> a,
                                                               std::unique_ptr<VXM_JOB_COMMAND> b = nullptr,
                                                               std::unique_ptr<VXM_JOB_COMMAND> c = nullptr)
    {
        std::vector<std::unique_ptr<VXM_JOB_COMMAND>> out;
        // Loops over the parameters' addresses so each step can be moved out of its unique_ptr.
        for (auto* s : {&a, &b, &c})
            if (*s)
                out.push_back(std::move(*s));
        return out;
    }

    // The media pointer travels as the lParam of every message, so it is the key for picking one
    // media's messages out of a shared window.
    static LPARAM Param(IVXMMedia* media) { return reinterpret_cast<LPARAM>(media); }

    // The messages of the media without the progress reports.
    std::vector<std::pair<UINT, long long>> Sequence(IVXMMedia* media) const
    {
        // Progress messages are left out because how many arrive depends on timing. The rest keep
        // their posting order as (message, wParam) pairs.
        std::vector<std::pair<UINT, long long>> out;
        for (const CPosted& m : m_window.MessagesFor(Param(media)))
            if (m.message != WM_VXM_CONVERT_PROGRESS)
                out.push_back({m.message, m.wParam});
        return out;
    }

    // Returns the wParam of the first finished message for this media.
    long long FinishCode(IVXMMedia* media) const
    {
        for (const CPosted& m : m_window.MessagesFor(Param(media)))
            if (m.message == WM_VXM_JOB_FINISHED)
                return m.wParam;
        // Returned when no finished message was posted, a value no test expects, so a missing
        // message fails the check instead of passing.
        return 999999;
    }

    // The dynamic_cast reaches the state fields behind the interface; it yields null for a media
    // that is not a CVXMMediaBase.
    static CVXMMediaBase* Data(IVXMMedia* media) { return dynamic_cast<CVXMMediaBase*>(media); }

    vxmtest::CTempDir m_dir;
    CRecordingWindow m_window;
    std::vector<IVXMMedia*> m_media;
    // Value-initialised so it holds nothing until SetUp copies the global table in.
    VXM_RUNNER_HOOKS m_hooks{};
    int m_children = 0;
    int m_threads = 0;
};

using Seq = std::vector<std::pair<UINT, long long>>;

// ---- the message sequence of a conversion ----

TEST_F(ConvertDriver, ThreeStepsPostStartedAndStepStartedThriceAndFinishedOnce)
{
    // Each step is just the command true. Per the expected list, a started message comes before
    // every step's step-started message, not once per job.
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_ENCODE_1), Step(L"true", PASS_ENCODE_2),
                                      Step(L"true", PASS_PLAIN)));
    // With a null profile the conversion runs the steps already queued in m_pConvertRunner.
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    // Pumping after the wait takes in any messages still queued, so Sequence sees all of them.
    m_window.Pump();
    Seq expected = {{WM_VXM_JOB_STARTED, 0}, {WM_VXM_JOB_STEP_STARTED, PASS_ENCODE_1},
                    {WM_VXM_JOB_STARTED, 0}, {WM_VXM_JOB_STEP_STARTED, PASS_ENCODE_2},
                    {WM_VXM_JOB_STARTED, 0}, {WM_VXM_JOB_STEP_STARTED, PASS_PLAIN},
                    {WM_VXM_JOB_FINISHED, 0}};
    EXPECT_EQ(Sequence(media), expected);
    // The runner is deleted at the end of the job; a new conversion needs a new one, as
    // AMediaCanBeConvertedAgainAfterItsEnd shows.
    EXPECT_EQ(Data(media)->m_pConvertRunner, nullptr);
}

TEST_F(ConvertDriver, ExitCodeOneIsSuccessOnlyForTheSecondPassKinds)
{
    // A script exiting with 1 stands in for a tool; its path is quoted in case the temp directory
    // has spaces.
    const std::wstring exitOne = Quoted(WriteScript(m_dir.File("one.sh"), "exit 1"));
    for (int kind : {PASS_ENCODE_2, PASS_MPEG_2, PASS_DEMUX_VIDEO, PASS_DEMUX_AUDIO}) {
        // A fresh window per pass kind keeps each run's messages apart, so back() is the last
        // message of this kind's run.
        CRecordingWindow window;
        IVXMMedia* media = NewMedia(Steps(Step(exitOne, kind)));
        media->StartConvert(nullptr, window.Get(), 0);
        ASSERT_TRUE(window.WaitFinished());
        EXPECT_EQ(window.MessagesFor(Param(media)).back().wParam, 0) << "pass kind " << kind;
    }
    // For these kinds the same exit code 1 is kept as the job's code.
    for (int kind : {PASS_PLAIN, PASS_ENCODE_1, PASS_MPEG_SINGLE, PASS_MPEG_1, PASS_JOIN}) {
        CRecordingWindow window;
        IVXMMedia* media = NewMedia(Steps(Step(exitOne, kind)));
        media->StartConvert(nullptr, window.Get(), 0);
        ASSERT_TRUE(window.WaitFinished());
        EXPECT_EQ(window.MessagesFor(Param(media)).back().wParam, 1) << "pass kind " << kind;
    }
}

TEST_F(ConvertDriver, AFailedStepEndsTheJobWithItsCodeAndRunsNothingAfter)
{
    const std::string marker = m_dir.File("marker");
    const std::string output = m_dir.File("partial.mp4");
    const std::wstring partial =
        Quoted(WriteScript(m_dir.File("partial.sh"), "echo data > '" + output + "'\nexit 3"));
    // In Step calls here the third argument is the step's input and the fourth its output. The
    // failing second step names its output, so the driver knows which file to remove.
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_ENCODE_1), Step(partial, PASS_MPEG_SINGLE, L"", W(output)),
                                      Step(L"touch " + Quoted(marker))));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    m_window.Pump();
    EXPECT_EQ(FinishCode(media), 3);
    // Only the first two steps start; the touch step after the failure never runs.
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STEP_STARTED), 2);
    EXPECT_FALSE(Exists(marker));
    EXPECT_FALSE(Exists(output)) << "a failed conversion leaves no partial output";
}

TEST_F(ConvertDriver, FalseAsTheOnlyStepFails)
{
    IVXMMedia* media = NewMedia(Steps(Step(L"false")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 1);
}

TEST_F(ConvertDriver, AFailedChildToolLeavesItsLastErrorLineWithTheMedia)
{
    // Stderr carries progress text split by carriage returns, then one error line. The media keeps
    // only that final line. The %% in the script becomes a literal % in printf.
    const std::string script = WriteScript(m_dir.File("tool.sh"),
                                           "printf 'working 10%%\\rworking 90%%\\r' >&2\n"
                                           "echo 'tool: cannot write out.mp4' >&2\nexit 3");
    IVXMMedia* media = NewMedia(Steps(Step(L"\"" + W(script) + L"\"")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 3);
    EXPECT_EQ(Data(media)->m_strLastError, L"tool: cannot write out.mp4");
}

// Both files exist before the start, so the checks below show the failure path deletes them and
// clears the temp file name.
TEST_F(ConvertDriver, TemporaryAndPassLogFilesGoWhenTheConversionFails)
{
    IVXMMedia* media = NewMedia(Steps(Step(L"false")));
    CVXMMediaBase* data = Data(media);
    const std::string temp = m_dir.File("sub.ass"), log = m_dir.File("pass-0.log");
    std::ofstream(temp) << "x";
    std::ofstream(log) << "x";
    data->m_strTempFile = W(temp);
    data->m_strPassLogFile = W(log);
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_FALSE(Exists(temp));
    EXPECT_FALSE(Exists(log));
    EXPECT_TRUE(data->m_strTempFile.empty());
}

// ---- conversions that cannot start ----

TEST_F(ConvertDriver, AnEmptyQueueStillPostsFinishedWithAFailure)
{
    // Even with nothing to run, a started and a finished message with -1 are posted. No runner or
    // monitor thread is left behind.
    IVXMMedia* media = NewMedia({});
    media->StartConvert(nullptr, m_window.Get(), 0);
    m_window.Pump();
    Seq expected = {{WM_VXM_JOB_STARTED, 0}, {WM_VXM_JOB_FINISHED, -1}};
    EXPECT_EQ(Sequence(media), expected);
    EXPECT_EQ(Data(media)->m_pConvertRunner, nullptr);
    EXPECT_EQ(Data(media)->m_hMonitorThread, nullptr);
}

TEST_F(ConvertDriver, AProfileWithoutAJobBuilderFailsCleanly)
{
    // With the builder hook null, a profile cannot be turned into steps.
    g_RunnerHooks.pfnBuildMediaCommands = nullptr;
    IVXMMedia* media = NewMedia({});
    // Any non-null pointer serves as the profile. The test expects failure with -1 before anything
    // is read through it.
    media->StartConvert(reinterpret_cast<IProfile*>(&m_dir), m_window.Get(), 0);
    m_window.Pump();
    EXPECT_EQ(FinishCode(media), -1);
}

TEST_F(ConvertDriver, AnUnreadableFirstInputEndsWithMinusTwo)
{
    // The first step's input does not exist. The job ends with -2 before any step starts and
    // without a monitor thread.
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_ENCODE_1, W(m_dir.File("missing.mp4")))));
    media->StartConvert(nullptr, m_window.Get(), 0);
    m_window.Pump();
    Seq expected = {{WM_VXM_JOB_STARTED, 0}, {WM_VXM_JOB_FINISHED, -2}};
    EXPECT_EQ(Sequence(media), expected);
    EXPECT_EQ(Data(media)->m_hMonitorThread, nullptr);
}

TEST_F(ConvertDriver, DeviceInputsAreNotCheckedAsFiles)
{
    // An input with the dvdnav: prefix is not checked as a file, so the job runs and ends with 0.
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_ENCODE_1, L"dvdnav:/dev/sr0")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 0);
}

TEST_F(ConvertDriver, AFirstStepThatCannotStartFailsAndLeavesNoMonitorWaiting)
{
    // The first program cannot be started, so the job ends with -1. The second step does not save
    // it.
    IVXMMedia* media = NewMedia(Steps(Step(L"/nonexistent/tool -i x"), Step(L"true")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), -1);
    EXPECT_EQ(Data(media)->m_pConvertRunner, nullptr);
}

TEST_F(ConvertDriver, AStartWhileConvertingIsRefused)
{
    // The long sleep keeps the first conversion running while the second start is tried.
    IVXMMedia* media = NewMedia(Steps(Step(L"sleep 30")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    media->StartConvert(nullptr, m_window.Get(), 0);
    m_window.Pump();
    // Only one started message means the second StartConvert posted nothing at all.
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STARTED), 1);
    media->StopConvert();
    m_window.Pump();
    // A stop reports -1 as the job's code.
    EXPECT_EQ(FinishCode(media), -1);
}

TEST_F(ConvertDriver, AMediaCanBeConvertedAgainAfterItsEnd)
{
    IVXMMedia* media = NewMedia(Steps(Step(L"true")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    // The first job's end deleted its runner, so a new one with its own queue is put in place.
    Data(media)->m_pConvertRunner = new CCmdFFplay();
    Data(media)->m_pConvertRunner->m_vecJobQueue.push_back(Step(L"true"));
    media->StartConvert(nullptr, m_window.Get(), 0);
    // The count of 2 takes in both jobs' finished messages on the same window.
    ASSERT_TRUE(m_window.WaitFinished(2));
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STEP_STARTED), 2);
}

// ---- stopping ----

TEST_F(ConvertDriver, StopDuringAChildStepEndsItAndRemovesTheOutputs)
{
    const std::string first = m_dir.File("first.avi");
    const std::string output = m_dir.File("out.mp4");
    // exec replaces the shell with sleep, so the stop ends the sleeping process itself and no
    // orphan is left.
    const std::wstring writer =
        Quoted(WriteScript(m_dir.File("writer.sh"), "echo data > '" + output + "'\nexec sleep infinity"));
    IVXMMedia* media = NewMedia(Steps(Step(L"touch " + Quoted(first), PASS_ENCODE_1, L"", W(first)),
                                      Step(writer, PASS_ENCODE_2, L"", W(output))));
    media->StartConvert(nullptr, m_window.Get(), 0);
    // Pump until the second step has started, so the stop hits the child step.
    while (m_window.CountOf(WM_VXM_JOB_STEP_STARTED) < 2)
        m_window.Pump();
    // Waiting for the file makes sure the output exists before the stop, so its removal below is
    // the stop's doing.
    while (!Exists(output))
        Sleep(20);
    ASSERT_TRUE(Exists(first));
    // The step never ends by itself: only the stop ends it.
    media->StopConvert();
    m_window.Pump();
    EXPECT_EQ(FinishCode(media), -1);
    // The stop removes the output of the earlier, finished step too, not just the running step's
    // output.
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(output));
    EXPECT_EQ(Data(media)->m_pConvertRunner, nullptr);
}

TEST_F(ConvertDriver, AStepThatIgnoresInterruptIsKilledAfterTheTimeout)
{
    // The step says when it ignores the interrupt: a stop before that would end it at once.
    const std::string ready = m_dir.File("trapped");
    const std::wstring stubborn = Quoted(
        WriteScript(m_dir.File("stubborn.sh"), "trap '' INT\ntouch '" + ready + "'\nsleep infinity"));
    IVXMMedia* media = NewMedia(Steps(Step(stubborn)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    while (!Exists(ready))
        m_window.Pump();
    ASSERT_TRUE(Exists(ready));
    // The step never ends by itself: only the kill after the timeout ends it.
    const INT64 start = GetTickCount64();
    media->StopConvert();
    // StopConvert returns only after the kill, so at least 900 ms pass: the interrupt is tried
    // first and the kill follows the timeout.
    EXPECT_GE(GetTickCount64() - start, 900);
    m_window.Pump();
    EXPECT_EQ(FinishCode(media), -1);
}

TEST_F(ConvertDriver, AStopBetweenTwoStepsIsAStop)
{
    const std::string marker = m_dir.File("marker");
    IVXMMedia* media = NewMedia(Steps(Step(L"sleep 0.3"), Step(L"touch " + Quoted(marker))));
    media->StartConvert(nullptr, m_window.Get(), 0);
    {
        // Hold the watcher back until the step has ended with 0, then stop.
        std::lock_guard<std::mutex> lock(ConvertRunnerLock());
        CCmdFFplay* runner = Data(media)->m_pConvertRunner;
        ASSERT_NE(runner, nullptr);
        // WaitWorker returns once the first step's process has ended; the lock keeps the watcher
        // from starting the second step meanwhile.
        EXPECT_TRUE(runner->WaitWorker(INFINITE));
        Sleep(200);
        runner->RequestStop();
    }
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), -1);
    // Only the first step started, and the second step's marker file is never made.
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STEP_STARTED), 1);
    EXPECT_FALSE(Exists(marker));
}

TEST_F(ConvertDriver, StopWithNothingRunningDoesNothing)
{
    IVXMMedia* media = NewMedia({});
    media->StopConvert();
    m_window.Pump();
    // With no runner, a stop posts nothing.
    EXPECT_TRUE(m_window.Messages().empty());
}

TEST_F(ConvertDriver, ReleasingAConvertingMediaStopsItWithoutAMessage)
{
    // The step never ends by itself: a release that did not stop it would never return.
    IVXMMedia* media = NewMedia(Steps(Step(L"sleep infinity")));
    media->StartConvert(nullptr, m_window.Get(), 0);
    m_window.Pump();
    // Taken out of m_media so TearDown does not release it a second time.
    m_media.clear();
    media->Release();
    m_window.Pump();
    // A release ends the conversion without posting a finished message.
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_FINISHED), 0);
}

// ---- many at once ----

TEST_F(ConvertDriver, EightConversionsAtOnceEachFinishWithTheirOwnMessages)
{
    // Each script sleeps before exiting with 1. Under PASS_MPEG_1 that is a failure; under
    // PASS_MPEG_2 it is success.
    const std::wstring exitOne = Quoted(WriteScript(m_dir.File("one.sh"), "sleep 0.2\nexit 1"));
    std::vector<IVXMMedia*> medias;
    for (int i = 0; i < 8; ++i) {
        // Media 3 and 7 fail; the other six succeed.
        const bool fail = i % 4 == 3;
        medias.push_back(NewMedia(Steps(Step(L"true", PASS_ENCODE_1), Step(exitOne, fail ? PASS_MPEG_1 : PASS_MPEG_2),
                                        Step(L"sleep 0.1"))));
    }
    for (IVXMMedia* media : medias)
        media->StartConvert(nullptr, m_window.Get(), 0);
    // Waits for all eight finished messages on the shared window.
    ASSERT_TRUE(m_window.WaitFinished(8));
    m_window.Pump();
    for (int i = 0; i < 8; ++i) {
        const bool fail = i % 4 == 3;
        EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_FINISHED, Param(medias[i])), 1) << i;
        EXPECT_EQ(FinishCode(medias[i]), fail ? 1 : 0) << i;
        // A failed media stops after its second step (2 started); the others run all three.
        EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STEP_STARTED, Param(medias[i])), fail ? 2 : 3) << i;
        // Each media's last non-progress message is its own finished message, not another media's.
        EXPECT_EQ(Sequence(medias[i]).back().first, WM_VXM_JOB_FINISHED) << i;
    }
}

// ---- joins ----

TEST_F(ConvertDriver, AJoinReplacesTheOutputWithTheTemporaryFile)
{
    // The other media only stands for a joined part with an output file.
    IVXMMedia* other = NewMedia({});
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_JOIN)));
    CVXMMediaBase* data = Data(media);
    const std::string output = m_dir.File("joined.mp4"), temp = m_dir.File("joined_temp.mp4");
    const std::string part = m_dir.File("part2.mp4");
    std::ofstream(output) << "old";
    std::ofstream(temp) << "joined";
    std::ofstream(part) << "part";
    Data(other)->m_strOutputFile = W(part);
    data->m_strOutputFile = W(output);
    data->m_strTempOutput = W(temp);
    // The join is told about the part, whose output the test expects deleted afterwards.
    media->AddJoinMedia(other);
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    // Success moves the temp file over the output, so the old content is replaced by the joined
    // one.
    EXPECT_EQ(FinishCode(media), 0);
    std::string content;
    std::ifstream(output) >> content;
    EXPECT_EQ(content, "joined");
    EXPECT_FALSE(Exists(temp));
    EXPECT_FALSE(Exists(part));
}

TEST_F(ConvertDriver, AJoinWithoutItsTemporaryFileKeepsTheOutputAndFails)
{
    IVXMMedia* other = NewMedia({});
    IVXMMedia* media = NewMedia(Steps(Step(L"true", PASS_JOIN)));
    CVXMMediaBase* data = Data(media);
    const std::string output = m_dir.File("joined.mp4");
    std::ofstream(output) << "old";
    data->m_strOutputFile = W(output);
    // This temp path is never written, so the output cannot be replaced. The job fails and the old
    // output stays.
    data->m_strTempOutput = W(m_dir.File("never_written.mp4"));
    media->AddJoinMedia(other);
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_NE(FinishCode(media), 0);
    EXPECT_TRUE(Exists(output));
}

// ---- in-process steps ----

std::atomic<int> g_reports{0};

// Sets the position to 379.5 s and reports six times. The test expects two progress messages from
// these six calls, then one for the end.
int TranscodeWithProgress(void*, CCmdFFplay* runner)
{
    IVXMMedia* media = dynamic_cast<IVXMMedia*>(runner->m_pMedia);
    runner->m_dCurrentTime = 379.5;  // of 1000 s: 37.9 %
    for (int i = 0; i < 6; ++i)
        media->ReportProgress(2);
    // Exit code 0 marks the step a success.
    runner->exit_code = 0;
    return 0;
}

TEST_F(ConvertDriver, AnInProcessStepReportsProgressOnEveryThirdCallAndItsEndAsAHundredPercent)
{
    g_RunnerHooks.pfnTranscode = &TranscodeWithProgress;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg -i x y", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG)));
    // 1000000 means the 1000 s of the comments, so the duration is set in milliseconds.
    media->SetDuration(1000000);
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    auto messages = m_window.MessagesFor(Param(media));
    // Six messages: started, step started, two progress reports from the six calls, the end at 100
    // %, and finished.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].message, WM_VXM_JOB_STARTED);
    EXPECT_EQ(messages[1].message, WM_VXM_JOB_STEP_STARTED);
    EXPECT_EQ(messages[2].message, WM_VXM_CONVERT_PROGRESS);
    // 1000 stands for 100 %. 379.5 of 1000 s is 37.95 %, and the test expects 370, i.e. the whole
    // 37 %.
    EXPECT_EQ(messages[2].wParam, 370);
    EXPECT_EQ(messages[3].message, WM_VXM_CONVERT_PROGRESS);
    // Done is 100 %, whatever the length was taken to be (1000 s here).
    EXPECT_EQ(messages[4].message, WM_VXM_CONVERT_PROGRESS);
    EXPECT_EQ(messages[4].wParam, 1000);
    EXPECT_EQ(messages[5].message, WM_VXM_JOB_FINISHED);
    EXPECT_EQ(messages[5].wParam, 0);
}

// A join step that reads the parts again counts as one more pass over them: 379.5 s of each step are 19 %
// of the parts' 1000 s and the join's 1000 s, then 38 %.
TEST_F(ConvertDriver, AJoinStepThatReadsThePartsAgainCountsAsOneMorePassOverThem)
{
    g_RunnerHooks.pfnTranscode = &TranscodeWithProgress;
    std::vector<long long> progress;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg parts", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG),
                                      Step(L"ffmpeg join", PASS_CONCAT, L"", L"", JOB_TYPE_FFMPEG)));
    media->SetDuration(1000000);
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    for (const CPosted& m : m_window.MessagesFor(Param(media)))
        if (m.message == WM_VXM_CONVERT_PROGRESS)
            progress.push_back(m.wParam);
    // Traced: the first step's 379.5 s of the 2000 s total is 18.975 %, so 180. In the join step,
    // the first step counts 379 whole seconds, and 379 + 379.5 = 758.5 s is 37.9 %, so 370. The
    // end is 1000.
    EXPECT_EQ(progress, (std::vector<long long>{180, 180, 370, 370, 1000}));
}

std::atomic<int> g_threadsInStep{0};
// Released once StartConvert has returned, so the counts are taken after the launch.
CEvent g_stepsMayCount{true, false};

int CountingTranscode(void*, CCmdFFplay* runner)
{
    g_stepsMayCount.Wait(INFINITE);  // the launch has returned
    // Keeps the largest thread count either step saw.
    g_threadsInStep = std::max(g_threadsInStep.load(), CountThreads());
    runner->exit_code = 0;
    return 0;
}

// The worker of an in-process step tells the monitor of its end itself: each
// step holds its worker beside the monitor and no other thread.
TEST_F(ConvertDriver, AnInProcessStepHoldsOnlyItsWorkerBesideTheMonitor)
{
    g_RunnerHooks.pfnTranscode = &CountingTranscode;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg -i x y", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG),
                                      Step(L"ffmpeg -i y z", PASS_ENCODE_2, L"", L"", JOB_TYPE_FFMPEG)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    // Until this Set, both steps wait inside the transcoder.
    g_stepsMayCount.Set();
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 0);
    // Two more threads than at SetUp: the monitor and the step's worker.
    EXPECT_EQ(g_threadsInStep.load(), m_threads + 2);
}

std::vector<int> g_buildThreads;
CEvent g_conversionsMayEnd{true, false};

int BuildOneStep(IVXMMedia* media, IProfile*, VXM_JOB_QUEUE& queue)
{
    CVXMMediaBase* data = dynamic_cast<CVXMMediaBase*>(media);
    // Records the m_nConvertThreads each media was built with, the joined parts' values after
    // their owner's.
    g_buildThreads.push_back(data->m_nConvertThreads);
    for (IVXMMedia* part : data->m_lstJoin)
        g_buildThreads.push_back(dynamic_cast<CVXMMediaBase*>(part)->m_nConvertThreads);
    // One in-process step, so the conversion then runs HeldTranscode.
    queue.push_back(Step(L"ffmpeg -i x y", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG));
    return 0;
}

int HeldTranscode(void*, CCmdFFplay* runner)
{
    // Keeps every conversion running until the test lets them end, so all three count as running
    // at once.
    g_conversionsMayEnd.Wait(INFINITE);
    runner->exit_code = 0;
    return 0;
}

// With the thread limit for two conversions at once, a third that starts while
// both run is built with one encoder thread, the part it joins too; once they
// have ended, the next one has the limit again.
TEST_F(ConvertDriver, OnlyTheSetNumberOfConversionsAtOnceHaveTheThreadLimit)
{
    IProfileManager* manager = CreateProfileManger();
    ASSERT_TRUE(manager && manager->LoadProfiles(W(std::string(VXM_SOURCE_DIR) + "/data/profiles.xml")));
    IProfile* profile = manager->FindProfileById(0);
    // Per the comment above, this limit is meant for two conversions at once.
    manager->SetThreadLimit(4, 2);
    g_RunnerHooks.pfnBuildMediaCommands = &BuildOneStep;
    g_RunnerHooks.pfnTranscode = &HeldTranscode;
    NewMedia({})->StartConvert(profile, m_window.Get(), 0);
    NewMedia({})->StartConvert(profile, m_window.Get(), 0);
    IVXMMedia* joining = NewMedia({});
    Data(joining)->m_lstJoin.push_back(NewMedia({}));
    // This third start comes while the first two are still held.
    joining->StartConvert(profile, m_window.Get(), 0);
    g_conversionsMayEnd.Set();
    // Only after all three have ended does the fourth start.
    ASSERT_TRUE(m_window.WaitFinished(3));
    NewMedia({})->StartConvert(profile, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished(4));
    manager->SetThreadLimit(0, 0);
    // The first two and the fourth are built with 0. The third and its joined part are built with
    // 1.
    EXPECT_EQ(g_buildThreads, (std::vector<int>{0, 0, 1, 1, 0}));
}

std::atomic<float> g_positionSeen{-1.0f};

int TranscodeTwoSteps(void*, CCmdFFplay* runner)
{
    IVXMMedia* media = dynamic_cast<IVXMMedia*>(runner->m_pMedia);
    // The first step reaches 120.7 s; the second step reads the position at 5.4 s into it.
    if (runner->m_pCurrentJob->nPassKind == PASS_ENCODE_1) {
        runner->m_dCurrentTime = 120.7;
    } else {
        runner->m_dCurrentTime = 5.4;
        g_positionSeen = media->GetConvertPosition();
    }
    return 0;
}

TEST_F(ConvertDriver, ThePositionOfALaterStepCountsTheWholeSecondsOfTheEarlierOnes)
{
    g_RunnerHooks.pfnTranscode = &TranscodeTwoSteps;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg a", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG),
                                      Step(L"ffmpeg b", PASS_ENCODE_2, L"", L"", JOB_TYPE_FFMPEG)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 0);
    // 125.0 is the first step's 120 whole seconds plus the second's 5.4 counted as 5.
    EXPECT_FLOAT_EQ(g_positionSeen.load(), 125.0f);
    // After the end the position reads 0.
    EXPECT_EQ(media->GetConvertPosition(), 0.0f);
}

int TranscodeUntilStopped(void*, CCmdFFplay* runner)
{
    CVXMMediaBase* media = runner->m_pMedia;
    // A stop sets received_sigterm to -1, as the tests rely on.
    while (runner->received_sigterm.load() != -1) {
        // While paused the loop blocks here. A stop during a pause can end the step only if the
        // stop also releases this wait, which the test checks.
        media->m_hPauseEvent->Wait();  // a paused run waits here
        Sleep(5);
    }
    runner->exit_code = 0;  // the stop is reported whatever the code
    return 0;
}

TEST_F(ConvertDriver, StoppingAPausedInProcessStepEndsIt)
{
    g_RunnerHooks.pfnTranscode = &TranscodeUntilStopped;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg a", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    m_window.Pump();
    // State 1 while the step runs.
    EXPECT_EQ(media->GetConvertState(), 1);
    media->PauseConvert();
    // Pausing clears the event the transcoder waits on, and resuming sets it again.
    EXPECT_FALSE(Data(media)->m_hPauseEvent->IsSet());
    media->ResumeConvert();
    EXPECT_TRUE(Data(media)->m_hPauseEvent->IsSet());
    media->PauseConvert();
    media->StopConvert();
    m_window.Pump();
    EXPECT_EQ(FinishCode(media), -1);
}

TEST_F(ConvertDriver, WithoutTheTranscoderAnInProcessStepFails)
{
    g_RunnerHooks.pfnTranscode = nullptr;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg a", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    // A null transcoder hook ends an in-process step with VXM_EXIT_TOOL_MISSING.
    EXPECT_EQ(FinishCode(media), VXM_EXIT_TOOL_MISSING);
}

int TranscodeEndingWith259(void*, CCmdFFplay* runner)
{
    // The transcoder returns normally, but the step's exit code is 259.
    runner->exit_code = 259;
    return 0;
}

TEST_F(ConvertDriver, ExitCode259IsAFailureNotARunningStep)
{
    g_RunnerHooks.pfnTranscode = &TranscodeEndingWith259;
    IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg a", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG)));
    media->StartConvert(nullptr, m_window.Get(), 0);
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(media), 259);
    // State 0: after this code the media no longer counts as converting.
    EXPECT_EQ(media->GetConvertState(), 0);
}

// Stands in for both the WMV join and the APE encoder. It spins until the stop raises m_nKillFlag,
// the only way a stop reaches these steps.
int JoinUntilKilled(CCmdFFplay* runner)
{
    while (runner->m_nKillFlag.load() == 0)
        Sleep(5);
    return 0;
}

TEST_F(ConvertDriver, StopReachesWmvAndApeStepsThroughTheirKillFlag)
{
    g_RunnerHooks.pfnWmvJoin = &JoinUntilKilled;
    g_RunnerHooks.pfnApeEncode = &JoinUntilKilled;
    for (int type : {JOB_TYPE_WMV, JOB_TYPE_APE}) {
        CRecordingWindow window;
        IVXMMedia* media = NewMedia(Steps(Step(L"join", PASS_JOIN, L"", L"", type)));
        media->StartConvert(nullptr, window.Get(), 0);
        window.Pump();
        media->StopConvert();
        window.Pump();
        ASSERT_EQ(window.CountOf(WM_VXM_JOB_FINISHED), 1) << type;
        // The last message on the fresh window is the finished message with -1.
        EXPECT_EQ(window.Messages().back().wParam, -1) << type;
    }
}

TEST_F(ConvertDriver, WmvAndApeStepsFailWhenNotBuiltIn)
{
    // With both hooks null, either job type ends with VXM_EXIT_TOOL_MISSING.
    g_RunnerHooks.pfnWmvJoin = nullptr;
    g_RunnerHooks.pfnApeEncode = nullptr;
    for (int type : {JOB_TYPE_WMV, JOB_TYPE_APE}) {
        CRecordingWindow window;
        IVXMMedia* media = NewMedia(Steps(Step(L"join", PASS_JOIN, L"", L"", type)));
        media->StartConvert(nullptr, window.Get(), 0);
        ASSERT_TRUE(window.WaitFinished());
        EXPECT_EQ(window.Messages().back().wParam, VXM_EXIT_TOOL_MISSING) << type;
    }
}

// ---- a media that goes while it converts ----

// The transcoder as the program meets it: it reports progress until it is
// stopped, and once more on its way out, as the real one's last report does.
// A release stops it only after it began, so the transcoder marks on the
// window's queue where the stop reached it: nothing for the media may follow.
constexpr UINT kStopReached = WM_USER + 77;
// Atomic because the transcoder reads these on its worker thread while the test thread sets them.
std::atomic<HWND> g_stopMarkWindow{nullptr};
std::atomic<int> g_stopMarkRun{0};

int TranscodeReportingUntilStopped(void*, CCmdFFplay* runner)
{
    IVXMMedia* media = dynamic_cast<IVXMMedia*>(runner->m_pMedia);
    // Reports every 10 ms of position until the stop arrives.
    for (int tick = 0; runner->received_sigterm.load() != -1; ++tick) {
        runner->m_dCurrentTime = tick * 0.01;
        media->ReportProgress(2);
        Sleep(1);
    }
    // Posted straight to the window, not through the media, so this mark is on the queue whatever
    // the media does.
    PostMessage(g_stopMarkWindow.load(), kStopReached, static_cast<WPARAM>(g_stopMarkRun.load()), 0);
    // These last reports come after the stop; the test expects none of them posted for the media.
    for (int i = 0; i < 3; ++i)
        media->ReportProgress(2);
    return 0;
}

TEST_F(ConvertDriver, NothingIsPostedForAMediaOnceItsReleaseBegan)
{
    g_RunnerHooks.pfnTranscode = &TranscodeReportingUntilStopped;
    g_stopMarkWindow = m_window.Get();
    constexpr UINT kReleaseEnded = kStopReached + 1;
    // GetMessage blocks until a message arrives, so the loop relies on the conversion or the test
    // posting more until done() holds.
    auto pumpUntil = [](const std::function<bool()>& done) {
        MSG msg;
        while (!done() && GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    };
    for (int run = 0; run < 20; ++run) {
        IVXMMedia* media = NewMedia(Steps(Step(L"ffmpeg a", PASS_ENCODE_1, L"", L"", JOB_TYPE_FFMPEG)));
        // Taken out of m_media because this test releases each media itself.
        m_media.pop_back();
        media->SetDuration(1000000);
        g_stopMarkRun = run;
        media->StartConvert(nullptr, m_window.Get(), 0);
        // Mid-run: the progress reports come.
        pumpUntil([&] { return m_window.CountOf(WM_VXM_CONVERT_PROGRESS, Param(media)) > 0; });
        media->Release();
        // Posted after Release has returned, so its place in the queue marks where the release
        // ended.
        PostMessage(m_window.Get(), kReleaseEnded, static_cast<WPARAM>(run), 0);
        pumpUntil([&] { return m_window.CountOf(kReleaseEnded) > run; });
        bool stopped = false;
        // Messages of earlier runs come first; only this run's stop mark switches the check on.
        for (const CPosted& m : m_window.Messages()) {
            if (m.message == kStopReached && m.wParam == run)
                stopped = true;
            // After this run's stop mark, no message may carry this media's pointer.
            EXPECT_FALSE(stopped && m.lParam == Param(media))
                << "run " << run << ": message " << m.message << " after the release began";
        }
        // The stop mark must be on the queue by the time the release has ended, so a release that
        // never stopped the transcoder fails here.
        EXPECT_TRUE(stopped) << "run " << run << ": the release did not stop the transcoder";
    }
}

}  // namespace
