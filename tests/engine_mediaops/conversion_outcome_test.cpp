// What a real conversion leaves behind: the watermarks drawn into its
// picture, no watermark file, and for a failed one the tool's own reason and
// no output; a tagged file converts in full, its cover the picture of a video.
#include "ApeJob.h"
#include "CmdFFplay.h"
#include "EngineGlobals.h"
#include "ProfileJobBuild.h"
#include "ProfileManager.h"
#include "VXMMediaExports.h"
#include "VXMMediaImpl.h"
#include "ApeCompressor.h"
#include "mediaops_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/file_size_limit.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace mediaopstest;

namespace {

std::mutex g_logLock;
std::vector<std::string> g_logLines;

void KeepLog(const char* category, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logLines.push_back(std::string(category) + ": " + text);
}
void DropLogW(const char*, const wchar_t*, ...) {}

// A 32-bit ARGB surface of one opaque colour.
SDL_Surface* SolidSurface(int w, int h, uint32_t argb)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    SDL_FillRect(s, nullptr, argb);
    return s;
}

void Place(VXM_WATERMARK& mark, int x, int y, int w, int h)
{
    mark.m_bEnabled = 1;
    mark.m_nX = x;
    mark.m_nY = y;
    mark.m_nWidth = w;
    mark.m_nHeight = h;
    mark.m_nRefWidth = 160;
    mark.m_nRefHeight = 120;
}

