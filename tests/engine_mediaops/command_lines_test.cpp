// The command lines the file media object gives its runners, recorded at the
// runner's entry instead of running a tool.
#include "CmdOpts.h"
#include "MediaRunners.h"
#include "SplitCommandLine.h"
#include "VXMMediaImpl.h"
#include "mediaops_support.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace mediaopstest;

namespace {

std::wstring Prefix()
{
    // Every expected line starts with the ffmpeg tool prefix as ToolPrefix builds it.
    return ToolPrefix(L"ffmpeg");
}

class CommandLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No probe runs in these tests; the fields the command lines read are set by hand.
        m_media.SetSourcePath(L"/media/clips/holiday.mp4");
        m_media.m_nDuration = 60000;
        m_media.m_bHasVideo = 1;
    }
    std::wstring OnlyLine(const CRecordingSeam& seam)
    {
        auto lines = seam.Lines();
        EXPECT_EQ(lines.size(), 1u);
        // Returns an empty line when none was recorded, so the caller's comparison fails instead
        // of reading past an empty list.
        return lines.empty() ? std::wstring() : lines.front();
    }
    // A null window is passed and the preview is stopped at once; the line was recorded at the
    // runner's entry, so no player ever runs.
    std::wstring PreviewLine()
    {
        CRecordingSeam seam;
        EXPECT_EQ(m_media.StartPreview(nullptr), 0);
        m_media.StopPreview();
        return OnlyLine(seam);
    }

    CVXMMediaImpl m_media;
    vxmtest::CTempDir m_dir;
};

TEST_F(CommandLines, ProbeRunsTheSourceAndReturnsTheToolsCode)
{
    // The seam reports 3 as the tool's exit code, and Probe hands it back unchanged.
    CRecordingSeam seam(3);
    EXPECT_EQ(m_media.Probe(), 3);
    EXPECT_EQ(OnlyLine(seam), Prefix() + L" -i \"file:/media/clips/holiday.mp4\"");
    // The probe runner is released once the run ends.
    EXPECT_EQ(m_media.m_pProbeRunner, nullptr);
}

TEST_F(CommandLines, ProbeAppendsTheInputOptions)
{
    CRecordingSeam seam;
    m_media.m_strInputOptions = L"-f libcdio";
    EXPECT_EQ(m_media.Probe(), 0);
    // With input options set, the source loses its "file:" prefix and the options follow it.
    EXPECT_EQ(OnlyLine(seam), Prefix() + L" -i \"/media/clips/holiday.mp4\" -f libcdio");
}

TEST_F(CommandLines, QuotesInPathsStayOneArgument)
{
    const std::wstring path = L"/media/a \"quoted\" name.mp4";
    m_media.SetSourcePath(path);
    m_media.m_strThumbnailPath = L"/tmp/it's \"thumb\".jpg";
    CRecordingSeam seam;
    m_media.Probe();
    m_media.MakeThumbnail(1, 80, 60);
    auto lines = seam.Lines();
    ASSERT_EQ(lines.size(), 2u);
    auto probeArgs = SplitCommandLine(lines[0]);
    ASSERT_GE(probeArgs.size(), 3u);
    // Splitting must give back the whole path, quotes included, as one argument after "-i".
    EXPECT_EQ(probeArgs[2], L"file:" + path);
    auto thumbArgs = SplitCommandLine(lines[1]);
    // The thumbnail path with an apostrophe and quotes stays a single final argument.
    EXPECT_EQ(thumbArgs.back(), m_media.m_strThumbnailPath);
}

TEST_F(CommandLines, ThumbnailLine)
{
    m_media.m_strThumbnailPath = L"/tmp/t.jpg";
    CRecordingSeam seam;
    EXPECT_EQ(m_media.MakeThumbnail(3, 120, 90), 0);
    // The seek comes before the input, a single frame is taken at the given size, and -y
    // overwrites any earlier thumbnail.
    EXPECT_EQ(OnlyLine(seam),
              Prefix() + L" -threads 1 -ss 3 -i \"file:/media/clips/holiday.mp4\" -threads 1 -vframes 1 -s 120x90 -y \"/tmp/t.jpg\"");
    EXPECT_EQ(m_media.m_pThumbnailRunner, nullptr);
}

