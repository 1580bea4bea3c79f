// A running conversion under the job runner's control: progress, pause and
// resume through the media object's event, stop through the stop word.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "VXMJobType.h"
#include "VXMMediaImpl.h"
#include "platform/process.h"
#include "platform/text.h"
#include "run_support.h"
#include "support/test_media.h"

using namespace runtest;
using namespace std::chrono_literals;

namespace {

// Records the runner's position at every progress report.
class CRecordingMedia : public CVXMMediaImpl {
public:
    void ReportProgress(int who) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_who.push_back(who);
        m_positions.push_back(m_runner ? m_runner->m_dCurrentTime.load() : -1);
    }
    CCmdFFplay* m_runner = nullptr;
    std::mutex m_lock;
    std::vector<double> m_positions;
    std::vector<int> m_who;
};

const std::string& LongClip()
{
    static std::string path = [] {
        static vxmtest::CTempDir dir;
        std::string p = dir.File("long.mp4");
        vxmtest::MakeVideoClip(p, 8.0, 320, 240);
        return p;
    }();
    return path;
}

uintmax_t FileSize(const std::string& p)
{
    std::error_code ec;
    auto s = std::filesystem::file_size(p, ec);
    return ec ? 0 : s;
}

// A slow encode so that the run is still going when the test acts.
std::string SlowLine(const std::string& out)
{
    return "-y -i " + Q(LongClip()) + " -vcodec libx264 -preset veryslow -acodec aac " + Q(out);
}

// A local server that sends the bytes of `file` (none without one) to the run
// that connects, then holds the connection for a minute and says "released".
class CHeldInput {
public:
    explicit CHeldInput(const std::string& file = "")
    {
        CChildOptions options;
        options.stdoutMode = EChildStream::Pipe;
        m_server.Start({L"python3", L"-c",
                        L"import socket,sys,time\ns=socket.create_server(('127.0.0.1',0))\n"
                        L"print(s.getsockname()[1],flush=True)\nc=s.accept()[0]\nprint('taken',flush=True)\n"
                        L"try:\n c.sendall(open(sys.argv[1],'rb').read() if sys.argv[1] else b'')\n"
                        L"except OSError:\n pass\ntime.sleep(60)\nprint('released',flush=True)",
                        Utf8ToWide(file)},
                       options);
        Heard("\n");
    }
    std::string Url() const { return "tcp://127.0.0.1:" + m_said.substr(0, m_said.find('\n')); }
    // Reads what the server says until `word` or its end.
    bool Heard(const char* word)
    {
        char buffer[64];
        for (long got; m_said.find(word) == std::string::npos && (got = m_server.ReadStdout(buffer, sizeof buffer)) > 0;)
            m_said.append(buffer, static_cast<size_t>(got));
        return m_said.find(word) != std::string::npos;
    }
    CChildProcess m_server;

private:
    std::string m_said;
};

}  // namespace

TEST(RunControl, ProgressRisesToTheEndOfTheOutput)
{
    vxmtest::CTempDir dir;
    CRecordingMedia media;
    CCmdFFplay runner;
    runner.m_pMedia = &media;
    media.m_runner = &runner;
    ASSERT_EQ(RunTranscode(runner, "-y -i " + Q(LongClip()) + " -vcodec libx264 -acodec aac " + Q(dir.File("p.mp4"))),
              0);
    ASSERT_FALSE(media.m_positions.empty());
    for (size_t i = 1; i < media.m_positions.size(); i++)
        EXPECT_GE(media.m_positions[i], media.m_positions[i - 1]) << "report " << i;
    for (int who : media.m_who) EXPECT_EQ(who, 2);
    auto streams = Probe(dir.File("p.mp4"));
    ASSERT_FALSE(streams.empty());
    // The last report stands at the end of the output: 1000 per mille.
    double length = 0;
    for (auto& s : streams) length = std::max(length, s.duration);
    EXPECT_EQ(static_cast<int>(media.m_positions.back() / length * 1000 + 0.5), 1000);
}

TEST(RunControl, ThumbnailAndSubtitlePassesReportNoProgress)
{
    vxmtest::CTempDir dir;
    CRecordingMedia media;
    CCmdFFplay runner;
    runner.m_pMedia = &media;
    runner.m_bTrackPosition = 0;
    media.m_runner = &runner;
    ASSERT_EQ(RunTranscode(runner, "-y -i " + Q(vxmtest::GetTestMedia().mp4) + " -vframes 1 -f image2 " +
                                       Q(dir.File("t.jpg"))),
              0);
    EXPECT_TRUE(media.m_positions.empty());
    EXPECT_DOUBLE_EQ(runner.m_dCurrentTime.load(), 0.2);
}

TEST(RunControl, PauseHoldsTheOutputStillAndResumeFinishesIt)
{
    vxmtest::CTempDir dir;
    CRecordingMedia media;
    CCmdFFplay runner;
    runner.m_pMedia = &media;
    const std::string out = dir.File("paused.mp4");
    std::atomic<int> code{-100};
    std::thread worker([&] { code = RunTranscode(runner, SlowLine(out)); });
    while (FileSize(out) == 0) std::this_thread::sleep_for(10ms);
    media.m_hPauseEvent->Reset();
    // The step under way ends, then the run waits at the pause.
    while (!runner.m_bPauseHeld.load()) std::this_thread::sleep_for(10ms);
    const auto held = FileSize(out);
    const double position = runner.m_dCurrentTime.load();
    // A second of the encode would add to the output: nothing does.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(FileSize(out), held);
    EXPECT_EQ(runner.m_dCurrentTime.load(), position);
    EXPECT_EQ(code.load(), -100) << "the run ended while paused";
    media.m_hPauseEvent->Set();
    worker.join();
    EXPECT_EQ(code.load(), 0);
    auto ours = Probe(out);
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_NEAR(ours[0].frames, 200, 1);  // 8 s at 25 fps: nothing lost
}

