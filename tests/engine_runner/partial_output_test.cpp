// The output of a conversion, and of "Join Selected Files", carries its final
// name only once the job has succeeded: a failure, a stop or a killed
// program leave nothing under it, and a failure is told with the output's
// name, not the temporary one.
#include "CmdFFplay.h"
#include "PartialOutput.h"
#include "RunnerHooks.h"
#include "SplitCommandLine.h"
#include "VXMMediaExports.h"
#include "VXMMediaImpl.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "runner_support.h"
#include "support/live_stream.h"
#include "support/private_home.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace runnertest;

namespace {

[[maybe_unused]] const bool g_home = vxmtest::RegisterPrivateHome();

namespace fs = std::filesystem;

// The job the stand-in builder makes: one step that runs the script on the output.
struct Job {
    std::string script;
    std::string output;
};
Job g_job;

int BuildScriptJob(IVXMMedia* media, IProfile*, VXM_JOB_QUEUE& queue)
{
    const std::wstring output = Utf8ToWide(g_job.output);
    dynamic_cast<CVXMMediaBase*>(media)->m_strOutputFile = output;
    queue.push_back(Step(QuoteArgument(Utf8ToWide(g_job.script)) + L" " + QuoteArgument(output), PASS_PLAIN, L"",
                         output));
    return 0;
}

// Names in the folder besides the script and its marker.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.path().filename().string().ends_with(".sh") && entry.path().filename() != "ready")
            names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> JournalEntries()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(WideToUtf8(GetUserDataFolder()) + "/PartialOutputs", ec))
        names.push_back(entry.path().filename().string());
    return names;
}

class PartialOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hooks = g_RunnerHooks;
        g_RunnerHooks.pfnBuildMediaCommands = BuildScriptJob;
        g_job.output = m_dir.File("clip (1).mp4");
    }
    void TearDown() override
    {
        if (m_media)
            m_media->Release();
        g_RunnerHooks = m_hooks;
    }
    // Starts the job with a script whose body sees the output as "$1".
    void Start(const std::string& body, const std::string& script = "step.sh")
    {
        g_job.script = WriteScript(m_dir.File(script), body);
        m_media = new CVXMMediaImpl();
        m_media->m_strSourcePath = Utf8ToWide(m_dir.File("source.mp4"));
        m_media->StartConvert(reinterpret_cast<IProfile*>(&m_dir), m_window.Get(), 0);
    }
    long long FinishCode()
    {
        for (const CPosted& m : m_window.MessagesFor(reinterpret_cast<LPARAM>(m_media)))
            if (m.message == WM_VXM_JOB_FINISHED)
                return m.wParam;
        return 999999;
    }

    vxmtest::CTempDir m_dir;
    CRecordingWindow m_window;
    CVXMMediaImpl* m_media = nullptr;
    VXM_RUNNER_HOOKS m_hooks{};
};

}  // namespace

TEST_F(PartialOutput, TheOutputGetsItsNameOnlyWhenTheJobSucceeds)
{
    // The step fails when the final name is there while it writes.
    Start("test -e '" + g_job.output + "' && exit 3\ncase \"$1\" in */.vxmpart-*) ;; *) exit 4;; esac\n"
          "echo data > \"$1\"");
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(), 0);
    EXPECT_EQ(Leftovers(m_dir.Path()), std::vector<std::string>{"clip (1).mp4"});
    EXPECT_TRUE(JournalEntries().empty());
}

// Two instances of the program convert into one folder and choose one name,
// as neither sees the other's output while it is written: the one finished
// second keeps its file under the next number, and its row names that file.
TEST_F(PartialOutput, TwoProcessesWritingOneNameKeepBothOutputs)
{
    const std::string ready = m_dir.File("ready"), go = m_dir.File("go");
    const pid_t other = fork();
    if (other == 0) {  // the other instance, once ours has written its output
        while (!fs::exists(ready))
            usleep(5000);
        Start("echo second > \"$1\"", "other.sh");
        const bool done = m_window.WaitFinished() && FinishCode() == 0;
        _exit(done && m_media->GetOutputPath() == Utf8ToWide(g_job.output) ? 0 : 1);
    }
    Start("echo first > \"$1\"\ntouch '" + ready + "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done");
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ofstream(go).put('\n');
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(), 0);
    const std::string numbered = m_dir.File("clip (1)_001.mp4");
    EXPECT_EQ(m_media->GetOutputPath(), Utf8ToWide(numbered));
    fs::remove(ready);
    fs::remove(go);
    EXPECT_EQ(Leftovers(m_dir.Path()).size(), 2u);
    auto text = [](const std::string& file) {
        std::string line;
        std::getline(std::ifstream(file), line);
        return line;
    };
    EXPECT_EQ(text(g_job.output), "second");
    EXPECT_EQ(text(numbered), "first");
    EXPECT_TRUE(JournalEntries().empty());
}

TEST_F(PartialOutput, AFailedStepLeavesNothingUnderEitherName)
{
    Start("echo data > \"$1\"\nexit 1");
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_TRUE(Leftovers(m_dir.Path()).empty());
    EXPECT_TRUE(JournalEntries().empty());
}

TEST_F(PartialOutput, AFailureIsExplainedWithTheOutputsOwnName)
{
    // A full disk, as the tool reports it about the file it writes.
    Start("echo data > \"$1\"\necho \"Error closing file $1: No space left on device\" >&2\nexit 1");
    ASSERT_TRUE(m_window.WaitFinished());
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(m_media->m_strLastError, L"Error closing file " + Utf8ToWide(g_job.output) + L": No space left on device");
    EXPECT_TRUE(Leftovers(m_dir.Path()).empty());
}