TEST_F(CommandLines, ThumbnailWithoutSizeTakesTheSmallSize)
{
    m_media.m_strThumbnailPath = L"/tmp/t.jpg";
    CRecordingSeam seam;
    m_media.MakeThumbnail(3, 0, 90);
    // A zero width falls back to 60x40, ignoring the height given.
    EXPECT_NE(OnlyLine(seam).find(L" -s 60x40 "), std::wstring::npos);
}

TEST(ThumbnailSeek, SecondsAndTheClipLengthCompareInLikeUnits)
{
    EXPECT_EQ(ThumbnailSeekSeconds(3, 60000), 3);
    EXPECT_EQ(ThumbnailSeekSeconds(59, 60000), 59);
    // The seconds are checked against the clip length in seconds: 60 s is not inside a 60000 ms
    // clip, so 5 is used; 500 would have passed a comparison with 60000.
    EXPECT_EQ(ThumbnailSeekSeconds(60, 60000), 5);     // at the end: outside
    EXPECT_EQ(ThumbnailSeekSeconds(500, 60000), 5);    // in ms it would have looked inside
    // When 5 does not fit either (a 1 s or 5 s clip), the seek falls back to 0.
    EXPECT_EQ(ThumbnailSeekSeconds(1, 1000), 0);       // a 1-second clip: its start
    EXPECT_EQ(ThumbnailSeekSeconds(-4, 60000), 5);
    EXPECT_EQ(ThumbnailSeekSeconds(5, 5000), 0);
}

TEST_F(CommandLines, PreviewOfAudioOnlySourceHasNoPicture)
{
    m_media.m_bHasVideo = 0;
    const std::wstring line = PreviewLine();
    EXPECT_NE(line.find(L" -vn"), std::wstring::npos);
    // With no video, the picture is dropped (-vn) and no display is opened (-nodisp).
    EXPECT_NE(line.find(L" -nodisp"), std::wstring::npos);
}

TEST_F(CommandLines, PreviewTrimInSeconds)
{
    m_media.m_nSourceLength = 60000;
    m_media.m_nStartTime = 10000;
    m_media.m_nEndTime = 25000;
    // The cut comes from the start and end times, both when the duration is the whole source and
    // when it is the trim alone.
    for (const int length : {60000, 15000}) {  // a trim, and a row of its own (a cue track)
        m_media.m_nDuration = length;
        const std::wstring line = PreviewLine();
        EXPECT_NE(line.find(L"-ss 10.000"), std::wstring::npos) << N(line);
        // 10000 ms gives -ss 10.000 and 25000 - 10000 gives -t 15.000, in seconds with three
        // decimals.
        EXPECT_NE(line.find(L"-t 15.000"), std::wstring::npos) << N(line);
        EXPECT_EQ(line.find(L"-vn"), std::wstring::npos);
    }
}

TEST_F(CommandLines, PreviewWithoutTrimPlaysTheWholeSource)
{
    const std::wstring line = PreviewLine();
    // Untrimmed, the line holds only the input: no seek and no length.
    EXPECT_EQ(line, Prefix() + L" -i \"file:/media/clips/holiday.mp4\"") << N(line);
}

// Two channels of a capture, each a picture and a sound: the preview plays
// the chosen sound beside its own channel's picture.
TEST_F(CommandLines, StreamChoiceChangesThePreviewJob)
{
    for (int id : {1, 2}) {
        auto track = std::make_unique<VXM_AUDIO_TRACK>();
        track->m_nId = id;
        track->m_nChannel = id;
        m_media.m_lstAudio.push_back(std::move(track));
        auto picture = std::make_unique<VXM_VIDEO_STREAM>();
        // Picture streams get indexes 3 and 4, each sharing its channel with the sound of the same
        // id.
        picture->m_nStreamIndex = id + 2;
        picture->m_nChannel = id;
        picture->m_nWidth = 640 * id;
        picture->m_nHeight = 360 * id;
        m_media.m_lstVideo.push_back(std::move(picture));
    }
    ASSERT_EQ(m_media.SelectStreams(-1, 0, -1), 0);
    std::wstring line = PreviewLine();
    EXPECT_NE(line.find(L"-ast 1 -vst 3"), std::wstring::npos) << N(line);
    ASSERT_EQ(m_media.SelectStreams(-1, 1, -1), 0);
    line = PreviewLine();
    // Choosing sound index 1 (id 2) also switches the picture to stream 4 of that channel, and the
    // id 1 choice is gone from the line.
    EXPECT_NE(line.find(L"-ast 2 -vst 4"), std::wstring::npos) << N(line);
    EXPECT_EQ(line.find(L"-ast 1"), std::wstring::npos);
}