TEST(RunControl, StopEndsTheRunAndIsNeverASuccess)
{
    vxmtest::CTempDir dir;
    CCmdFFplay runner;
    const std::string out = dir.File("stopped.mp4");
    std::atomic<int> code{-100};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        code = RunTranscode(runner, SlowLine(out));
        done = true;
    });
    while (FileSize(out) == 0) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(done.load());
    runner.RequestStop();
    worker.join();
    // The slow encode is far from its end: only the stop can have ended it.
    EXPECT_NE(code.load(), 0);
    EXPECT_NE(code.load(), 1);
    EXPECT_EQ(runner.received_sigterm.load(), -1);
}

// A run reading an input that sends nothing ends at a stop.
TEST(RunControl, AStopEndsARunWaitingForItsInput)
{
    CHeldInput silent;
    vxmtest::CTempDir dir;
    CCmdFFplay runner;
    std::atomic<int> code{-100};
    std::thread worker([&] { code = RunTranscode(runner, "-y -i " + silent.Url() + " " + Q(dir.File("never.mp4"))); });
    EXPECT_TRUE(silent.Heard("taken"));
    runner.RequestStop();
    worker.join();
    EXPECT_NE(code.load(), 0);
    EXPECT_NE(code.load(), -100);
}

TEST(RunControl, AStopDuringAPauseEndsTheRun)
{
    vxmtest::CTempDir dir;
    CRecordingMedia media;
    CCmdFFplay runner;
    runner.m_pMedia = &media;
    const std::string out = dir.File("paused_stop.mp4");
    std::atomic<int> code{-100};
    std::thread worker([&] { code = RunTranscode(runner, SlowLine(out)); });
    while (FileSize(out) == 0) std::this_thread::sleep_for(10ms);
    media.m_hPauseEvent->Reset();
    runner.RequestStop();
    worker.join();
    EXPECT_NE(code.load(), 0);
}

TEST(RunControl, ARunAfterAFailedRunStartsClean)
{
    vxmtest::CTempDir dir;
    CCmdFFplay runner;
    EXPECT_EQ(RunTranscode(runner, "-y -i " + Q(dir.File("missing.mp4")) + " " + Q(dir.File("x.mp4"))), 1);
    EXPECT_EQ(RunTranscode(runner, "-y -i " + Q(vxmtest::GetTestMedia().mp4) + " -vcodec mpeg4 -acodec aac " +
                                       Q(dir.File("y.mp4"))),
              0);
    EXPECT_EQ(runner.main_return_code, 0);
    EXPECT_TRUE(runner.output_files.empty());  // the cleanup freed the run
}

TEST(RunControl, TheJobRunnerRunsATranscoderStepInProcess)
{
    vxmtest::CTempDir dir;
    CCmdFFplay runner;
    runner.m_nMode = 2;  // transcode, as the conversion driver sets it
    const std::string out = dir.File("runner.mp4");
    ASSERT_EQ(runner.Open(Utf8ToWide("ffmpeg -nostdin -loglevel quiet -y -i " + Q(vxmtest::GetTestMedia().mp4) +
                                     " -vcodec mpeg4 -acodec aac " + Q(out)),
                          JOB_TYPE_FFMPEG),
              1);
    ASSERT_TRUE(runner.WaitWorker(INFINITE));
    EXPECT_EQ(runner.GetExitCode(), 0);
    auto s = Probe(out);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].frames, 50, 1);
    runner.Close();
}

TEST(RunControl, ARunLeavesTheProcessSignalHandlingAsItWas)
{
    struct sigaction before[2] = {}, after[2] = {};
    const int signals[2] = {SIGTERM, SIGINT};
    for (int i = 0; i < 2; ++i)
        sigaction(signals[i], nullptr, &before[i]);
    vxmtest::CTempDir dir;
    CCmdFFplay runner;
    EXPECT_EQ(RunTranscode(runner, "-y -i " + Q(vxmtest::GetTestMedia().mp4) + " -t 0.2 " + Q(dir.File("a.mp4"))), 0);
    for (int i = 0; i < 2; ++i) {
        sigaction(signals[i], nullptr, &after[i]);
        EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << "signal " << signals[i];
    }
}

// An output cut to a length ends the run there: the rest of its input, sent
// at once and then held open, is not waited for.
TEST(RunControl, ACutOutputEndsTheRunWithoutReadingTheRestOfItsInput)
{
    vxmtest::CTempDir dir;
    const std::string src = dir.File("Mitschnitt Übertragung.nut"), out = dir.File("erste Sekunde.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x64:r=25:d=30", "-c:v", "mpeg4", src}));
    CHeldInput held(src);
    EXPECT_EQ(RunTranscode("-y -i " + held.Url() + " -t 1 -vcodec mpeg4 " + Q(out)), 0);
    held.m_server.Kill();
    EXPECT_FALSE(held.Heard("released")) << "the run waited for the end of its input";
    auto streams = Probe(out);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NEAR(streams[0].duration, 1.0, 0.05);
}
