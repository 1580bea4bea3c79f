// Joined rows convert as one, and "Join Selected Files" copies them as one: the pieces of a saved live stream, of
// a DVD title and of a camera's card keep their sound to the picture, every frame, whole and as long as they are,
// across the wrap of its clock too; pieces that carry other streams join whole; files of other sizes and rates
// join at one size and rate, every frame decoding; a join that would lose a part, or cannot be copied, fails
// with why and leaves nothing; a join killed half-way leaves no final name, and after the next start no trace.
#include "EngineGlobals.h"
#include "JoinedOutputCheck.h"
#include "ProfileJobBuild.h"
#include "ProfileManager.h"
#include "VXMMediaExports.h"
#include "VXMMediaImpl.h"
#include "VXMUtils.h"
#include "mediaops_support.h"
#include "platform/text.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace mediaopstest;
namespace fs = std::filesystem;

namespace {

constexpr long kRate = 8000;

// A file's sound as Debian's ffmpeg plays it (mono, holes filled), from where its picture starts.
std::vector<std::int16_t> Sound(const std::string& file, const std::string& raw)
{
    std::string starts;  // of the picture, then of the file
    vxmtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=start_time:format=start_time", "-of", "default=nw=1:nk=1", file}, &starts);
    double picture = 0, start = 0;
    const long skip = std::sscanf(starts.c_str(), "%lf %lf", &picture, &start) == 2 ? (picture - start) * kRate : 0;
    std::vector<std::int16_t> samples = MonoSamples({"-i", file, "-vn", "-af", "aresample=async=1:first_pts=0"}, raw);
    EXPECT_FALSE(samples.empty()) << file;
    samples.erase(samples.begin(), samples.begin() + std::clamp<long>(skip, 0, samples.size()));
    return samples;
}

// A file's picture as ffprobe decodes it: the size of every frame ("WxH", each once; "error" when the decoder
// says one) and how many.
std::pair<std::set<std::string>, int> Picture(const std::string& file)
{
    std::pair<std::set<std::string>, int> picture;
    std::istringstream lines(vxmtest::Ffprobe(file, {"-select_streams", "v:0", "-show_entries", "frame=width,height"}));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())  // (a frame's side data gives an empty line)
            picture.first.insert(line[0] == '[' ? "error" : line.substr(0, line.find('x', line.find('x') + 1)));
        picture.second += !line.empty() && line[0] != '[';
    }
    return picture;
}

// The byte offset of a stream's first packet from a time on ("" the start, "1" a second in); -1 when none.
long FirstPacket(const std::string& file, const std::string& stream, const std::string& from)
{
    const std::string pos =
        vxmtest::Ffprobe(file, {"-select_streams", stream, "-show_entries", "packet=pos", "-read_intervals", from + "%+#1"});
    return pos.empty() ? -1 : std::atol(pos.c_str());
}

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// The rows' files, all cut from one picture and tone: pieces as HLS saves them (TRIM: the first one's start and
// the last one's end trimmed by half a second), of a stream whose 33-bit clock wraps after the second, of a
// segmenter's MP4 or raw AAC, two files of different sizes (SILENT: the first without sound), a wide camera
// chapter with a phone's 3GP and a web page's WebM, two files at 8 and 24 frames a second, a soundless Theora
// recording split in three Ogg files (the second five frames long); a DVD title's VOB split at 1 GiB as discs do
// (here: at a sector near its middle), a camera's M2TS split on its card, two pieces of a transport stream whose
// second is replaced, once added, by one with its streams under other PIDs (its clock going on), or two Matroska
// files of which the second was copied half (CUT) or lists its sound first (SWAP).
enum PIECES { HLS, WRAP, TRIM, MP4, ADTS, SIZES, SILENT, MIXED, RATES, THEORA, VOB, MTS, PIDS, CUT, SWAP };
constexpr double kSecondSize = 3.2;  // s: where the second size starts
constexpr int kTrimMs = 500;
enum JOINED { ROWS, SELECTED };  // joined rows converted, or "Join Selected Files"

