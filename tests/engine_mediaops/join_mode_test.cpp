// Joined rows convert as one: a join killed half-way leaves no final name nor, at the next start, a trace.
#include "EngineGlobals.h"
#include "ProfileJobBuild.h"
#include "ProfileManager.h"
#include "VXMMediaExports.h"
#include "VXMMediaImpl.h"
#include "mediaops_support.h"
#include "platform/text.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace mediaopstest;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

struct ROW {
    const char* name;
    bool wrap;          // pieces of a stream whose 33-bit clock wraps after the second, else as HLS saves them
    int profile;        // MP4 (H.264) 0, MP3 22
    int killAfter = 0;  // outputs opened before the kill; 1: the pieces, else parts that differ
};

class JoinMode : public ::testing::TestWithParam<ROW> {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", m_dir.File("data").c_str(), 1);  // the journal of temporaries: this test's own
        g_pProfileManager = m_manager = new CProfileManager(Utf8ToWide(m_dir.File("out")));
        ASSERT_TRUE(m_manager->LoadProfiles(Utf8ToWide(std::string(VXM_SOURCE_DIR) + "/data/profiles.xml")));
        // Six pieces of a second of a picture and a tone whose pitch steps every tenth of a second, H.264 + AAC.
        std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=r=25:s=320x240:d=6", "-f", "lavfi", "-i",
                                      "aevalsrc=sin(2*PI*t*(300+60*mod(floor(t*10)*7\\,11))):s=44100:d=6", "-c:v",
                                      "libx264", "-g", "25", "-c:a", "aac"};
        const std::string name = m_dir.File("Café 東京 %d.ts");
        if (GetParam().wrap)
            args.insert(args.end(), {"-output_ts_offset", "95441", "-f", "segment", "-segment_format", "mpegts",
                                     "-segment_time", "1", name});
        else
            args.insert(args.end(), {"-f", "hls", "-hls_time", "1", "-hls_segment_filename", name, m_dir.File("a.m3u8")});
        ASSERT_TRUE(vxmtest::RunFfmpeg(args));
        for (int i = 0; fs::exists(m_dir.File("Café 東京 " + std::to_string(i) + ".ts")); ++i)
            m_pieces.push_back(m_dir.File("Café 東京 " + std::to_string(i) + ".ts"));
        ASSERT_EQ(m_pieces.size(), 6u);
    }
    void TearDown() override
    {
        m_media.clear();
        ClearReservedOutputNames();
        g_pProfileManager = nullptr;
        m_manager->Release();
    }
    // Converts the files as rows joined in join mode.
    CVXMMediaImpl* Convert(const std::vector<std::string>& files, CRecordingWindow& window)
    {
        for (const std::string& file : files) {
            m_media.push_back(std::make_unique<CVXMMediaImpl>());
            m_media.back()->SetSourcePath(Utf8ToWide(file));
            EXPECT_EQ(m_media.back()->Probe(), 0) << file;
            m_media.back()->SetOutputFolder(Utf8ToWide(m_dir.File("out")));
            m_media.front()->AddJoinMedia(m_media.back().get());
        }
        m_media.front()->StartConvert(m_manager->FindProfileById(GetParam().profile), window.Get(), 0);
        return m_media.front().get();
    }

    vxmtest::CTempDir m_dir;
    CProfileManager* m_manager = nullptr;
    std::vector<std::string> m_pieces;
    std::vector<std::unique_ptr<CVXMMediaImpl>> m_media;
};

class KilledJoin : public JoinMode {};

TEST_P(KilledJoin, LeavesNothingUnderAFinalNameAndTheNextStartRemovesWhatItLeft)
{
    // Parts that differ: the first has a subtitle to cut out and burn in.
    const auto& clips = vxmtest::GetTestMedia();
    const auto files = GetParam().killAfter == 1 ? m_pieces : std::vector<std::string>{clips.subtitled, clips.mp4};
    const std::set<std::string> before = Listing(m_dir.File("out"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {  // the program, paused half-way and killed there
        CRecordingWindow window;
        CVXMMediaImpl* head = Convert(files, window);
        while (window.CountOf(WM_VXM_OUTPUT_OPENED) < GetParam().killAfter && !window.CountOf(WM_VXM_JOB_FINISHED)) {
            window.Pump();
            usleep(5000);
        }
        head->PauseConvert();
        (void)!write(ready[1], "1", 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::set<std::string> left = Listing(m_dir.File("out"));
    EXPECT_NE(left, before);
    for (const std::string& name : left)
        EXPECT_TRUE(name == "Temp" || fs::path(name).filename().string().starts_with(".vxmpart-")) << name;
    RegisterMediaLibrary();
    EXPECT_EQ(Listing(m_dir.File("out")), before);
}

const auto kRowName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Rows, KilledJoin,
                         ::testing::Values(ROW{"PiecesOfOneStream", false, 0, 1}, ROW{"PartsThatDiffer", false, 0, 3}),
                         kRowName);

}  // namespace