TEST_F(PartialOutput, AStopLeavesNothingUnderEitherName)
{
    const std::string ready = m_dir.File("ready");
    Start("echo data > \"$1\"\ntouch '" + ready + "'\nexec sleep 30");
    while (!fs::exists(ready))
        m_window.Pump();
    ASSERT_TRUE(fs::exists(ready));
    ASSERT_EQ(JournalEntries().size(), 1u);
    m_media->StopConvert();
    m_window.Pump();
    EXPECT_EQ(FinishCode(), -1);
    EXPECT_TRUE(Leftovers(m_dir.Path()).empty());
    EXPECT_TRUE(JournalEntries().empty());
}

TEST_F(PartialOutput, TheNextStartRemovesWhatAKilledRunLeft)
{
    // A run that has ended (a reaped child's id) and one that still runs (ours).
    CChildProcess gone;
    ASSERT_TRUE(gone.Start({L"true"}));
    ASSERT_TRUE(gone.Wait(INFINITE));
    const std::string journal = WideToUtf8(GetUserDataFolder()) + "/PartialOutputs";
    fs::create_directories(journal);
    auto leave = [&](int pid, const std::string& folder, const std::string& name, int n = 7) {
        const std::string key = std::to_string(pid) + "-" + std::to_string(n);
        const std::string partial = folder + "/.vxmpart-" + key + "-" + name;
        std::ofstream(partial) << "partial";
        std::ofstream(journal + "/" + key) << partial;
        return partial;
    };
    const std::string killed = leave(gone.GetPid(), m_dir.Path(), "movie.mp4");
    const std::string running = leave(GetCurrentProcessNumber(), m_dir.Path(), "other.mp4");
    const std::string bystander = m_dir.File("movie.mp4");
    std::ofstream(bystander) << "the user's file";
    // One on a drive that is unplugged at the start: kept until it is back.
    const std::string drive = m_dir.File("USB Stick"), away = m_dir.File("USB Stick (away)");
    fs::create_directory(drive);
    const std::string unplugged = leave(gone.GetPid(), drive, "Café.mkv", 8);
    fs::rename(drive, away);

    RegisterMediaLibrary();
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(bystander));
    const std::string own = std::to_string(GetCurrentProcessNumber()) + "-7", kept = std::to_string(gone.GetPid()) + "-8";
    std::vector<std::string> entries = JournalEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{std::min(own, kept), std::max(own, kept)}));
    DropPartialOutput(Utf8ToWide(running));
    fs::rename(away, drive);
    RegisterMediaLibrary();
    EXPECT_FALSE(fs::exists(unplugged));
    EXPECT_TRUE(fs::is_empty(drive));
    EXPECT_TRUE(JournalEntries().empty());

    // A kept entry of an ended run that had our process number: our next
    // temporary does not write over it.
    const std::string ours = std::to_string(GetCurrentProcessNumber()) + "-";
    const std::string last = WideToUtf8(MakePartialOutputPath(L"a.mp4"));
    const std::string taken = journal + "/" + ours + std::to_string(std::stoi(last.substr(last.find(ours) + ours.size())) + 1);
    std::ofstream(taken) << drive;
    DropPartialOutput(RecordPartialPath(Utf8ToWide(m_dir.File("next.mp4"))));
    std::string recorded;
    std::getline(std::ifstream(taken), recorded);
    EXPECT_EQ(recorded, drive);
    fs::remove(taken);
}

TEST_F(PartialOutput, AJoinKilledMidWayLeavesNothingUnderItsNameAndTheNextStartRemovesWhatItLeft)
{
    // "Join Selected Files" of a clip and a live stream, in a child killed
    // once the join has written 16 KiB.
    const std::string out = m_dir.File("Join");
    vxmtest::CLiveStream live(m_dir.File("東京 live.ts"), 20);
    ASSERT_TRUE(vxmtest::MakeLiveClip(m_dir.File("Café.ts"), 6) && live.IsUp());
    fs::create_directory(out);
    CVXMMediaImpl head, tail;
    head.SetSourcePath(Utf8ToWide(m_dir.File("Café.ts")));
    tail.SetSourcePath(Utf8ToWide(m_dir.File("東京 live.ts")));
    EXPECT_EXIT(
        {
            std::atomic<bool> ended{false};  // a join that ends first fails the test, never hangs it
            std::thread([&] { head.Join({&tail}, Utf8ToWide(out), nullptr), ended = true; }).detach();
            for (; !ended; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
                for (const auto& entry : fs::directory_iterator(out))
                    if (entry.file_size() >= (16u << 10)) std::raise(SIGKILL);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The temporaries in the output and temporary folders under the journal's keys.
    const std::vector<std::string> keys = JournalEntries();
    auto temporaries = [&keys](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            for (const std::string& key : keys)
                if (entry.path().filename().string().rfind(".vxmpart-" + key + "-", 0) == 0) found.push_back(key);
        return found.size();
    };
    EXPECT_EQ(keys.size(), 2u);  // the output and the list of inputs
    EXPECT_EQ(Leftovers(out).size(), 1u);  // nothing under a final name
    EXPECT_EQ(temporaries(out) + temporaries(WideToUtf8(GetTempFolder())), 2u);

    RegisterMediaLibrary();
    EXPECT_TRUE(Leftovers(out).empty());
    EXPECT_EQ(temporaries(out) + temporaries(WideToUtf8(GetTempFolder())), 0u);
    EXPECT_TRUE(JournalEntries().empty());
}