class ConversionOutcome : public ::testing::Test {
protected:
    void SetUp() override
    {
        VXMMediaSetLogFunc(&KeepLog, &DropLogW);
        m_manager = new CProfileManager(W(m_dir.Path()));
        g_pProfileManager = m_manager;
        ASSERT_TRUE(m_manager->LoadProfiles(W(std::string(VXM_SOURCE_DIR) + "/data/profiles.xml")));
        std::filesystem::copy_file(vxmtest::GetTestMedia().mp4, m_dir.File("clip.mp4"));
        m_media.SetSourcePath(W(m_dir.File("clip.mp4")));
        ASSERT_EQ(m_media.Probe(), 0);
        m_media.SetOutputFolder(W(m_dir.File("out")));
        std::filesystem::create_directory(m_dir.File("out"));
    }
    void TearDown() override
    {
        VXMMediaSetLogFunc(nullptr, nullptr);
        ClearReservedOutputNames();
        g_pProfileManager = nullptr;
        m_manager->Release();
    }
    // Converts with the AVI (MPEG-4 part 2) profile; the end message's code
    // and, when asked, the progress posted before it.
    // With `midway`, the run is held at the middle of its source until it
    // posted a progress there.
    long long Convert(CVXMMediaImpl& media, int profileId = 5, std::vector<long long>* progress = nullptr,
                      bool midway = false)
    {
        CRecordingWindow window;
        if (midway) media.m_hPauseEvent->Reset();  // held before its first step
        media.StartConvert(m_manager->FindProfileById(profileId), window.Get(), 0);
        if (midway) HoldMidway(media, window);
        EXPECT_TRUE(window.WaitFor(WM_VXM_JOB_FINISHED));
        for (const CPosted& p : window.Messages()) {
            if (p.message == WM_VXM_CONVERT_PROGRESS && progress) progress->push_back(p.wParam);
            if (p.message == WM_VXM_JOB_FINISHED) return p.wParam;
        }
        return -100;
    }
    // Lets the held run go one step (a picture) each 5 ms: its position, told
    // at its reports each half second, lags by 100 pictures at most. Past the
    // middle, one step each 600 ms: each reports, and a third report is posted.
    void HoldMidway(CVXMMediaImpl& media, CRecordingWindow& window)
    {
        CCmdFFplay* run = media.m_pConvertRunner;
        while (window.CountOf(WM_VXM_CONVERT_PROGRESS) == 0 && run->IsWorkerRunning()) {
            window.Pump();
            if (!run->m_bPauseHeld.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const bool past = media.GetConvertPosition() * 2000 >= media.GetClipLength();
            std::this_thread::sleep_for(std::chrono::milliseconds(past ? 600 : 5));
            media.m_hPauseEvent->Set();
            while (run->m_bPauseHeld.load() && run->IsWorkerRunning()) std::this_thread::yield();
            media.m_hPauseEvent->Reset();
        }
        media.m_hPauseEvent->Set();
    }
    // The first frame of a file (the output by default) through the filters
    // given, as RGB bytes: as Debian's ffmpeg shows it, turned by its display matrix.
    std::string FirstFrame(std::string path = {}, const std::string& filters = "scale=160:120")
    {
        const std::string raw = m_dir.File("frame.rgb");
        if (path.empty()) path = N(m_media.GetOutputPath());
        EXPECT_TRUE(vxmtest::RunFfmpeg(
            {"-i", path, "-frames:v", "1", "-vf", filters, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
        std::ifstream in(raw, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    vxmtest::CTempDir m_dir;
    CProfileManager* m_manager = nullptr;
    CVXMMediaImpl m_media;
};

struct CRgb {
    int r, g, b;
};
CRgb PixelAt(const std::string& frame, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * 160 + x) * 3;
    if (frame.size() < i + 3) return {-1, -1, -1};
    return {static_cast<unsigned char>(frame[i]), static_cast<unsigned char>(frame[i + 1]),
            static_cast<unsigned char>(frame[i + 2])};
}

TEST_F(ConversionOutcome, TextAndPreparedImageWatermarksAreDrawnIntoThePicture)
{
    Place(m_media.m_wmText, 8, 8, 40, 30);
    m_media.m_pTextWatermark = SolidSurface(40, 30, 0xFFFF0000);  // red
    Place(m_media.m_wmImage, 100, 70, 40, 30);
    m_media.m_pImageWatermark = SolidSurface(40, 30, 0xFF0000FF);  // blue
    m_media.m_pImageWatermarkScaled = SolidSurface(40, 30, 0xFF0000FF);
    ASSERT_EQ(Convert(m_media), 0);

    const std::string frame = FirstFrame();
    const CRgb text = PixelAt(frame, 28, 23);
    EXPECT_GT(text.r, 180);
    EXPECT_LT(text.g, 80);
    EXPECT_LT(text.b, 80);
    const CRgb image = PixelAt(frame, 120, 85);
    EXPECT_LT(image.r, 80);
    EXPECT_LT(image.g, 80);
    EXPECT_GT(image.b, 180);
    // Outside both the clip's own picture shows: not one of the two colours.
    const CRgb between = PixelAt(frame, 80, 60);
    EXPECT_FALSE(between.r > 180 && between.g < 80 && between.b < 80);
    // The watermark pictures went with the conversion.
    EXPECT_TRUE(m_media.m_vecOverlayFiles.empty());
    for (const auto& entry : std::filesystem::directory_iterator(N(BuildSettings().strTempFolder)))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

// The mean difference of two pictures' bytes; 255 when their sizes differ.
double MeanDifference(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    return sum / static_cast<double>(a.size());
}

std::string Scale(int width, int height)
{
    return "scale=" + std::to_string(width) + ":" + std::to_string(height);
}

// A phone's clip stored on its side, with a display matrix that turns it by
// 90, -90 or 180 degrees: listed at the size it shows, converted with the MP4
// profile upright with no matrix left to turn it again, its thumbnail upright
// in its shape with bars (also from past its video's end), each picture as
// Debian's ffmpeg shows the source; the user's own quarter turn and a fixed
// frame fitted by its height turn and fit the picture as shown.
TEST_F(ConversionOutcome, AClipStoredOnItsSideConvertsAndShowsUpright)
{
    const std::string stored = m_dir.File("stored.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v", "libx264",
                                    "-pix_fmt", "yuv420p", stored}));
    for (const int rotate : {90, 270, 180}) {
        SCOPED_TRACE(rotate);
        const std::string clip = m_dir.File("Café portrait " + std::to_string(rotate) + ".mp4");
        ASSERT_TRUE(vxmtest::RunFfmpeg(
            {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(rotate), clip}));
        const int w = rotate == 180 ? 160 : 120, h = rotate == 180 ? 120 : 160;
        CVXMMediaImpl media;
        media.SetSourcePath(Utf8ToWide(clip));
        ASSERT_EQ(media.Probe(), 0);
        ASSERT_NE(media.GetVideoStream(), nullptr);
        EXPECT_EQ(media.GetVideoStream()->GetWidth(), w);
        EXPECT_EQ(media.GetVideoStream()->GetHeight(), h);
        media.SetOutputFolder(Utf8ToWide(m_dir.File("out")));
        ASSERT_EQ(Convert(media, 0), 0) << WideToUtf8(media.m_strLastError);
        const std::string out = WideToUtf8(media.GetOutputPath());
        std::string shown;
        vxmtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=width,height:stream_side_data=rotation", "-of", "default=nw=1", out},
                            &shown);
        EXPECT_EQ(shown, "width=" + std::to_string(w) + "\nheight=" + std::to_string(h) + "\n");
        EXPECT_LT(MeanDifference(FirstFrame(out, Scale(w, h)), FirstFrame(clip, Scale(w, h))), 2);
        std::filesystem::remove(out);

        const std::string thumb = m_dir.File("東京 thumb.png");
        media.SetThumbnailPath(Utf8ToWide(thumb));
        // In its shape with bars; a second in (where this clip's video ends), its first frame.
        const std::string tile = "scale=58:38:force_original_aspect_ratio=decrease,pad=58:38:-1:-1";
        for (const int seconds : {0, 1}) {
            ASSERT_EQ(media.MakeThumbnail(seconds, 58, 38), 0) << seconds;
            EXPECT_LT(MeanDifference(FirstFrame(thumb, Scale(58, 38)), FirstFrame(clip, tile)), 2) << seconds;
        }

        // Turned clockwise by the user into a 320x240 frame fitted by its height.
        media.m_nRotate = 1;
        m_manager->FindProfileById(0)->SetVideoSize(L"320x240");
        m_manager->SetFitToHeight(1);
        m_manager->SetExpand2VideoSize(1);
        ASSERT_EQ(Convert(media, 0), 0) << WideToUtf8(media.m_strLastError);
        const int fitted = h * 240 / w;
        const std::string letterbox = "transpose=clock,scale=" + std::to_string(fitted) + ":240,pad=320:240:" +
                                      std::to_string((320 - fitted) / 2) + ":0";
        EXPECT_LT(MeanDifference(FirstFrame(WideToUtf8(media.GetOutputPath()), "null"), FirstFrame(clip, letterbox)),
                  2);
        std::filesystem::remove(WideToUtf8(media.GetOutputPath()));
        m_manager->FindProfileById(0)->SetVideoSize(L"AUTO");
    }
}

// A capture of a multiplex, two channels on clocks 20 hours apart: its length
// is a channel's, and it converts (MP4) to the whole of one channel, picture
// and sound on their own clock: the first channel by default, else the one of
// the sound chosen, cut on its own clock, or of the picture chosen alone.
TEST_F(ConversionOutcome, ACaptureOfSeveralChannelsConvertsOneChannelWhole)
{
    const std::string capture = m_dir.File("Café multiplex.ts");
    ASSERT_TRUE(vxmtest::MakeMultiplexCapture(capture));
    // The picture and the sound chosen (-1: none) and the start.
    using CRow = std::array<int, 3>;
    for (const auto [picture, sound, start] : {CRow{-1, -1, 0}, CRow{-1, 1, 500}, CRow{1, -1, 0}}) {
        SCOPED_TRACE(std::to_string(picture) + "/" + std::to_string(sound));
        CVXMMediaImpl media;
        media.SetSourcePath(Utf8ToWide(capture));
        ASSERT_EQ(media.Probe(), 0);
        EXPECT_NEAR(media.GetClipLength(), 2000, 100);
        // Each channel's sound is offered, named after its channel.
        ASSERT_EQ(media.GetAudioTrackCount(), 2);
        EXPECT_EQ(media.GetAudioTrackAt(0)->GetDescription() + media.GetAudioTrackAt(1)->GetDescription(), L"OneTwo");
        media.SetEndTime(media.GetClipLength());  // as the program adds a file
        media.SetStartTime(start);  // the chosen channel's clock cut
        if (picture >= 0 || sound >= 0) {
            ASSERT_EQ(media.SelectStreams(picture, sound, -1), 0);
        }
        media.SetOutputFolder(Utf8ToWide(m_dir.File("out")));
        ASSERT_EQ(Convert(media, 0), 0) << WideToUtf8(media.m_strLastError);
        const std::string out = WideToUtf8(media.GetOutputPath());
        EXPECT_EQ(StreamShape(out), "va");
        EXPECT_NEAR(ProbeDurationMs(out), 2000 - start, 150);
        std::string shown;
        vxmtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                             "-of", "csv=p=0", out},
                            &shown);
        EXPECT_EQ(shown, picture == 1 || sound == 1 ? "1280,720\n" : "640,360\n");
        // The second channel's picture, in its negative colours (Debian's
        // ffmpeg takes the largest picture of the capture).
        if (picture == 1) {
            EXPECT_LT(MeanDifference(FirstFrame(out), FirstFrame(capture)), 8);
        }
        std::filesystem::remove(out);
    }
}

// A source that turns out to be no media the probe takes once the conversion
// reads it (text, a phone call's RTP dump, a DVD's IFO, a stream's media
// segment without its header, a WebM whose sound header is damaged) fails
// with the probe's reason; the tool's own line goes to the log.
TEST_F(ConversionOutcome, ASourceTheProbeRefusesFailsWithTheProbesReason)
{
    const std::string notes = m_dir.File("notes.txt"), call = m_dir.File("Café Anruf.rtp"), disc = m_dir.File("DVD"),
                      segment = m_dir.File("東京 segment.m4s"), webm = m_dir.File("tone.webm"),
                      damaged = m_dir.File("Café damaged.webm");
    std::ofstream(notes) << "these are not the frames you are looking for\n";
    // 20 ms of mu-law sound to a packet, as a recorder of RTP packets stores them.
    const std::string law = m_dir.File("call.ul");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-ar", "8000", "-ac", "1", "-f", "mulaw", law}));
    const std::string samples = vxmtest::ReadBytes(law);
    using vxmtest::BigEndian;
    std::string dump = "#!rtpplay1.0 192.168.1.20/5004\n" + std::string(16, '\0');
    for (size_t at = 0, n = 0; at < samples.size(); at += 160, n++) {
        // RTP version 2, payload type 0 (mu-law), its number, time and source.
        const std::string packet = "\x80" + BigEndian(0, 1) + BigEndian(n, 2) + BigEndian(n * 160, 4) +
                                   "\x12\x34\x56\x78" + samples.substr(at, 160);
        dump += BigEndian(packet.size() + 8, 2) + BigEndian(packet.size(), 2) + BigEndian(n * 20, 4) + packet;
    }
    std::ofstream(call, std::ios::binary) << dump;
    const std::string title = m_dir.File("title.mpg");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=720x576:r=25:d=1", "-f", "lavfi", "-i",
                                    "sine=d=1", "-target", "pal-dvd", title}));
    for (const std::string& step : {"-t", "-T"}) {
        std::vector<std::string> args = {"/usr/bin/env", "VIDEO_FORMAT=PAL", "dvdauthor", "-o", disc, step};
        if (step == "-t") args.push_back(title);
        ASSERT_EQ(vxmtest::RunProgram(args), 0);
    }
    const std::string fragmented = m_dir.File("fragmented.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-c", "copy", "-movflags",
                                    "frag_keyframe+empty_moov", fragmented}));
    const std::string whole = vxmtest::ReadBytes(fragmented);
    std::ofstream(segment, std::ios::binary) << whole.substr(whole.find("moof") - 4);
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "libvorbis", webm}) &&
                vxmtest::CopyReplacing(webm, damaged, "\x01vorbis", "\x05vorbis"));
    const std::pair<std::string, int> rows[] = {{notes, VXM_FAULT_NOT_MEDIA},
                                                {call, VXM_FAULT_NOT_MEDIA},
                                                {disc + "/VIDEO_TS/VTS_01_0.IFO", VXM_FAULT_NOT_MEDIA},
                                                {segment, VXM_FAULT_NOT_MEDIA},
                                                {damaged, VXM_FAULT_UNREADABLE}};
    for (const auto& [file, fault] : rows) {
        SCOPED_TRACE(file);
        std::filesystem::copy_file(file, m_dir.File("clip.mp4"), std::filesystem::copy_options::overwrite_existing);
        const long long code = Convert(m_media);
        EXPECT_TRUE(code != 0 && code != -1) << code;
        EXPECT_EQ(m_media.m_nLastErrorFault, fault);
        EXPECT_EQ(m_media.m_strLastError, fault == VXM_FAULT_NOT_MEDIA
                                              ? L"The file holds no audio or video the program can read."
                                              : L"The streams of the file cannot be read.");
        EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("out")));
    }
    std::lock_guard<std::mutex> lock(g_logLock);
    bool logged = false;
    for (const std::string& line : g_logLines)
        logged = logged || (line.rfind("ffmpeg: ", 0) == 0 && line.find("Invalid data found") != std::string::npos);
    EXPECT_TRUE(logged);
}

