// Remux to MP4 and join: messages, output names and real runs on test clips.
#include "CmdOpts.h"
#include "VXMMediaImpl.h"
#include "mediaops_support.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace mediaopstest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder, m_dir, and a window, m_window, that records the
// messages posted to it so the tests can wait for, count and read them.
class JoinRemux : public ::testing::Test {
protected:
    vxmtest::CTempDir m_dir;
    CRecordingWindow m_window;
};

// With no other clips to join, Join posts nothing; one pump of the window's queue is enough to
// show no message arrived.
TEST_F(JoinRemux, JoinOfNothingPostsNothing)
{
    CVXMMediaImpl media;
    media.SetSourcePath(W(vxmtest::GetTestMedia().mp4));
    media.Join({}, W(m_dir.Path()), m_window.Get());
    m_window.Pump();
    EXPECT_TRUE(m_window.Messages().empty());
}

// The clip is joined to a copy of itself, so the output must last twice one clip, give or take 100
// ms; two WM_VXM_JOIN_SUCCEEDED messages are expected for the two sources.
TEST_F(JoinRemux, JoinOfTwoClipsLastsTheirSum)
{
    const auto& clips = vxmtest::GetTestMedia();
    CVXMMediaImpl first, second;
    first.SetSourcePath(W(clips.mp4));
    second.SetSourcePath(W(clips.mp4));
    first.Join({&second}, W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOIN_FINISHED));
    const CPosted& done = m_window.First(WM_VXM_JOIN_FINISHED);
    ASSERT_EQ(done.wParam, 0);
    const std::string out = N(done.text);
    EXPECT_EQ(fs::path(out).parent_path(), fs::path(m_dir.Path()));
    EXPECT_NE(out.find("_join_"), std::string::npos);
    EXPECT_EQ(fs::path(out).extension(), ".mp4");
    const int one = ProbeDurationMs(clips.mp4);
    const int joined = ProbeDurationMs(out);
    ASSERT_GT(one, 0);
    EXPECT_NEAR(joined, 2 * one, 100);
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOIN_SUCCEEDED), 2);
    // Nothing but the output is left behind (the list is gone).
    int files = 0;
    // Only regular files are counted, so the single file found must be the joined output, and the
    // list the join wrote for ffmpeg must be gone.
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(JoinRemux, JoinOfFilesWithQuotesInTheirNames)
{
    // An apostrophe and double quotes in the name test that both the list and the command line
    // quote them; the output name must begin with the source's stem followed by "_join_".
    const std::string source = m_dir.File("it's \"one\".mp4");
    fs::copy_file(vxmtest::GetTestMedia().mp4, source);
    const std::string out = m_dir.File("out");
    fs::create_directory(out);
    CVXMMediaImpl first, second;
    first.SetSourcePath(W(source));
    second.SetSourcePath(W(source));
    first.Join({&second}, W(out), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOIN_FINISHED));
    const CPosted& done = m_window.First(WM_VXM_JOIN_FINISHED);
    ASSERT_EQ(done.wParam, 0);
    // rfind(..., 0) == 0 is a prefix test: the text after "_join_" is not checked.
    EXPECT_EQ(N(done.text).rfind(out + "/it's \"one\"_join_", 0), 0u) << N(done.text);
    EXPECT_NEAR(ProbeDurationMs(N(done.text)), 2 * ProbeDurationMs(source), 100);
}

TEST_F(JoinRemux, FailedJoinLeavesUserFilesAndReportsTheCode)
{
    // A user file where a join output could go stays as it was.
    const std::string keep = m_dir.File("keep.mp4");
    std::ofstream(keep) << "user data";
    CVXMMediaImpl first, second;
    // Neither source exists, so the join has to fail: a nonzero wParam and no success message.
    first.SetSourcePath(W(m_dir.File("missing.mp4")));
    second.SetSourcePath(W(m_dir.File("also missing.mp4")));
    first.Join({&second}, W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOIN_FINISHED));
    EXPECT_NE(m_window.First(WM_VXM_JOIN_FINISHED).wParam, 0);
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOIN_SUCCEEDED), 0);
    std::ifstream in(keep);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "user data");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        files += entry.is_regular_file();
    // The one file left is keep.mp4 with its text unchanged.
    EXPECT_EQ(files, 1);  // the partial output went
}

TEST_F(JoinRemux, JoinsNeverShareAnOutput)
{
    // The seam records each command line; its argument is the code the recorded runs end with, 0
    // here so both joins succeed, while FailedRemuxPostsItsEndWithTheCode passes 1 and its remux
    // fails.
    CRecordingSeam seam(0);
    CVXMMediaImpl first, second;
    first.SetSourcePath(W(vxmtest::GetTestMedia().mp4));
    second.SetSourcePath(W(vxmtest::GetTestMedia().mp4));
    first.Join({&second}, W(m_dir.Path()), m_window.Get());
    // The same sources and folder a second time; the outputs must still differ, so a name already
    // taken by the first join is not reused.
    first.Join({&second}, W(m_dir.Path()), m_window.Get());
    m_window.Pump();
    ASSERT_EQ(m_window.CountOf(WM_VXM_JOIN_FINISHED), 2);
    std::vector<std::wstring> outputs;
    for (const CPosted& posted : m_window.Messages())
        if (posted.message == WM_VXM_JOIN_FINISHED)
            outputs.push_back(posted.text);
    EXPECT_NE(outputs[0], outputs[1]);
    auto lines = seam.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The join runs ffmpeg's concat demuxer on a quoted list path, with -safe 0.
    EXPECT_EQ(lines[0].rfind(ToolPrefix(L"ffmpeg") + L" -f concat -safe 0 -i \"", 0), 0u) << N(lines[0]);
}