struct ROW {
    const char* name;
    PIECES pieces;
    int profile;        // MP4 (H.264) 0, MKV (H.264) 2, MP3 22, M2TS (tsMuxeR) 21
    int killAfter = 0;  // outputs opened before the kill; 1: the pieces, else parts that differ
    int seconds = 6;    // of the recording
    JOINED joined = ROWS;
    int fault = VXM_FAULT_NONE;  // why the join fails, naming the second piece
};

// Pieces that other programs wrote from seconds [from, to) of the whole, with these options.
struct RECUT {
    double from, to;
    const char* ext;
    std::string options;
};

std::vector<RECUT> Recuts(PIECES kind, double seconds)
{
    const std::string aac = " -c:a aac -ar 48000";
    if (kind == SIZES || kind == SILENT)
        return {{0, kSecondSize, ".mp4", (kind == SILENT ? "-an -s 320x240" : "-s 320x240") + aac},
                {kSecondSize, seconds, ".mp4", "-s 480x270" + aac}};
    if (kind == MIXED)
        return {{0, 2, ".mp4", "-s 640x360" + aac},
                {2, 4, ".3gp", "-s 176x144 -vf fps=15 -c:v mpeg4 -c:a aac -ar 8000 -ac 1"},
                {4, seconds, ".webm", "-s 480x270 -vf fps=30 -c:v libvpx -threads 1 -c:a libvorbis"}};
    if (kind == RATES)
        return {{0, 3, ".mp4", "-vf fps=8" + aac}, {3, seconds, ".mp4", "-vf fps=24" + aac}};
    if (kind == CUT || kind == SWAP)
        return {{0, kSecondSize, ".mkv", aac}, {kSecondSize, seconds, ".mkv", aac}};
    return {};
}