// A join that cannot be made says why, naming the user's file: a Temp
// folder with no room for the list of the parts, a part deleted after it was
// added, a drive that fills while the second part is written (the output
// named, not the hidden file being written). Nothing is left. The same for
// the joined rows converted to MP4 and for "Join Selected Files" (a copy).
TEST_F(ConversionOutcome, AJoinThatCannotBeMadeNamesWhatHappenedAndTheUsersFile)
{
    const std::string part = m_dir.File("Café 東京 2.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=8", "-f", "lavfi", "-i",
                                    "sine=r=48000:d=8", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                    "aac", part}));
    enum { TEMP_FULL, PART_GONE, DRIVE_FULL };
    for (const bool selected : {false, true})
        for (const int row : {TEMP_FULL, PART_GONE, DRIVE_FULL}) {
            SCOPED_TRACE(std::to_string(selected) + " " + std::to_string(row));
            const std::string out = m_dir.File("out " + std::to_string(selected) + std::to_string(row));
            std::filesystem::create_directory(out);
            std::filesystem::copy_file(part, m_dir.File("part.mp4"), std::filesystem::copy_options::overwrite_existing);
            CVXMMediaImpl head, tail;
            head.SetSourcePath(Utf8ToWide(selected ? part : m_dir.File("clip.mp4")));  // a copy joins alike files
            tail.SetSourcePath(W(m_dir.File("part.mp4")));
            ASSERT_TRUE(head.Probe() == 0 && tail.Probe() == 0);
            head.SetOutputFolder(W(out));
            if (!selected) head.AddJoinMedia(&tail);
            if (row == PART_GONE) std::filesystem::remove(m_dir.File("part.mp4"));
            // The first part (2 s of sound as PCM, or the first file copied) fits, the second does not.
            std::optional<vxmtest::CFileSizeLimit> limit;
            const auto room = selected ? std::filesystem::file_size(part) * 3 / 2 : 640 << 10;
            if (row != PART_GONE) limit.emplace(row == TEMP_FULL ? 16 : room);
            CRecordingWindow window;
            std::wstring output;
            if (selected) {
                head.Join({&tail}, W(out), window.Get());
                ASSERT_TRUE(window.WaitFor(WM_VXM_JOIN_FINISHED));
                EXPECT_NE(window.First(WM_VXM_JOIN_FINISHED).wParam, 0);
                output = window.First(WM_VXM_JOIN_FINISHED).text;
            } else {
                EXPECT_NE(Convert(head, 0), 0);
                output = head.GetOutputPath();
            }
            limit.reset();
            const int faults[] = {VXM_FAULT_JOIN_LIST, VXM_FAULT_INPUT_GONE, VXM_FAULT_NO_ROOM};
            // A copy's list goes in the system's temporary folder, a conversion's in the Options' Temp folder.
            const std::wstring temp = selected ? GetTempFolder() : BuildSettings().strTempFolder;
            const std::wstring subjects[] = {temp, tail.GetSourcePath(), output};
            EXPECT_EQ(head.m_nLastErrorFault, faults[row]);
            EXPECT_EQ(head.m_strLastErrorSubject, subjects[row]);
            EXPECT_NE(head.m_strLastError.find(subjects[row]), std::wstring::npos) << N(head.m_strLastError);
            EXPECT_EQ(head.m_strLastError.find(L".vxmpart-"), std::wstring::npos) << N(head.m_strLastError);
            EXPECT_TRUE(std::filesystem::is_empty(out));
        }
}

