// The in-process run against Debian's ffmpeg on the same command lines: the
// outputs hold the same streams, codecs, sizes, frame counts and durations.
#include <gtest/gtest.h>

#include <fstream>

#include "run_support.h"
#include "support/test_media.h"

using namespace runtest;

namespace {

// One command line run both in process and by the system ffmpeg. `what` names it in the failure
// trace, `args` holds the options and inputs, and `ext` picks the output container through the
// file extension. `same_pictures` adds a frame-by-frame comparison of the decoded pictures on top
// of the probe comparison.
struct OracleLine {
    const char* what;
    std::string args;   // before the output name
    std::string ext;
    bool same_pictures = false;  // a lossless output: every decoded picture alike
};

// Two streams of another format one after the other in one file, as a
// recording across a programme change has them.
std::string Joined(const vxmtest::CTempDir& dir, const std::string& name, const std::vector<std::string>& parts)
{
    // Copies the raw bytes of each part in the given order, with no remuxing. The joined file
    // therefore holds the second stream's headers partway through, which is the case the lines
    // built on it test.
    std::ofstream out(dir.File(name), std::ios::binary);
    for (const std::string& part : parts) out << std::ifstream(dir.File(part), std::ios::binary).rdbuf();
    return dir.File(name);
}

// The lines are run in shards, side by side.
constexpr size_t kOracleShards = 4;
// The parameter is a shard index from 0 to kOracleShards - 1. Shard k runs lines k, k + 4, k + 8
// and so on, so the four instances together run each line exactly once.
class Oracle : public ::testing::TestWithParam<size_t> {};

}  // namespace

