// The DVD title input: a title (or a chapter range of it) read as one MPEG
// program stream by libavformat, and the DVD options of a player line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DvdArguments.h"
#include "DvdInfo.h"
#include "DvdInput.h"
#include "dvd_fixture.h"

using dvdtest::TestDvd;

namespace {

// What one opened title showed: the open's error code, the container length, its video stream
// count, its audio stream ids, and spans measured from packets. The -1 defaults remain when a step
// did not run.
struct Opened {
    int error = 0;
    double seconds = -1;
    int videoStreams = 0;
    std::set<int> audioIds;
    double videoSeconds = -1;   // first to last picture
    double audioStart = -1;     // seconds of the first audio packet after the first picture
    double audioSeconds = -1;   // first to last audio packet
};

// Spans of the video and the first audio stream, read packet by packet.
void ReadSpans(AVFormatContext* ic, Opened& out)
{
    // av_find_best_stream returns a negative number when there is no such stream, and then no
    // packet index matches it below.
    const int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Start and end sentinels: a stream with no timed packet leaves them in place, giving a span
    // near -2e9 that no expectation accepts.
    double v0 = 1e9, v1 = -1e9, a0 = 1e9, a1 = -1e9;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        const AVStream* st = ic->streams[pkt->stream_index];
        // Packets without a timestamp are skipped rather than counted at time zero.
        if (pkt->pts != AV_NOPTS_VALUE) {
            const double t = pkt->pts * av_q2d(st->time_base);
            // A packet covers pts to pts + duration, so each span runs to the end of the last
            // packet, not to its start.
            const double end = t + pkt->duration * av_q2d(st->time_base);
            if (pkt->stream_index == video) {
                v0 = std::min(v0, t);
                v1 = std::max(v1, end);
            } else if (pkt->stream_index == audio) {
                a0 = std::min(a0, t);
                a1 = std::max(a1, end);
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    out.videoSeconds = v1 - v0;
    // Negative when sound begins before the first picture.
    out.audioStart = a0 - v0;
    out.audioSeconds = a1 - a0;
}

// Opens a title of the test disc; -1 for a chapter or the angle leaves that choice unset, and the
// returned error is negative when the open is refused.
Opened OpenTitle(int title, int first = -1, int last = -1, int angle = -1)
{
    LegacyInputRequest req;
    req.dvd = true;
    req.dvd_device = TestDvd();
    req.title = title;
    req.first_chapter = first;
    req.last_chapter = last;
    req.angle = angle;
    Opened result;
    AVFormatContext* ic = nullptr;
    // An empty interrupt callback, so the open is never cut short.
    result.error = open_dvd_title_input(req, AVIOInterruptCB{}, &ic);
    if (result.error < 0)
        return result;
    // The length stays -1 unless stream probing succeeds and the container reports a positive
    // duration.
    if (avformat_find_stream_info(ic, nullptr) >= 0 && ic->duration > 0)
        result.seconds = ic->duration / static_cast<double>(AV_TIME_BASE);
    // Counts video streams and collects audio stream ids, such as 0x80 for the first AC-3 track.
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++result.videoStreams;
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            result.audioIds.insert(st->id);
    }
    ReadSpans(ic, result);
    close_input_format(&ic);
    // close_input_format must also clear the caller's pointer.
    EXPECT_EQ(ic, nullptr);
    return result;
}

TEST(DvdInput, EachTitleReadsWithItsLengthAndTracks)
{
    ASSERT_FALSE(TestDvd().empty());
    const Opened one = OpenTitle(1);
    ASSERT_EQ(one.error, 0);
    EXPECT_NEAR(one.seconds, dvdtest::kTitle1Seconds, 0.5);
    EXPECT_EQ(one.videoStreams, 1);
    // Title 1 has a single audio track and title 2 has two.
    EXPECT_EQ(one.audioIds, (std::set<int>{0x80}));

    const Opened two = OpenTitle(2);
    ASSERT_EQ(two.error, 0);
    EXPECT_NEAR(two.seconds, dvdtest::kTitle2Seconds, 0.5);
    EXPECT_EQ(two.audioIds, (std::set<int>{0x80, 0x81}));
}

TEST(DvdInput, AChapterRangeReadsOnlyThoseChaptersWithTheirOwnSound)
{
    ASSERT_FALSE(TestDvd().empty());
    dvd_info info;
    ASSERT_EQ(parse_dvd(info, TestDvd().c_str(), 0), 0);
    // titles[1] is title 2, and chapter n starts at chapters[n - 1], so chapter 2 starts at
    // chapters[1].
    const auto& chapters = info.titles[1].chapters;
    const double length = info.titles[1].LengthMs() / 1000.0;

    // Chapter 2 alone, and chapters 2 to 3 (to the end).
    const Opened second = OpenTitle(2, 2, -1);
    ASSERT_EQ(second.error, 0);
    // A first chapter with no last chapter plays that chapter alone, so its length is the start of
    // chapter 3 minus the start of chapter 2.
    EXPECT_NEAR(second.videoSeconds, chapters[2].start_time - chapters[1].start_time, 0.1);
    const Opened tail = OpenTitle(2, 2, 3);
    ASSERT_EQ(tail.error, 0);
    // Chapters 2 to 3 reach the title's end, so the span is the title length less chapter 2's
    // start.
    EXPECT_NEAR(tail.videoSeconds, length - chapters[1].start_time, 0.1);

    // The multiplexer sends sound ahead of the pictures: the range's sound
    // neither starts before its first picture nor stops short of its end.
    for (const Opened* range : {&second, &tail}) {
        // Sound may start at most 0.01 s before the first picture and less than 0.1 s after it.
        EXPECT_GE(range->audioStart, -0.01);
        EXPECT_LT(range->audioStart, 0.1);
        EXPECT_NEAR(range->audioSeconds, range->videoSeconds, 0.1);
    }
    const Opened whole = OpenTitle(2);
    // The whole title must keep the same match of sound to pictures.
    EXPECT_NEAR(whole.audioSeconds, whole.videoSeconds, 0.1);
}

TEST(DvdInput, ATitleSeeksToATime)
{
    ASSERT_FALSE(TestDvd().empty());
    LegacyInputRequest req;
    req.dvd = true;
    req.dvd_device = TestDvd();
    req.title = 2;
    AVFormatContext* ic = nullptr;
    ASSERT_EQ(open_dvd_title_input(req, AVIOInterruptCB{}, &ic), 0);
    ASSERT_GE(avformat_find_stream_info(ic, nullptr), 0);
    const int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    // Two seconds past the container's start, in AV_TIME_BASE units as stream index -1 requires.
    const int64_t target = ic->start_time + 2 * AV_TIME_BASE;
    // Bounds of INT64_MIN and INT64_MAX let the demuxer land on any position near the target.
    ASSERT_GE(avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0), 0);
    double first = -1;
    AVPacket* pkt = av_packet_alloc();
    while (first < 0 && av_read_frame(ic, pkt) >= 0) {
        // Takes the first timed video packet after the seek, in seconds from the video stream's
        // own start.
        if (pkt->stream_index == video && pkt->pts != AV_NOPTS_VALUE)
            first = (pkt->pts - ic->streams[video]->start_time) * av_q2d(ic->streams[video]->time_base);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    close_input_format(&ic);
    // 0.7 s of slack, because a seek need not land exactly on the target.
    EXPECT_NEAR(first, 2.0, 0.7);
}

TEST(DvdInput, TitlesChaptersAndAnglesThatDoNotExistAreRefused)
{
    ASSERT_FALSE(TestDvd().empty());
    // The disc has two titles, so 3 is refused, and 0 lies below the first title.
    EXPECT_LT(OpenTitle(3).error, 0);
    EXPECT_LT(OpenTitle(0).error, 0);
    // Title 1 has two chapters, so chapter 3 does not exist; 3 to 2 is a reversed range; and title
    // 1 has one angle, so angle 2 is refused.
    EXPECT_LT(OpenTitle(1, 3, -1).error, 0);
    EXPECT_LT(OpenTitle(2, 3, 2).error, 0);
    EXPECT_LT(OpenTitle(1, -1, -1, 2).error, 0);

    LegacyInputRequest req;
    req.dvd = true;
    req.dvd_device = TestDvd() + "/missing";
    req.title = 1;
    AVFormatContext* ic = nullptr;
    EXPECT_LT(open_dvd_title_input(req, AVIOInterruptCB{}, &ic), 0);
    // A failed open must leave the output pointer null.
    EXPECT_EQ(ic, nullptr);
}

TEST(DvdArguments, DvdOptionsBecomeARequestAndLeaveTheLine)
{
    std::vector<std::string> args = {"ffplay", "-f", "dvdnav", "-dvd-device", "/media/My Disc", "-chapter", "2-4",
                                     "-angle", "2", "-i", "dvdnav://3", "-ss", "1.500"};
    const LegacyInputRequest req = take_dvd_input_arguments(args);
    EXPECT_TRUE(req.dvd);
    EXPECT_EQ(req.dvd_device, "/media/My Disc");
    EXPECT_EQ(req.title, 3);
    EXPECT_EQ(req.first_chapter, 2);
    EXPECT_EQ(req.last_chapter, 4);
    EXPECT_EQ(req.angle, 2);
    EXPECT_EQ(args, (std::vector<std::string>{"ffplay", "-i", "dvdnav://3", "-ss", "1.500"}));

    // A probe line names the input first; a single chapter has no end.
    args = {"ffmpeg", "-i", "dvdnav://1", "-f", "dvdnav", "-dvd-device", "/d", "-chapter", "5"};
    // The same options are found when the input is named before them, and a single chapter leaves
    // the last chapter at -1.
    const LegacyInputRequest probe = take_dvd_input_arguments(args);
    EXPECT_EQ(probe.title, 1);
    EXPECT_EQ(probe.first_chapter, 5);
    EXPECT_EQ(probe.last_chapter, -1);
    EXPECT_EQ(args, (std::vector<std::string>{"ffmpeg", "-i", "dvdnav://1"}));
}

TEST(DvdArguments, ALineWithoutDvdInputIsLeftAlone)
{
    std::vector<std::string> args = {"ffplay", "-chapter", "2", "-i", "clip.mp4"};
    const std::vector<std::string> before = args;
    // Without a DVD input the -chapter option is not taken, and the line stays as it was.
    EXPECT_FALSE(take_dvd_input_arguments(args).dvd);
    EXPECT_EQ(args, before);
}

}  // namespace