TEST_F(JoinRemux, RemuxLineAndItsEnd)
{
    CRecordingSeam seam(0);
    CVXMMediaImpl media;
    const std::string source = m_dir.File("clip \"one\".avi");
    // The source is plain text, which is enough because the seam only records the command lines.
    std::ofstream(source) << "stand-in";
    media.SetSourcePath(W(source));
    media.RemuxToMP4(L"/media/dub.m4a", W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOB_FINISHED));
    auto lines = seam.Lines();
    ASSERT_EQ(lines.size(), 2u);  // the probe, then the remux
    const std::wstring out = W(m_dir.File("clip \"one\".mp4"));
    const std::wstring quotedDir = L"\"file:" + W(m_dir.Path());
    // Each input is quoted as "file:" followed by its path, and the quotes inside a name are
    // escaped with a backslash; the picture is copied and the sound from the dub file is encoded
    // to AAC.
    EXPECT_EQ(lines[1], ToolPrefix(L"ffmpeg") + L" -i " + quotedDir + L"/clip \\\"one\\\".avi\" -i \"file:/media/dub.m4a\"" +
                            L" -vcodec copy -acodec aac \"" + W(m_dir.Path()) + L"/clip \\\"one\\\".mp4\"")
        << N(lines[1]);
    EXPECT_EQ(media.GetOutputPath(), out);
    // A remux is one step, so WM_VXM_JOB_STEP_STARTED comes exactly once.
    EXPECT_EQ(m_window.CountOf(WM_VXM_JOB_STEP_STARTED), 1);
    for (const CPosted& posted : m_window.Messages())
        if (posted.message == WM_VXM_JOB_FINISHED) {
            EXPECT_EQ(posted.wParam, 0);
        }
}

TEST_F(JoinRemux, FailedRemuxPostsItsEndWithTheCode)
{
    CRecordingSeam seam(1);
    CVXMMediaImpl media;
    std::ofstream(m_dir.File("clip.avi")) << "stand-in";
    media.SetSourcePath(W(m_dir.File("clip.avi")));
    // An empty dub path means no second input; the nonzero code comes from the seam, and the
    // runner must be released afterwards.
    media.RemuxToMP4(L"", W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOB_FINISHED));
    for (const CPosted& posted : m_window.Messages())
        if (posted.message == WM_VXM_JOB_FINISHED) {
            EXPECT_NE(posted.wParam, 0);
        }
    EXPECT_EQ(media.m_pConvertRunner, nullptr);
}

TEST_F(JoinRemux, RemuxToMp4KeepsTheStreams)
{
    const auto& clips = vxmtest::GetTestMedia();
    CVXMMediaImpl media;
    media.SetSourcePath(W(clips.mkv));
    // The output name replaces the source's stem, so the file is expected at remuxed.mp4 in the
    // folder given.
    media.SetOutputName(L"remuxed");
    media.RemuxToMP4(L"", W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOB_FINISHED));
    for (const CPosted& posted : m_window.Messages())
        if (posted.message == WM_VXM_JOB_FINISHED) {
            ASSERT_EQ(posted.wParam, 0);
        }
    const std::string out = m_dir.File("remuxed.mp4");
    ASSERT_EQ(N(media.GetOutputPath()), out);
    // Every video and audio stream of the MKV must reach the MP4, counted by kind.
    EXPECT_EQ(CountStreams(out, "v"), CountStreams(clips.mkv, "v"));
    EXPECT_EQ(CountStreams(out, "a"), CountStreams(clips.mkv, "a"));
    EXPECT_NEAR(ProbeDurationMs(out), ProbeDurationMs(clips.mkv), 100);
}

TEST_F(JoinRemux, RemuxNeverWritesOverAnExistingFile)
{
    // A file already at the name the remux would choose, clip.mp4, must survive, so the output has
    // to take a different path.
    const std::string taken = m_dir.File("clip.mp4");
    std::ofstream(taken) << "user data";
    CRecordingSeam seam(0);
    CVXMMediaImpl media;
    std::ofstream(m_dir.File("clip.avi")) << "stand-in";
    media.SetSourcePath(W(m_dir.File("clip.avi")));
    media.RemuxToMP4(L"", W(m_dir.Path()), m_window.Get());
    ASSERT_TRUE(m_window.WaitFor(WM_VXM_JOB_FINISHED));
    EXPECT_NE(N(media.GetOutputPath()), taken);
}

}  // namespace