// Every shard builds all the inputs in its own temporary directory, even those only other shards
// use. No shard depends on another's files, so the shards can run side by side.
TEST_P(Oracle, SimpleLinesMatchDebiansFfmpeg)
{
    const auto& m = vxmtest::GetTestMedia();
    vxmtest::CTempDir dir;
    // Musepack packets hold many frames, a time-base tick each (1.67 s).
    const std::string tone = dir.File("tone.wav"), musepack = dir.File("Café.mpc");
    // The WAV tone only serves as the input to mpcenc, which must be on the search path; a
    // non-zero exit fails the test before any line runs.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=4", "-ac", "2", tone}));
    ASSERT_EQ(vxmtest::RunProgram({"mpcenc", "--silent", tone, musepack}), 0);
    // A phone's portrait clip: stored on its side with a display matrix.
    const std::string portrait = dir.File("東京 portrait.mp4");
    // Stream copy keeps the pictures as they are and only adds the rotation tag, so the clip is
    // stored sideways with a display matrix.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", m.mp4, "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=3", "-ac", "1", dir.File("mono.mp3")}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=f=660:d=4", "-ac", "2", dir.File("stereo.mp3")}));
    // The two raw H.264 clips differ only in picture size. Joined below, they give the mid-stream
    // size change of the "picture size change" line.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=2:s=160x120", "-f", "h264", dir.File("s.264")}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=2:s=320x240", "-f", "h264", dir.File("l.264")}));
    // Phone and HDR clips, each tagged with its colours: bt709, full-range
    // bt470bg, bt2020 with PQ (10 bits) and with HLG.
    struct Colours {
        const char* name;
        std::vector<std::string> args;
    };
    const Colours colours[] = {
        {"Café bt709.mp4", {"-pix_fmt", "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"}},
        {"Café full range.mp4", {"-pix_fmt", "yuvj420p", "-color_range", "pc", "-color_primaries", "bt470bg",
                                 "-color_trc", "smpte170m", "-colorspace", "bt470bg"}},
        {"東京 PQ.mkv", {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                          "-colorspace", "bt2020nc"}},
        {"東京 HLG.mkv", {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                           "-colorspace", "bt2020nc"}}};
    // Each clip is 0.5 s at 10 fps, five frames. The colour options come after the codec options
    // so that they tag the encoded output.
    for (const Colours& c : colours) {
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=0.5",
                                         "-c:v", "libx264", "-preset", "ultrafast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(dir.File(c.name));
        ASSERT_TRUE(vxmtest::RunFfmpeg(args)) << c.name;
    }
    // A WMV 8 era capture: frames 33 ms apart, then long gaps (two at its
    // end), and a guessed rate (120 fps) far above the output's.
    const std::string irregular = dir.File("Café irregular.asf");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=120", "-f", "lavfi", "-i",
                                    "sine=d=12:r=8000", "-vf",
                                    "select='lt(mod(n,120),48)*not(mod(n,4))+gte(mod(n,120),48)*not(mod(n,41))'",
                                    "-fps_mode", "vfr", "-c:v", "msmpeg4", "-c:a", "wmav2", "-ac", "1", irregular}));
    // A TV capture whose clock jumps 20 hours.
    const std::string jump = dir.File("東京 clock jump.ts");
    ASSERT_TRUE(vxmtest::MakeClockJumpCapture(jump));
    // The joined inputs must be built after the MP3 and H.264 parts above, since Joined reads
    // those files by name.
    const std::string mixed = Joined(dir, "Café mono then stereo.mp3", {"mono.mp3", "stereo.mp3"});
    const std::string resized = Joined(dir, "東京 small then large.h264", {"s.264", "l.264"});
    // A line's index in this vector is also the suffix of its output names, so reordering lines
    // changes which shard runs each one.
    const std::vector<OracleLine> lines = {
        {"x264 aac mp4", "-i " + Q(m.mp4) + " -vcodec libx264 -b:v 300k -acodec aac -b:a 96k", "mp4"},
        {"mpeg4 mp3 avi", "-i " + Q(m.mp4) + " -r 30000/1001 -vcodec mpeg4 -b:v 800k -acodec libmp3lame -ar 44100", "avi"},
        {"scaled mkv", "-i " + Q(m.mkv) + " -s 320x240 -vcodec libx264 -acodec aac", "mkv"},
        {"wav", "-i " + Q(m.mp4) + " -vn -acodec pcm_s16le -ar 44100 -ac 2", "wav"},
        {"mp3", "-i " + Q(m.mp4) + " -vn -acodec libmp3lame -b:a 128k -af volume=0.5", "mp3"},
        {"stream copy", "-i " + Q(m.mp4) + " -vcodec copy -acodec copy", "mkv"},
        {"mpeg1 system", "-i " + Q(m.mp4) + " -vcodec mpeg1video -b:v 1150k -acodec mp2 -ar 44100 -f mpeg", "mpg"},
        {"one frame", "-i " + Q(m.mp4) + " -ss 1 -vframes 1 -s 80x60 -an -f image2", "jpg"},
        {"musepack cut", "-i " + Q(musepack) + " -t 3 -acodec pcm_s16le", "wav"},
        {"portrait turned upright", "-i " + Q(portrait) + " -vcodec libx264 -acodec aac", "mp4"},
        {"portrait copy", "-i " + Q(portrait) + " -c copy", "mov"},
        {"mono then stereo", "-i " + Q(mixed) + " -acodec aac", "m4a"},
        {"picture size change", "-i " + Q(resized) + " -vcodec ffv1", "mkv", true},
        {"bt709 kept", "-i " + Q(dir.File(colours[0].name)) + " -vcodec libx264", "mp4"},
        {"full range fitted", "-i " + Q(dir.File(colours[1].name)) +
                                  " -pix_fmt yuv420p -vf \"scale=160:120,pad=160:120:0:0\" -vcodec libx264", "mp4"},
        {"full range kept", "-i " + Q(dir.File(colours[1].name)) + " -vcodec mjpeg", "mkv"},
        {"PQ to 8 bits", "-i " + Q(dir.File(colours[2].name)) + " -pix_fmt yuv420p -vcodec libx264", "mkv"},
        {"PQ kept", "-i " + Q(dir.File(colours[2].name)) + " -vcodec libx265 -x265-params log-level=error", "mp4"},
        {"HLG scaled", "-i " + Q(dir.File(colours[3].name)) + " -vf scale=80:60 -vcodec libvpx", "webm"},
        {"HLG kept", "-i " + Q(dir.File(colours[3].name)) + " -vcodec libx264", "mkv"},
        {"irregular frames to 25 fps", "-i " + Q(irregular) + " -r 25 -vf \"scale=160:120,pad=160:120:0:0\" "
                                       "-vcodec libx264 -acodec aac", "mp4"},
        {"clock jump bridged", "-i " + Q(jump) + " -vcodec libx264 -acodec aac", "mp4"},
    };
    for (size_t i = GetParam(); i < lines.size(); i += kOracleShards) {
        const auto& l = lines[i];
        SCOPED_TRACE(l.what);
        // Both outputs carry the same extension, so both runs choose the same muxer.
        std::string ours = dir.File("ours" + std::to_string(i) + "." + l.ext);
        std::string theirs = dir.File("theirs" + std::to_string(i) + "." + l.ext);
        // RunTranscode adds the program name, -nostdin and -loglevel error itself. The shell run
        // below gets the same flags, so the two command lines differ only in their output names.
        ASSERT_EQ(RunTranscode("-y " + l.args + " " + Q(ours)), 0);
        std::string out;
        // Running through sh -c lets the shell undo the quoting Q adds, the same way the
        // in-process command splitter must. Any error text ffmpeg prints is attached to the
        // failure.
        ASSERT_EQ(vxmtest::RunProgram({"sh", "-c", "ffmpeg -nostdin -loglevel error -y " + l.args + " " + Q(theirs)},
                                      &out),
                  0)
            << out;
        ExpectSameOutput(ours, theirs);
        if (!l.same_pictures) continue;
        // Only the size-change line sets same_pictures. Two 2-second testsrc clips at its default
        // 25 fps make 100 pictures, and 160x120 is the size of the first clip.
        const auto pictures = DecodeFrames(ours, 160, 120);
        EXPECT_EQ(pictures.size(), 100u);
        EXPECT_TRUE(pictures == DecodeFrames(theirs, 160, 120));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, Oracle, ::testing::Range<size_t>(0, kOracleShards));