class JoinMode : public ::testing::TestWithParam<ROW> {
protected:
    void SetUp() override
    {
        SetToolSearchPathForTesting({Utf8ToWide(std::string(VXM_BIN_DIR) + "/gnu")});  // the stand-in tsMuxeR
        m_dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", m_dir.File("data").c_str(), 1);  // the journal of temporaries: this test's own
        g_pProfileManager = m_manager = new CProfileManager(Utf8ToWide(m_dir.File("out")));
        ASSERT_TRUE(m_manager->LoadProfiles(Utf8ToWide(std::string(VXM_SOURCE_DIR) + "/data/profiles.xml")));
        // A picture and a tone whose pitch steps every tenth of a second, H.264 + AAC, in pieces.
        const std::string d = std::to_string(GetParam().seconds);
        const PIECES kind = GetParam().pieces;
        std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=r=25:s=320x240:d=" + d};
        if (kind != THEORA)
            args.insert(args.end(), {"-f", "lavfi", "-i",
                                     "aevalsrc=sin(2*PI*t*(300+60*mod(floor(t*10)*7\\,11))):s=44100:d=" + d, "-c:a",
                                     "aac"});
        args.insert(args.end(), {"-c:v", kind == THEORA ? "libtheora" : "libx264", "-g", kind == THEORA ? "5" : "25"});
        const std::vector<RECUT> recuts = Recuts(kind, GetParam().seconds);
        const std::string ext = kind == MP4 ? ".mp4" : kind == ADTS ? ".aac" : kind == THEORA ? ".ogg" : ".ts";
        const auto piece = [&](int i, const std::string& extension) {
            return m_dir.File("Café 東京 " + std::to_string(i) + extension);
        };
        const std::string name = m_dir.File("Café 東京 %d" + ext), whole = m_dir.File("whole.mkv");
        const std::string card = m_dir.File("Café 東京");  // a disc's or a card's folder
        if (kind == VOB || kind == MTS)
            fs::create_directory(card);
        if (kind == MTS)  // as a camera writes it: AC-3 sound, packets of 192 bytes
            args.insert(args.end(), {"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1", whole + ".m2ts"});
        else if (kind == PIDS)
            args.insert(args.end(), {"-f", "mpegts", m_reference = whole + ".ts"});
        else if (kind == WRAP)
            args.insert(args.end(), {"-output_ts_offset", "95441", "-f", "segment", "-segment_format", "mpegts",
                                     "-segment_time", "1", name});
        else if (kind == HLS || kind == TRIM)
            args.insert(args.end(), {"-f", "hls", "-hls_time", std::to_string((GetParam().seconds + 5) / 6),
                                     "-hls_segment_filename", name, m_dir.File("a.m3u8")});
        else if (kind == THEORA)
            args.insert(args.end(), {"-f", "segment", "-segment_times", "2,2.2", "-segment_format", "ogg", name});
        else if (recuts.empty())
            args.insert(args.end(), {m_reference = whole});
        else  // PCM, so that each piece cut from it holds as much sound as picture
            args.insert(args.end(), {"-c:a", "pcm_s16le", whole});
        ASSERT_TRUE(vxmtest::RunFfmpeg(args));
        EXPECT_TRUE((kind != MP4 && kind != ADTS) ||  // cut by a segmenter
                    vxmtest::RunFfmpeg({"-i", whole, kind == ADTS ? "-vn" : "-sn", "-c", "copy", "-f", "segment",
                                        "-segment_time", "1", "-segment_format", kind == MP4 ? "mp4" : "adts", name}));
        for (std::size_t i = 0; i < recuts.size(); ++i) {
            std::vector<std::string> cut{"-ss", std::to_string(recuts[i].from), "-t",
                                         std::to_string(recuts[i].to - recuts[i].from), "-i", whole};
            std::istringstream options(recuts[i].options);
            cut.insert(cut.end(), std::istream_iterator<std::string>(options), {});
            m_pieces.push_back(piece(i, recuts[i].ext));
            cut.push_back(m_pieces.back());
            EXPECT_TRUE(vxmtest::RunFfmpeg(cut));
        }
        if (kind == CUT)  // the second copied half
            fs::resize_file(m_pieces[1], fs::file_size(m_pieces[1]) / 2);
        if (kind == SWAP) {
            fs::rename(m_pieces[1], m_dir.File("second.mkv"));
            ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", m_dir.File("second.mkv"), "-map", "0:a", "-map", "0:v", "-c", "copy",
                                            m_pieces[1]}));
        }
        if (kind == MTS) {
            m_pieces = {card + "/00000.MTS", card + "/00001.MTS"};
            ASSERT_TRUE(vxmtest::SplitFile(whole + ".m2ts", 6144, m_pieces[0], m_pieces[1]));
        }
        if (kind == PIDS) {  // the second piece again with its streams under other PIDs, on the same clock
            ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", m_reference, "-c", "copy", "-f", "segment", "-segment_format",
                                            "mpegts", "-segment_time", "3", name}));
            ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", piece(1, ext), "-c", "copy", "-copyts", "-muxdelay", "0",
                                            "-muxpreload", "0", "-mpegts_start_pid", "0x300", m_dir.File("other.ts")}));
        }
        if (kind == VOB) {  // a DVD title authored as discs are, its VOB split at a sector
            const std::string title = m_dir.File("title.mpg"), disc = card + "/VIDEO_TS/";
            ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", whole, "-target", "pal-dvd", "-s", "352x288", title}));
            ASSERT_EQ(vxmtest::RunProgram({"/usr/bin/env", "VIDEO_FORMAT=PAL", "dvdauthor", "-o", card, "-t", title}),
                      0);
            m_pieces = {disc + "VTS_01_1.VOB", disc + "VTS_01_2.VOB"};
            fs::rename(m_pieces[0], m_dir.File("title.vob"));
            ASSERT_TRUE(vxmtest::SplitFile(m_dir.File("title.vob"), 2048, m_pieces[0], m_pieces[1]));
        }
        if (m_pieces.empty())
            for (int i = 0; fs::exists(piece(i, ext)); ++i)
                m_pieces.push_back(piece(i, ext));
        ASSERT_GE(m_pieces.size(), 2u);
        if (kind == HLS || kind == WRAP || kind == TRIM || kind == MTS) {
            m_reference = "concat:";
            for (const std::string& piece : m_pieces)
                m_reference += piece + (piece == m_pieces.back() ? "" : "|");
        }
    }
    void TearDown() override
    {
        m_media.clear();
        ClearReservedOutputNames();
        g_pProfileManager = nullptr;
        m_manager->Release();
        m_dataHome.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
        SetToolSearchPathForTesting({});
    }
    void AddRows(const std::vector<std::string>& files)
    {
        for (const std::string& file : files) {
            m_media.push_back(std::make_unique<CVXMMediaImpl>());
            m_media.back()->SetSourcePath(Utf8ToWide(file));
            EXPECT_EQ(m_media.back()->Probe(), 0) << file;
            m_media.back()->SetOutputFolder(Utf8ToWide(m_dir.File("out")));
        }
        if (GetParam().pieces == PIDS)  // replaced once added
            fs::rename(m_dir.File("other.ts"), files[1]);
    }
    // Converts the files as rows joined in join mode.
    CVXMMediaImpl* Convert(const std::vector<std::string>& files, CRecordingWindow& window)
    {
        AddRows(files);
        for (std::size_t i = 1; i < m_media.size(); ++i)
            m_media.front()->AddJoinMedia(m_media[i].get());
        if (GetParam().pieces == TRIM) {
            m_media.front()->SetStartTime(kTrimMs);
            m_media.back()->SetEndTime(m_media.back()->GetDuration() - kTrimMs);
        }
        m_media.front()->StartConvert(m_manager->FindProfileById(GetParam().profile), window.Get(), 0);
        return m_media.front().get();
    }
    // Joins the pieces as the row says; the joined file and the code the join ended with.
    std::pair<std::string, int> Join(CRecordingWindow& window)
    {
        if (GetParam().joined == ROWS) {
            const std::string out = WideToUtf8(Convert(m_pieces, window)->GetOutputPath());
            EXPECT_TRUE(window.WaitFor(WM_VXM_JOB_FINISHED));
            EXPECT_EQ(window.CountOf(WM_VXM_JOB_FINISHED), 1);
            return {out, static_cast<int>(window.First(WM_VXM_JOB_FINISHED).wParam)};
        }
        AddRows(m_pieces);
        std::vector<IVXMMedia*> others;
        for (std::size_t i = 1; i < m_media.size(); ++i)
            others.push_back(m_media[i].get());
        m_media.front()->Join(others, Utf8ToWide(m_dir.File("out")), window.Get());
        EXPECT_TRUE(window.WaitFor(WM_VXM_JOIN_FINISHED));
        const CPosted& done = window.First(WM_VXM_JOIN_FINISHED);
        return {WideToUtf8(done.text), static_cast<int>(done.wParam)};
    }

    vxmtest::CTempDir m_dir;
    std::string m_dataHome;
    CProfileManager* m_manager = nullptr;
    std::vector<std::string> m_pieces;
    std::string m_reference;  // what the joined sound is measured against; empty: the pieces' sounds in turn
    std::vector<std::unique_ptr<CVXMMediaImpl>> m_media;
};

