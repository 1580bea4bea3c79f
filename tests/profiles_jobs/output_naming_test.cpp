// Output names: base names, codec suffixes, burn naming and join parts.
#include <gtest/gtest.h>

#include <fstream>

#include "job_fixture.h"
#include "support/test_media.h"
#include "VXMUtils.h"

using namespace jobtest;

namespace {

// Each test gets a fresh temporary folder and a manager scope rooted in it; sources are named
// under "in/" and outputs go to "out/" inside that folder.
class OutputNaming : public ::testing::Test {
protected:
    // m_scope is built from m_dir's path, so m_dir must stay declared before m_scope, since
    // members are initialized in declaration order.
    OutputNaming() : m_scope(m_dir.Path()) {}

    // Both the source and the output folder sit inside the temp folder, so expected names below
    // can be built with m_dir.File.
    std::unique_ptr<CVXMMediaImpl> Media(const std::string& source = "in/clip.mp4")
    {
        return MakeMedia(m_dir.File(source), m_dir.File("out"));
    }

    vxmtest::CTempDir m_dir;
    CManagerScope m_scope;
};

}  // namespace

TEST_F(OutputNaming, BurnNamingReplacesNamesBeyondAscii)
{
    // The source stem becomes the burn name as it stands until m_bBurnNaming is set; from then on
    // the fixed name "Burn_Temp" is returned instead.
    auto media = Media("in/caf\xc3\xa9.mp4");
    EXPECT_EQ(GetBurnTempOutputName(media.get(), nullptr), L"caf\u00e9");
    media->m_bBurnNaming = 1;
    EXPECT_EQ(GetBurnTempOutputName(media.get(), nullptr), L"Burn_Temp");
}

TEST_F(OutputNaming, ApostropheBecomesHyphenAndCodecIsAppended)
{
    // Trace: "it's" becomes "it-s", and "_x264" is appended while AddVCodecName is set; clearing
    // it drops the suffix, and an explicit m_strOutputName then replaces the source stem.
    auto media = Media("in/it's.mp4");
    const std::wstring codec = L"x264";
    EXPECT_EQ(GetBurnTempOutputName(media.get(), &codec), L"it-s_x264");
    m_scope.Settings().AddVCodecName = 0;
    EXPECT_EQ(GetBurnTempOutputName(media.get(), &codec), L"it-s");
    media->m_strOutputName = L"chosen";
    EXPECT_EQ(GetBurnTempOutputName(media.get(), &codec), L"chosen");
}

TEST_F(OutputNaming, NameCannotLeaveItsFolder)
{
    auto media = Media();
    // Only the absence of a slash is checked; the character that replaces it is not pinned.
    media->m_strOutputName = L"../escape";
    const std::wstring name = GetBurnTempOutputName(media.get(), nullptr);
    EXPECT_EQ(name.find(L'/'), std::wstring::npos) << N(name);
}

TEST_F(OutputNaming, ControlCharactersInANameBecomeUnderscores)
{
    // Each control character maps to one underscore: the newline in the source, and tab, CR and
    // DEL (0x7f) in a chosen name, so "line\tone\r\x7f" gives "line_one__".
    auto media = Media("in/x\nz.mp4");
    const std::wstring codec = L"x264";
    EXPECT_EQ(GetBurnTempOutputName(media.get(), &codec), L"x_z_x264");
    media->m_strOutputName = L"line\tone\r\x7f";
    EXPECT_EQ(GetBurnTempOutputName(media.get(), nullptr), L"line_one__");
}

TEST_F(OutputNaming, ExistingFileGetsTheNextNumber)
{
    // Creating clip_x264.mp4 first takes the default name, so the build must move on to the _001
    // suffix rather than reuse it.
    CreateFolderTree(W(m_dir.File("out")));
    std::ofstream(m_dir.File("out/clip_x264.mp4")).put('x');
    auto media = Media();
    VXM_JOB_QUEUE queue;
    // ById(0) is the profile whose codec suffix is x264 and extension mp4, as the expected name
    // shows.
    ASSERT_EQ(BuildMediaCommands(media.get(), m_scope.ById(0), queue), 0);
    EXPECT_EQ(N(media->m_strOutputFile), m_dir.File("out/clip_x264_001.mp4"));
}