TEST_F(CommandLines, ExternalAudioFileIsPlayedBesideTheSource)
{
    auto track = std::make_unique<VXM_AUDIO_TRACK>();
    track->m_nId = 1;
    m_media.m_lstAudio.push_back(std::move(track));
    ASSERT_EQ(m_media.AddAudioFile(L"/music/it's \"dub\".mp3"), 0);
    ASSERT_EQ(m_media.GetAudioTrackCount(), 2);
    ASSERT_EQ(m_media.SelectStreams(-1, 1, -1), 0);
    const std::wstring line = PreviewLine();
    auto args = SplitCommandLine(line);
    auto at = std::find(args.begin(), args.end(), L"-extaudio");
    ASSERT_NE(at, args.end()) << N(line);
    ASSERT_NE(at + 1, args.end());
    // The external file is one argument with the "file:" prefix and its quotes intact.
    EXPECT_EQ(*(at + 1), L"file:/music/it's \"dub\".mp3");
    // The source's own sound is silenced (-an) while the external file plays.
    EXPECT_NE(std::find(args.begin(), args.end(), L"-an"), args.end());
}

TEST_F(CommandLines, ExternalSubtitleFileIsBurnedIntoThePreview)
{
    ASSERT_EQ(m_media.AddSubtitleFile(L"/subs/holiday.srt"), 0);
    // Subtitle index 0 is the file just added.
    ASSERT_EQ(m_media.SelectStreams(-1, -1, 0), 0);
    const std::wstring line = PreviewLine();
    EXPECT_NE(line.find(L"-vf"), std::wstring::npos) << N(line);
    EXPECT_NE(line.find(L"subtitles='"), std::wstring::npos) << N(line);
    EXPECT_NE(line.find(L"holiday.srt"), std::wstring::npos) << N(line);
    m_media.m_bNoSubtitle = 1;
    // m_bNoSubtitle drops the burned-in filter from the line.
    EXPECT_EQ(PreviewLine().find(L"subtitles="), std::wstring::npos);
}

TEST_F(CommandLines, NoAudioSilencesThePreview)
{
    m_media.m_bNoAudio = 1;
    auto args = SplitCommandLine(PreviewLine());
    EXPECT_NE(std::find(args.begin(), args.end(), L"-an"), args.end());
}

TEST_F(CommandLines, MissingEffectLibraryDropsOnlyTheEffect)
{
    m_media.m_nEffectId = 4;
    CRecordingSeam seam;
    EXPECT_EQ(m_media.StartPreview(nullptr), 0);
    m_media.StopPreview();
    // Effect id 4 has no library present, yet the preview still starts and records its one line.
    EXPECT_EQ(seam.Lines().size(), 1u);
}

TEST_F(CommandLines, JoinLine)
{
    const std::wstring line =
        BuildJoinCommandLine(L"-f concat -safe 0 -i", L"\"/tmp/merge-1.txt\"", L"/out/a_join_7.mp4", L"", true);
    // The output path is quoted; streams from input 0 are mapped optionally ("?") and copied
    // without re-encoding.
    EXPECT_EQ(line, Prefix() + L" -f concat -safe 0 -i \"/tmp/merge-1.txt\" -map 0:v? -map 0:a? -map 0:s? -c copy -y "
                               L"\"/out/a_join_7.mp4\"");
}

}  // namespace