class JoinedPieces : public JoinMode {};

TEST_P(JoinedPieces, KeepTheirSoundToThePictureWithoutHolesAndLastAsLongAsTheyDo)
{
    CRecordingWindow window;
    const auto [out, code] = Join(window);
    std::set<std::string> left = Listing(m_dir.File("out"));
    left.erase("Temp");
    const ROW& row = GetParam();
    if (row.fault != VXM_FAULT_NONE) {  // it fails with why, and nothing is left
        EXPECT_NE(code, 0);
        EXPECT_EQ(m_media.front()->m_nLastErrorFault, row.fault);
        EXPECT_EQ(WideToUtf8(m_media.front()->m_strLastErrorSubject), m_pieces[1]);
        EXPECT_EQ(left, std::set<std::string>());
        return;
    }
    ASSERT_EQ(code, 0);
    const int trim = row.pieces == TRIM ? kTrimMs : 0;
    const double seconds = row.seconds - 2 * trim / 1000.0;
    EXPECT_NEAR(ProbeDurationMs(out), seconds * 1000, 100);  // the recording, less what is trimmed
    // Every frame decodes, at one size (the profile's, else the first piece's) and one rate (the first's).
    if (const IVXMVideo* first = static_cast<CVXMMediaBase*>(m_media.front().get())->GetSelectedVideoStream();
        first && row.profile != 22) {
        std::string size = WideToUtf8(m_manager->FindProfileById(row.profile)->GetVideoSize());
        if (size == "AUTO" || row.joined == SELECTED)
            size = std::to_string(first->GetWidth()) + "x" + std::to_string(first->GetHeight());
        const auto [sizes, frames] = Picture(out);
        EXPECT_EQ(sizes, std::set<std::string>{size});
        EXPECT_NEAR(frames, seconds * first->GetFrameRate(), 2);
    }
    if (row.profile == 21) {  // the sound goes along with the picture from the start, as players open it
        EXPECT_LT(FirstPacket(out, "a:0", ""), FirstPacket(out, "v:0", "1"));
        EXPECT_EQ(std::atoi(vxmtest::Ffprobe(out, {"-select_streams", "a:0", "-show_entries", "stream=channels"}).c_str()), 2);
    }
    EXPECT_EQ(left, std::set<std::string>{fs::path(out).filename().string()});
    if (row.pieces == THEORA)
        return;  // no sound
    const auto made = Sound(out, m_dir.File("out.raw"));
    std::vector<std::int16_t> source;  // a piece without sound is silence as long as it
    for (const std::string& piece : m_reference.empty() ? m_pieces : std::vector<std::string>{m_reference}) {
        const auto sound = CountStreams(piece, "a") ? Sound(piece, m_dir.File("source.raw"))
                                                    : std::vector<std::int16_t>(ProbeDurationMs(piece) * kRate / 1000);
        source.insert(source.end(), sound.begin(), sound.end());
    }
    auto lag = [&](double t) {  // ms: the best match of 0.4 s of the output's sound at t s against the sources'
        std::pair<double, long> best{-1e300, 0};
        for (long d = -kRate * 3 / 10, at = t * kRate, from = at + trim * kRate / 1000; d <= kRate * 3 / 10; ++d) {
            double sum = 0;
            for (long k = 0; k < kRate * 4 / 10; ++k)
                sum += double(made.at(at + k)) * source.at(from + d + k);
            best = std::max(best, {sum, d});
        }
        return best.second * 1000.0 / kRate;
    };
    // Before and after every join: the lag of the first piece (a silent first piece's sound is silence as long
    // as its picture).
    const bool quietFirst = row.pieces == SILENT;
    const double from = quietFirst ? kSecondSize + 0.3 : 0.3, first = quietFirst ? 0 : lag(from);
    for (double t = from; t + 0.7 < seconds; t += 0.5)
        EXPECT_NEAR(lag(t), first, 25) << "at " << t << " s";
    auto silent = [&](const std::vector<std::int16_t>& sound) {  // 10 ms windows
        int windows = 0;
        for (std::size_t at = quietFirst ? kSecondSize * kRate + kRate / 20 : kRate / 20;
             at + kRate / 20 < sound.size(); at += kRate / 100)
            windows += *std::max_element(sound.begin() + at, sound.begin() + at + kRate / 100) < 300;
        return windows;
    };
    const int own = silent(source);  // the pieces' own (an encoder's padding), give or take the window it falls in
    EXPECT_LE(silent(made), own ? own + 1 : 0);
}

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
INSTANTIATE_TEST_SUITE_P(Rows, JoinedPieces,
                         ::testing::Values(ROW{"HlsToMp4", HLS, 0}, ROW{"HlsToMp3", HLS, 22},
                                           ROW{"WrappingClockToMp4", WRAP, 0}, ROW{"WrappingClockToMp3", WRAP, 22},
                                           ROW{"TrimmedToMp4", TRIM, 0}, ROW{"TrimmedToMp3", TRIM, 22},
                                           ROW{"SegmentedMp4ToMp4", MP4, 0}, ROW{"SegmentedMp4ToMp3", MP4, 22},
                                           ROW{"RawAacToMp4", ADTS, 0}, ROW{"RawAacToMp3", ADTS, 22},
                                           ROW{"TwoSizesToMp4", SIZES, 0}, ROW{"TwoSizesToMp3", SIZES, 22},
                                           ROW{"SilentFirstToMp4", SILENT, 0}, ROW{"SilentFirstToMp3", SILENT, 22},
                                           ROW{"SilentFirstToM2ts", SILENT, 21}, ROW{"TrimmedToM2ts", TRIM, 21},
                                           ROW{"SixSavedSegmentsToM2ts", HLS, 21, 0, 16},
                                           ROW{"ChapterPhoneAndWebToMp4", MIXED, 0},
                                           ROW{"ChapterPhoneAndWebToMkv", MIXED, 2},
                                           ROW{"EightAndTwentyFourFpsToMp4", RATES, 0},
                                           ROW{"SplitTheoraToMp4", THEORA, 0}, ROW{"DvdTitleToMp4", VOB, 0},
                                           ROW{"DvdTitleSelected", VOB, 0, 0, 6, SELECTED},
                                           ROW{"CameraCardSelected", MTS, 0, 0, 6, SELECTED},
                                           ROW{"OtherPidsToMp4", PIDS, 0},
                                           ROW{"SoundListedFirstSelected", SWAP, 0, 0, 6, SELECTED},
                                           ROW{"HalfCopiedToMp4", CUT, 0, 0, 6, ROWS, VXM_FAULT_JOIN_PART_MISSING},
                                           ROW{"HalfCopiedSelected", CUT, 0, 0, 6, SELECTED,
                                               VXM_FAULT_JOIN_PART_MISSING},
                                           ROW{"TwoSizesSelected", SIZES, 0, 0, 6, SELECTED, VXM_FAULT_JOIN_UNLIKE}),
                         kRowName);