TEST_F(OutputNaming, ANameTooLongForTheFileSystemIsCutAtACharacterBoundaryAndConverts)
{
    // 124 two-byte characters: 248 bytes, beyond what a name plus its extension may hold.
    std::wstring longName(124, L'\u00e9');
    auto media = Media();
    media->m_strOutputName = longName;
    VXM_JOB_QUEUE queue;
    ASSERT_EQ(BuildMediaCommands(media.get(), m_scope.ById(0), queue), 0);
    const std::string output = N(media->m_strOutputFile);
    ASSERT_FALSE(output.empty());
    // Only the last path component is measured; 255 bytes is the usual limit for one name on Linux
    // file systems.
    const std::string file = output.substr(output.rfind('/') + 1);
    EXPECT_LE(file.size(), 255u);
    // Converting to wide and back gives the same bytes only when the cut did not fall inside a
    // two-byte sequence.
    EXPECT_EQ(N(W(file)), file) << "no character is split";
    // The name still begins with the chosen characters, so it was shortened at its end rather than
    // replaced.
    EXPECT_EQ(file.rfind("\xc3\xa9\xc3\xa9", 0), 0u);
    // The file system takes the name, and a second conversion still gets one.
    std::ofstream(output).put('x');
    ASSERT_TRUE(std::ifstream(output).good());
    auto second = Media();
    second->m_strOutputName = longName;
    VXM_JOB_QUEUE again;
    ASSERT_EQ(BuildMediaCommands(second.get(), m_scope.ById(0), again), 0);
    // With the first output now on disk, the second build must derive a different, non-empty name
    // from the same over-long stem.
    EXPECT_NE(second->m_strOutputFile, media->m_strOutputFile);
    EXPECT_FALSE(second->m_strOutputFile.empty());
}

TEST_F(OutputNaming, OnlyAMuxerStepGivesAnEmptyQueue)
{
    COutputProfile* profile = m_scope.ById(0);
    profile->m_lstCommands.erase(profile->m_lstCommands.begin());  // keeps {mp4box}
    // With muxing off and only the muxer command left, nothing is queued, yet the build still
    // returns success.
    profile->m_nMuxKind = PROFILE_MUX_NONE;
    auto media = Media();
    VXM_JOB_QUEUE queue;
    EXPECT_EQ(BuildMediaCommands(media.get(), profile, queue), 0);
    EXPECT_TRUE(queue.empty());
}

TEST_F(OutputNaming, JoinPartsWithOneSourceNameGetTheirOwnNames)
{
    auto media = Media();
    auto part = Media();
    // The join list keeps a raw pointer to part, so the list is cleared at the end before both
    // unique_ptrs release their media.
    media->AddJoinMedia(part.get());
    VXM_JOB_QUEUE queue;
    std::vector<std::wstring> outputs, videos, audios;
    // The parts' encodes come first, whether or not the join itself can be
    // made, each into a temporary of its part's name.
    m_scope.ById(5)->BuildCommands(media.get(), media->m_strOutputFolder, outputs, videos, audios, queue, nullptr);
    ASSERT_GE(queue.size(), 2u);
    // The main media keeps the plain name, and the part, which has the same source, gets the next
    // numbered name, _001.
    EXPECT_EQ(N(media->m_strOutputFile), m_dir.File("out/clip_xvid.avi"));
    EXPECT_EQ(N(part->m_strOutputFile), m_dir.File("out/clip_xvid_001.avi"));
    const std::string names[] = {"clip_xvid.avi", "clip_xvid_001.avi"};
    for (int i : {0, 1}) {
        const std::string written = N(queue[i]->strOutput);
        // Each encode writes into a hidden ".vxmpart-" temporary in the output folder whose name
        // ends with its media's final file name.
        EXPECT_EQ(written.rfind(m_dir.File("out/.vxmpart-"), 0), 0u) << written;
        EXPECT_TRUE(written.ends_with("-" + names[i])) << written;
    }
    EXPECT_EQ(queue[1]->pMedia, static_cast<CVXMMediaBase*>(part.get()));
    // Deletes the temporaries the build registered before the join list is cleared.
    media->DeleteJobTempFiles();
    media->ClearJoinList();
}

TEST_F(OutputNaming, GifIgnoresTheJoinList)
{
    auto media = Media();
    auto part = Media();
    media->AddJoinMedia(part.get());
    VXM_JOB_QUEUE queue;
    ASSERT_EQ(BuildMediaCommands(media.get(), dynamic_cast<COutputProfile*>(m_scope.Manager().FindProfileByName(L"gif")),
                                 queue),
              0);
    // The gif profile queues one step for the main media only and gives the part no output name.
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(part->m_strOutputFile.empty());
    media->ClearJoinList();
}