// A video whose stamps jump by 20 hours after its first second: the MP4
// profile's constant rate fills the gap with copies of one frame, hours of
// them. A stop in the middle of that ends the job at once and leaves no file.
TEST_F(ConversionOutcome, AStopAmidHoursOfDuplicatedFramesEndsTheJobAtOnceAndLeavesNoFile)
{
    const std::string clip = m_dir.File("Ferien – Lücke.mkv");
    ASSERT_TRUE(vxmtest::MakeStampGapVideo(clip));
    CVXMMediaImpl media;
    media.SetSourcePath(Utf8ToWide(clip));
    ASSERT_EQ(media.Probe(), 0);
    media.SetOutputFolder(W(m_dir.File("out")));
    IProfile* mp4 = m_manager->FindProfileById(0);
    mp4->SetVideoBitrate(L"600");
    CRecordingWindow window;
    media.StartConvert(mp4, window.Get(), 0);
    // More than the two seconds of the source make at that rate: copies.
    auto written = [&] {
        uintmax_t size = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.File("out"))) size += entry.file_size();
        return size;
    };
    while (written() < (1u << 20)) {
        window.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const auto asked = std::chrono::steady_clock::now();
    media.StopConvert();
    ASSERT_TRUE(window.WaitFor(WM_VXM_JOB_FINISHED));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::fprintf(stderr, "the job ended %lld ms after the stop\n", static_cast<long long>(took.count()));
    EXPECT_LT(took.count(), 2000);
    for (const CPosted& p : window.Messages())
        if (p.message == WM_VXM_JOB_FINISHED) {
            EXPECT_EQ(p.wParam, -1);
        }
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("out")));
}

// A 5 s WavPack with an ID3v1 block appended, as taggers do; `blocks` > 0
// keeps only that many of its blocks ("wvpk", 24-bit size): a file cut short.
std::string TaggedWavPack(const vxmtest::CTempDir& dir, const std::string& name, int blocks = 0)
{
    const std::string path = dir.File(name);
    EXPECT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=5", "-ac", "2", path}));
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = 0;
    for (int i = 0; i < blocks && data.compare(end, 4, "wvpk") == 0; ++i)
        end += 8 + (static_cast<uint8_t>(data[end + 4]) | static_cast<uint8_t>(data[end + 5]) << 8 |
                    static_cast<uint8_t>(data[end + 6]) << 16);
    std::string tag = "TAGCaf\xe9 du matin";
    tag.resize(128, '\0');
    std::ofstream(path, std::ios::binary) << (blocks > 0 ? data.substr(0, end) : data) << tag;
    return path;
}

// The sound made follows its source from start to end: at five times a
// quarter second of the source, no silence, is found in it (normalised
// cross-correlation of 0.8 or more, within 50 ms of the same time).
void ExpectSoundThroughout(const std::vector<int16_t>& made, const std::vector<int16_t>& source)
{
    constexpr size_t kWindow = 8000 / 4, kLag = 8000 / 20;
    ASSERT_GT(source.size(), 2 * (kWindow + kLag));
    for (const double part : {0.02, 0.3, 0.55, 0.8, 0.97}) {
        const size_t at = std::clamp<size_t>(static_cast<size_t>(part * source.size()), kLag, source.size() - kWindow - kLag);
        double energy = 0, best = 0;
        for (size_t i = 0; i < kWindow; ++i) energy += double(source[at + i]) * source[at + i];
        EXPECT_GT(std::sqrt(energy / kWindow), 300) << "the source is silent at " << part;
        for (size_t from = at - kLag; from <= at + kLag && from + kWindow <= made.size(); ++from) {
            double cross = 0, power = 0;
            for (size_t i = 0; i < kWindow; ++i) {
                cross += double(source[at + i]) * made[from + i];
                power += double(made[from + i]) * made[from + i];
            }
            if (power > 0) best = std::max(best, cross / std::sqrt(energy * power));
        }
        EXPECT_GT(best, 0.8) << "at " << part << " of the sound";
    }
}

// The rows are run in shards, side by side.
constexpr size_t kOutcomeShards = 3;
class ConversionOutcomeRows : public ConversionOutcome, public ::testing::WithParamInterface<size_t> {};