// The read-back a join passes before it is done: a joined file whose sound,
// or picture, stops where its second part starts lacks that part's sound or
// picture, named by the second part's source.
TEST(JoinedOutput, ASoundOrPictureThatStopsHalfWayLacksTheSecondPart)
{
    vxmtest::CTempDir dir;
    VXM_JOIN_DECISION decision;
    decision.parts = {{L"Café 1.mp4", 0, 3000, true, true}, {L"Café 2.mp4", 3000, 3000, true, true}};
    for (const auto& [picture, sound, fault] : {std::tuple{6, 6, VXM_FAULT_NONE}, {6, 3, VXM_FAULT_JOIN_NO_SOUND},
                                                {3, 6, VXM_FAULT_JOIN_NO_PICTURE}}) {
        const std::string joined = dir.File("東京 " + std::to_string(picture) + std::to_string(sound) + ".mkv");
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:d=" + std::to_string(picture), "-f",
                                        "lavfi", "-i", "sine=d=" + std::to_string(sound), "-c:v", "libx264", "-preset",
                                        "ultrafast", "-c:a", "aac", joined}));
        const VXM_OUTPUT_FAULT found = CheckJoinedOutput(Utf8ToWide(joined), decision);
        EXPECT_EQ(found.fault, fault) << joined;
        EXPECT_EQ(found.subject, fault == VXM_FAULT_NONE ? L"" : L"Café 2.mp4") << joined;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KilledJoin,
                         ::testing::Values(ROW{"PiecesOfOneStream", HLS, 0, 1}, ROW{"PartsThatDiffer", HLS, 0, 3}),
                         kRowName);

}  // namespace