TEST_P(ConversionOutcomeRows, ATaggedFileConvertsInFullAndOneThatYieldsNothingFailsWithItsReasonLeavingNoFile)
{
    struct CNativeApe {  // as the engine's start-up installs it
        CNativeApe() { SetApeCompressor(&GetNativeApeCompressor()); }
        ~CNativeApe() { SetApeCompressor(nullptr); }
    } ape;
    std::vector<int> audioProfiles;  // every one, for the file that converts
    for (int g = 0; g < m_manager->GetGroupCount(); ++g)
        for (int i = 0; m_manager->GetGroup(g)->GetAudio() && i < m_manager->GetGroup(g)->GetProfileCount(); ++i)
            audioProfiles.push_back(m_manager->GetGroup(g)->GetProfile(static_cast<unsigned>(i))->GetId());
    ASSERT_GE(audioProfiles.size(), 10u);
    for (const char* empty : {"東京の夜 header only.wav", "Café no frames.flac", "Café no packets.wma"})
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine", "-t", "0", "-ac", "2", m_dir.File(empty)}));
    // Musepack SV8, whose packets hold 1.67 s each: all of it, not whole
    // packets. It and a FLAC are tagged as taggers do, with a cover picture
    // (the Musepack file with an ID3v2 tag in front as well).
    const std::string tone = m_dir.File("tone.wav"), musepack = m_dir.File("Café.mpc"),
                      flac = m_dir.File("東京の夜.flac"), cover = m_dir.File("cover.jpg");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=5", "-ac", "2", tone}));
    ASSERT_EQ(vxmtest::RunProgram({"mpcenc", "--silent", tone, musepack}), 0);
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", tone, flac}));
    ASSERT_TRUE(MakeCover(cover));
    ASSERT_TRUE(TagLikeTaggers(musepack, cover) && TagLikeTaggers(flac, cover));
    // A cover and no sound: the video profiles that would take the cover.
    const std::string coverOnly = m_dir.File("東京の夜 cover only.flac"), noSound = "holds only the cover picture";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine", "-t", "0", "-ac", "2", coverOnly}));
    ASSERT_TRUE(TagLikeTaggers(coverOnly, cover));
    ASSERT_EQ(vxmtest::RunProgram({"mid3v2", "-a", "Les Artistes", musepack}), 0);
    // A recording across a programme change: mono frames, then stereo ones.
    const std::string mono = m_dir.File("mono.mp3"), stereo = m_dir.File("stereo.mp3"),
                      mixed = m_dir.File("Café mono then stereo.mp3");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=3", "-ac", "1", "-write_xing", "0", mono}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=f=660:d=4", "-ac", "2", "-write_xing", "0", stereo}));
    std::ofstream(mixed, std::ios::binary) << std::ifstream(mono, std::ios::binary).rdbuf()
                                           << std::ifstream(stereo, std::ios::binary).rdbuf();
    // A broadcast capture whose MPEG-2 video stream holds no picture beside 64 ms of AC-3.
    const std::string noPictures = m_dir.File("Café capture sans image.ts");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=25", "-f", "lavfi", "-i",
                                    "sine=d=0.064:r=48000", "-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-c:a",
                                    "ac3", "-t", "0.064", "-bsf:v", "noise=dropamount=1", noPictures}));
    // 46 ms of sound, whose MP3 of three frames readers take for an H.263 picture.
    const std::string blip = m_dir.File("Café blip.wma"), unread = "holds no audio frame that players find";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=0.09:r=22050", "-c:a", "wmav1", blip}));
    // A picture of one pixel, to H.264 (MP4 and MKV); sound alone to a GIF.
    const std::string onePixel = m_dir.File("東京 1x1.mkv");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=2x2:r=25:d=2,scale=1:1,format=rgb24", "-f",
                                    "lavfi", "-i", "sine=d=2", "-c:v", "ffv1", onePixel}));
    // What a source holds that no conversion gets past, named as such: samples
    // encrypted as streaming services do (and protection boxes over clear
    // samples, which convert), in Matroska with a content encryption (its
    // Name written over with the element) and in a capture of scrambled
    // packets; a sound no decoder reads (AC-4, xHE-AAC, and the header alone
    // of an AC-4 stream); an MP4 that is a stream's header alone whose tracks
    // claim 888 s; a picture to sound. A capture judged stream by stream: its
    // picture (a few packets damaged on the way) and first sound clear beside
    // scrambled sounds and teletext converts with its clear streams; one whose
    // sound alone is scrambled is refused as such.
    const std::string m4a = m_dir.File("tone.m4a"), encrypted = m_dir.File("Café chiffré.mp4"),
                      clearLead = m_dir.File("東京 clear.m4a"), ac4 = m_dir.File("Café AC-4.mp4"),
                      usac = m_dir.File("Café xHE.m4a"), titled = m_dir.File("titled.mkv"),
                      sealed = m_dir.File("東京 sealed.mkv"), scrambled = m_dir.File("Café pay TV.ts"),
                      header = m_dir.File("Café init.mp4"), silent = m_dir.File("東京 silent.mp4"),
                      ac4Header = m_dir.File("Café AC-4 init.mp4"), languages = m_dir.File("Café Sprachen.ts"),
                      mute = m_dir.File("東京 Ton verschlüsselt.ts");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", tone, "-c:a", "aac", m4a}));
    ASSERT_TRUE(vxmtest::MakeEncryptedMp4(vxmtest::GetTestMedia().mp4, encrypted) &&
                vxmtest::MakeEncryptedMp4(m4a, clearLead, true));
    // AC-4: its sample entry, and no AAC configuration in it.
    ASSERT_TRUE(vxmtest::CopyReplacing(m4a, ac4, "mp4a", "ac-4") && vxmtest::CopyReplacing(ac4, ac4, "esds", "dac4"));
    // xHE-AAC: audio object type 42 in the AAC configuration.
    ASSERT_TRUE(vxmtest::CopyReplacing(m4a, usac, "\x12\x10\x56\xe5", std::string("\xf9\x48\0\0", 4)));
    const std::string name(58, 'N'), kid = "\xa7\xe6\x1c\x37\x3e\x21\x90\x33\xc2\x10\x91\xfa\x60\x7b\xf3\xb8";
    const std::string encryption = "\x47\xe1\x81\x05\x47\xe2\x90" + kid + "\x47\xe7\x84\x47\xe8\x81\x01";  // AES
    const std::string encoding =
        std::string("\x50\x31\x81\0\x50\x32\x81\x01\x50\x33\x81\x01\x50\x35\x9e", 15) + encryption;
    ASSERT_TRUE(vxmtest::RunFfmpeg(
        {"-i", vxmtest::GetTestMedia().mkv, "-c", "copy", "-metadata:s:v", "title=" + name, titled}));
    ASSERT_TRUE(vxmtest::CopyReplacing(titled, sealed, "\x53\x6e\xba" + name,
                                       "\x6d\x80\xb0\x62\x40\xad" + encoding + "\xec\x88" + std::string(8, '\0')));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-c", "copy", scrambled}));
    ASSERT_TRUE(vxmtest::ScrambleTransportPackets(scrambled, {0x100, 0x101}));
    const std::string sounds = m_dir.File("sounds.mkv");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=3", "-f", "lavfi", "-i",
                                    "sine=f=440:d=3", "-f", "lavfi", "-i", "sine=f=660:d=3", "-f", "lavfi", "-i",
                                    "sine=f=880:d=3", "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v",
                                    "libx264", "-c:a", "flac", sounds}));
    // Picture 0x100, sounds 0x101 to 0x103, teletext 0x104.
    ASSERT_TRUE(vxmtest::MakeBroadcastCapture(languages, sounds) &&
                vxmtest::ScrambleTransportPackets(languages, {0x102, 0x103, 0x104}));
    std::string bytes = vxmtest::ReadBytes(languages);
    for (size_t at = 0, n = 0; at + 188 <= bytes.size(); at += 188)
        if (bytes[at + 1] == 0x01 && bytes[at + 2] == 0 && n++ % 40 == 7) bytes[at + 3] = char(bytes[at + 3] | 0xc0);
    std::ofstream(languages, std::ios::binary) << bytes;
    ASSERT_TRUE(
        vxmtest::RunFfmpeg({"-i", sounds, "-map", "0:v", "-map", "0:a:0", "-c:v", "copy", "-c:a", "mp2", mute}));
    ASSERT_TRUE(vxmtest::ScrambleTransportPackets(mute, {0x101}));
    // The header alone of a fragmented MP4, its tracks claiming 888 s; of AC-4 sound.
    const auto initSegment = [&](const std::string& source, const std::string& path) {
        std::string data;
        if (vxmtest::RunFfmpeg({"-i", source, "-c", "copy", "-movflags", "frag_keyframe+empty_moov", path}))
            data = vxmtest::ReadBytes(path).substr(0, vxmtest::ReadBytes(path).find("moof") - 4);
        for (size_t at = data.find("mdhd"); at != std::string::npos; at = data.find("mdhd", at + 1)) {
            const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])); };
            const uint32_t length = 888 * (byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19));
            data.replace(at + 20, 4, {char(length >> 24), char(length >> 16), char(length >> 8), char(length)});
        }
        return !data.empty() && std::ofstream(path, std::ios::binary) << data;
    };
    ASSERT_TRUE(initSegment(vxmtest::GetTestMedia().mp4, header) && initSegment(m4a, ac4Header) &&
                vxmtest::CopyReplacing(ac4Header, ac4Header, "mp4a", "ac-4") &&
                vxmtest::CopyReplacing(ac4Header, ac4Header, "esds", "dac4"));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-an", "-c", "copy", silent}));
    // A phone's sound, many AMR frames to a sample (1 to 50): AMR-NB as its
    // encoder makes it (a sweep, through SoX), AMR-WB of made-up frames of
    // 12.65 kbit/s (no encoder here writes it; any bits decode to sound).
    // Debian's ffmpeg hears the first frame of each sample: the sound of the
    // frames alone, one to a packet, is the reference.
    const std::string narrow = m_dir.File("phone.amr"), wide = m_dir.File("phone.awb"),
                      phone = m_dir.File("Café 東京 phone.3gp"), widePhone = m_dir.File("東京 phone wide.3gp");
    ASSERT_EQ(vxmtest::RunProgram({"sox", "-n", "-r", "8000", "-c", "1", "-C", "4", "-t", "amr-nb", narrow, "synth",
                                   "15.2", "sine", "200-3000"}),
              0);
    std::string frames = "#!AMR-WB\n";
    for (unsigned n = 0, seed = 1; n < 760; ++n)
        for (int i = 0; i < 33; ++i) frames += static_cast<char>(i == 0 ? 2 << 3 | 4 : (seed = seed * 1103515245 + 12345) >> 16);
    std::ofstream(wide, std::ios::binary) << frames;
    ASSERT_TRUE(vxmtest::MakeAmr3gp(narrow, phone, {1, 5, 50, 7, 5, 5}) && vxmtest::MakeAmr3gp(wide, widePhone, {5, 50, 1}));
    // An MP4 of 35 s (525 pictures, and its sound) whose every edit list
    // holds one empty entry (no length, media time -1): nothing is left
    // of it by its edit lists, so they are ignored.
    const std::string emptyEdits = m_dir.File("Café empty edit list.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=15:d=35", "-f", "lavfi", "-i",
                                    "sine=d=35", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                                    "-use_editlist", "1", emptyEdits}));
    bytes = vxmtest::ReadBytes(emptyEdits);
    for (size_t at = bytes.find("elst"); at != std::string::npos; at = bytes.find("elst", at + 1))
        bytes.replace(at + 12, 8, std::string("\0\0\0\0\xff\xff\xff\xff", 8));
    std::ofstream(emptyEdits, std::ios::binary) << bytes;
    // What the sound of a file is measured against: Debian's ffmpeg decoding it, or these.
    const std::map<std::string, std::vector<std::string>> reference = {
        {phone, {"-i", narrow}}, {widePhone, {"-i", wide}}, {emptyEdits, {"-ignore_editlist", "1", "-i", emptyEdits}}};
    const std::pair<std::string, std::string> rows[] = {
        {TaggedWavPack(m_dir, "Café tagged.wv"), ""},
        {musepack, ""},
        {flac, ""},
        {mixed, ""},
        {noPictures, ""},
        {TaggedWavPack(m_dir, "Café cut.wv", 4), "Invalid data found"},
        {m_dir.File("東京の夜 header only.wav"), "is empty, nothing was encoded"},
        {m_dir.File("Café no frames.flac"), "is empty, nothing was encoded"},
        {m_dir.File("Café no packets.wma"), "is empty, nothing was encoded"},
        {coverOnly, noSound},
        {blip, unread},
        {clearLead, ""},
        {encrypted, "is encrypted"},
        {sealed, "is encrypted"},
        {scrambled, "is encrypted"},
        {ac4, "format AC-4 is not supported"},
        {usac, "format xHE-AAC (USAC) is not supported"},
        {header, "holds no samples"},
        {ac4Header, "format AC-4 is not supported"},
        {silent, "has no sound"},
        {phone, ""},
        {widePhone, ""},
        {emptyEdits, ""},
        {languages, ""},
        {mute, "sound of the file is encrypted"},
        {onePixel, ""},
        {m4a, "has no picture"}};
    for (size_t row = GetParam(); row < std::size(rows); row += kOutcomeShards) {
        const auto& [file, reason] = rows[row];
        const std::string out = m_dir.File("out " + std::filesystem::path(file).filename().string());
        std::filesystem::create_directory(out);
        // The length of the source as Debian's ffmpeg decodes it.
        std::vector<std::string> decode = reference.count(file) ? reference.at(file) : std::vector<std::string>{"-i", file};
        decode.push_back(m_dir.File("decoded.wav"));
        ASSERT_TRUE(!reason.empty() || vxmtest::RunFfmpeg(decode));
        const int decodedMs = ProbeDurationMs(m_dir.File("decoded.wav"));
        // A file that converts: every sound profile, and MKV and AVI, whose
        // picture is the cover held as long as the sound. One that does not:
        // MP3 and MKV, or MP4 and MKV for its cover.
        const bool withCover = StreamShape(file).find('p') != std::string::npos;
        std::vector<int> profiles = reason.empty() ? audioProfiles : std::vector<int>{reason == noSound ? 0 : 22, 2};
        if (reason.empty()) profiles.insert(profiles.end(), {2, 5});
        if (file == mixed) profiles = {22, 29, 2};  // MP3, WAV and MKV: each rebuilds its own graph
        if (file == noPictures) profiles = {22, 2};  // MP3, and MKV whose video goes
        if (file == blip || file == silent) profiles = {22};
        if (file == clearLead || file == emptyEdits || file == languages) profiles = {22, 2};
        if (file == phone || file == widePhone) profiles = {22, 29, 2};  // MP3, WAV, MKV
        if (file == onePixel) profiles = {0, 2};
        if (file == m4a) profiles = {17};
        for (int profileId : profiles) {
            SCOPED_TRACE(file + " with profile " + std::to_string(profileId));
            CVXMMediaImpl media;
            media.SetSourcePath(Utf8ToWide(file));
            ASSERT_EQ(media.Probe(), 0);
            // Known when added: the encryption, the sound no decoder reads, no samples and no length.
            const bool sealedFile = file == encrypted || file == sealed || file == scrambled;
            EXPECT_EQ(media.IsProtected(), sealedFile || file == mute ? 1 : 0);
            const VXM_AUDIO_TRACK* sound = media.FindSelectedAudioTrack();
            EXPECT_EQ(sound && sound->m_bUnsupported ? sound->m_strFormatName : L"",
                      file == ac4 || file == ac4Header ? L"AC-4" : file == usac ? L"xHE-AAC (USAC)" : L"");
            const bool noSamples = file == header || file == ac4Header;
            const int fault = sealedFile     ? VXM_FAULT_ENCRYPTED
                              : file == mute ? VXM_FAULT_SOUND_ENCRYPTED
                              : noSamples    ? VXM_FAULT_NO_SAMPLES
                                             : 0;
            EXPECT_EQ(media.m_nSourceFault, fault);
            if (file == header) {
                EXPECT_EQ(media.GetClipLength(), 0);
            }
            // Scrambled tracks are listed as such, and never taken.
            std::string tracks;
            for (const auto& track : media.m_lstAudio) tracks += track->m_bScrambled ? 's' : 'a';
            for (const auto& subtitle : media.m_lstSubtitle) tracks += subtitle->m_bScrambled ? 'S' : 'T';
            EXPECT_EQ(tracks, file == languages ? "assSTT" : file == mute ? "s" : tracks);
            if (file == languages) {
                EXPECT_EQ(media.FindSelectedAudioTrack(), media.GetAudioTrackAt(0));
                EXPECT_EQ(media.SelectStreams(-1, 1, -1), -1);
            }
            media.SetOutputFolder(Utf8ToWide(out));
            const long long code = Convert(media, profileId);
            if (reason.empty()) {
                EXPECT_EQ(code, 0) << WideToUtf8(media.m_strLastError);
                // Within an encoder's padding; the WAV profile's within a frame (1152 samples).
                EXPECT_NEAR(ProbeDurationMs(WideToUtf8(media.GetOutputPath())), decodedMs, profileId == 29 ? 26 : 150);
                const bool video = profileId == 0 || profileId == 2 || profileId == 5;
                const bool picture = withCover || file == emptyEdits || file == languages || file == onePixel;
                EXPECT_EQ(StreamShape(WideToUtf8(media.GetOutputPath())), video && picture ? "va" : "a");
                if (reference.count(file))
                    ExpectSoundThroughout(MonoSamples({"-i", WideToUtf8(media.GetOutputPath()), "-vn"}, m_dir.File("made.raw")),
                                          MonoSamples({"-i", m_dir.File("decoded.wav")}, m_dir.File("source.raw")));
                if (file == onePixel) {  // the smallest size an encoder of 4:2:0 pictures takes
                    EXPECT_EQ(vxmtest::Ffprobe(WideToUtf8(media.GetOutputPath()),
                                               {"-select_streams", "v", "-show_entries", "stream=width,height"}),
                              "2x2\n");
                }
                if (profileId == 2 && withCover) {  // the cover keeps its square in a frame of its size
                    std::string aspect;
                    vxmtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                         "stream=display_aspect_ratio", "-of", "csv=p=0",
                                         WideToUtf8(media.GetOutputPath())}, &aspect);
                    EXPECT_EQ(aspect.substr(0, 3), "1:1");
                }
                continue;
            }
            EXPECT_TRUE(code != 0 && code != -1) << code;
            EXPECT_NE(media.m_strLastError.find(Utf8ToWide(reason)), std::wstring::npos) << WideToUtf8(media.m_strLastError);
            EXPECT_TRUE(std::filesystem::is_empty(out));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ConversionOutcomeRows, ::testing::Range<size_t>(0, kOutcomeShards));

// Files whose container gives only an estimate of their length, or a wrong
// one, or none, as users have them: each converts whole, as long as Debian's
// ffmpeg decodes it; a trim of it still cuts exactly; the progress ends at
// 100%. A stream with no container (sound, or the picture of a camera or a
// stream tool: 25 fps guessed for AV1) is listed as long as it decodes and
// reports its progress on the way; so is a recording written where it could
// not seek back (Matroska, a browser's WebM), which states no length.
TEST_F(ConversionOutcome, AFileWhoseLengthIsAnEstimateConvertsWholeAndATrimOfItCutsExactly)
{
    // Loud, then quiet (or the other way round): the first frames' rate makes the estimate.
    const auto loudThenQuiet = [](double loud, double quiet, bool quietFirst) {
        const std::string a = "anoisesrc=a=0.5:r=44100:d=" + std::to_string(loud) + ",aformat=channel_layouts=stereo";
        const std::string b = "anullsrc=r=44100:cl=stereo:d=" + std::to_string(quiet);
        return quietFirst ? b + "[a];" + a + "[b];[a][b]concat=v=0:a=1" : a + "[a];" + b + "[b];[a][b]concat=v=0:a=1";
    };
    const std::string noXing = m_dir.File("Café old rip.mp3"), adts = m_dir.File("Café radio.aac"),
                      quietAdts = m_dir.File("東京 podcast.aac"), alac = m_dir.File("Café ALAC.mkv"),
                      blip = m_dir.File("Café recording.aiff");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-filter_complex", loudThenQuiet(3, 12, false), "-c:a", "libmp3lame", "-q:a", "2",
                                    "-write_xing", "0", noXing}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-filter_complex", loudThenQuiet(2, 6, false), "-c:a", "aac", adts}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-filter_complex", loudThenQuiet(1, 5, true), "-c:a", "aac", quietAdts}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=5.6", "-ac", "2", "-c:a", "alac", alac}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1:sample_rate=48000", blip}));
    // Headers that a recorder stopped before it rewrote them: a Matroska
    // Duration (a float of 8 bytes, ms) of 4.8 s of the 5.6, an AIFF COMM
    // frame count of 48 (1 ms) of the 48000.
    const auto patch = [](const std::string& path, const std::string& after, const std::string& value) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const size_t at = bytes.find(after);
        file.clear();
        file.seekp(static_cast<std::streamoff>(at + after.size()));
        return at != std::string::npos && file.write(value.data(), static_cast<std::streamsize>(value.size()));
    };
    ASSERT_TRUE(patch(alac, "\x44\x89\x88", std::string("\x40\xb2\xc0\0\0\0\0\0", 8)));
    ASSERT_TRUE(patch(blip, std::string("COMM\0\0\0\x12\0\x01", 10), std::string("\0\0\0\x30", 4)));
    std::vector<std::string> files = {noXing, adts, quietAdts, alac, blip};
    for (std::vector<std::string> args : {std::vector<std::string>{"libx264", "-preset", "ultrafast", "-f", "h264"},
                                          {"libx265", "-preset", "ultrafast", "-f", "hevc"},
                                          {"mpeg4", "-f", "m4v"},
                                          {"libsvtav1", "-preset", "12", "-f", "obu"}}) {
        files.push_back(m_dir.File("Café camera." + args.back()));
        args.insert(args.begin(), {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=10", "-c:v"});
        args.push_back(files.back());
        ASSERT_TRUE(vxmtest::RunFfmpeg(args));
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"libx264", "-preset", "ultrafast", "-f", "matroska"},
                                          {"libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-f", "webm"}}) {
        files.push_back(m_dir.File("Café live recording." + args.back()));
        args.insert(args.begin(), {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=10", "-f", "lavfi", "-i", "sine=d=10",
                                   "-c:a", "libopus", "-seekable", "0", "-c:v"});
        args.push_back(files.back());
        ASSERT_TRUE(vxmtest::RunFfmpeg(args));
    }
    for (const std::string& file : files) {
        const bool camera = file.find("Café camera.") != std::string::npos || file.find("live recording") != std::string::npos,
                   counted = file != alac && file != blip;
        const std::string decoded = m_dir.File(camera ? "decoded.avi" : "decoded.wav");
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", file, decoded}));
        const int decodedMs = ProbeDurationMs(decoded);
        // MP3, and WAV, whose length is exact to a frame (1152 samples); AVI.
        for (const int profileId : camera ? std::vector<int>{5} : std::vector<int>{22, 29}) {
            for (const bool trimmed : {false, true}) {
                if (trimmed && file == blip) continue;  // nothing to cut of the 1 ms shown
                SCOPED_TRACE(file + " with profile " + std::to_string(profileId) + (trimmed ? ", trimmed" : ""));
                CVXMMediaImpl media;
                media.SetSourcePath(Utf8ToWide(file));
                ASSERT_EQ(media.Probe(), 0);
                if (counted) {
                    EXPECT_NEAR(media.GetClipLength(), decodedMs, decodedMs / 10);
                }
                media.SetEndTime(media.GetClipLength());  // as the program adds a file
                if (trimmed) {  // within the length shown
                    media.SetStartTime(500);
                    media.SetEndTime(1500);
                }
                media.SetOutputFolder(W(m_dir.File("out")));
                std::vector<long long> progress;
                const bool midway = camera && !trimmed;
                ASSERT_EQ(Convert(media, profileId, &progress, midway), 0) << WideToUtf8(media.m_strLastError);
                EXPECT_NEAR(ProbeDurationMs(WideToUtf8(media.GetOutputPath())), trimmed ? 1000 : decodedMs,
                            profileId == 29 ? 26 : 150);
                ASSERT_FALSE(progress.empty());
                EXPECT_TRUE(!midway || (progress.front() >= 50 && progress.front() <= 950)) << progress.front();
                EXPECT_EQ(progress.back(), 1000);
            }
        }
    }
}

}  // namespace
