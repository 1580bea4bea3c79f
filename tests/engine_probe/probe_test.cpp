// The probe fills a media object with what libavformat reports for the
// source: duration, stream records, selected streams and chapters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <thread>

#include "CmdFFplay.h"
#include "VXMMediaImpl.h"
#include "VXMUtils.h"
#include "probe_media.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using vxmtest::GetTestMedia;

// Converts through AnsiToWide; this W is local to the probe tests and separate from the mediaops
// helper of the same name.
std::wstring W(const std::string& s) { return AnsiToWide(s); }

std::wstring ProbeLine(const std::string& path, const std::string& extra = {})
{
    // Builds the command line the probe parses, with the ffmpeg path and the source in double
    // quotes. With extra "-ast 7" it reads "/usr/bin/ffmpeg" -i "a.mp4" -ast 7.
    std::wstring line = L"\"/usr/bin/ffmpeg\" -i \"" + W(path) + L"\"";
    if (!extra.empty()) line += L" " + W(extra);
    return line;
}

// Runs the probe the way the runner's worker does: on its own thread, with
// the media's probe runner as run context.
int ProbeOnWorker(CVXMMediaImpl& media, const std::string& path, const std::string& extra = {})
{
    // The probe needs the source path and a mode 0 probe runner that points back at the media.
    // Without a runner, probe_media returns -1, as MediaWithoutProbeRunnerIsRefused checks.
    media.SetSourcePath(W(path));
    media.m_pProbeRunner = new CCmdFFplay();
    media.m_pProbeRunner->m_nMode = 0;
    media.m_pProbeRunner->m_pMedia = &media;
    std::wstring line = ProbeLine(path, extra);
    int result = 0;
    // The lambda captures line and result by reference, and the join before returning keeps both
    // alive for the worker.
    std::thread worker([&] { result = probe_media(const_cast<wchar_t*>(line.c_str()), &media); });
    worker.join();
    // The runner is freed and the pointer cleared, so the media holds no dangling runner
    // afterwards.
    delete media.m_pProbeRunner;
    media.m_pProbeRunner = nullptr;
    return result;
}

// What the libraries say about a file, read directly.
struct CReference {
    // Stays null when the file cannot be opened; stream info is read only after a successful open.
    AVFormatContext* ic = nullptr;
    explicit CReference(const std::string& path)
    {
        if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) == 0) avformat_find_stream_info(ic, nullptr);
    }
    ~CReference() { avformat_close_input(&ic); }
    // Counts the streams of one type; ic must be open.
    int Count(AVMediaType type) const
    {
        int n = 0;
        for (unsigned i = 0; i < ic->nb_streams; i++) n += ic->streams[i]->codecpar->codec_type == type;
        return n;
    }
};

void ExpectMatchesLibraries(const std::string& path)
{
    // Labels every failure below with the file it came from.
    SCOPED_TRACE(path);
    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, path), 0);
    CReference ref(path);
    ASSERT_NE(ref.ic, nullptr);

    // The library gives microseconds (AV_TIME_BASE) and the media keeps ms, so 5005000 becomes
    // 5005; an unknown duration is expected as 0.
    const int64_t duration = ref.ic->duration == AV_NOPTS_VALUE ? 0 : ref.ic->duration / 1000;
    EXPECT_EQ(media.m_nDuration, static_cast<int>(duration));
    // A fresh probe selects the whole clip: end at the duration, start at 0.
    EXPECT_EQ(media.m_nEndTime, media.m_nDuration);
    EXPECT_EQ(media.m_nStartTime, 0);

    const int bestVideo = av_find_best_stream(ref.ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Audio is chosen relative to the best video stream, so the probe must pick the audio that
    // libavformat pairs with that video.
    const int bestAudio = av_find_best_stream(ref.ic, AVMEDIA_TYPE_AUDIO, -1, bestVideo, nullptr, 0);
    // Negative library results mean no stream was found and map to the engine's -1.
    EXPECT_EQ(media.m_nVideoStreamIndex, bestVideo < 0 ? -1 : bestVideo);
    EXPECT_EQ(media.m_nAudioTrackId, bestAudio < 0 ? -1 : bestAudio);

    // ASSERT rather than EXPECT: the walk below advances each list once per matching stream and
    // would run past a shorter list.
    ASSERT_EQ(static_cast<int>(media.m_lstVideo.size()), ref.Count(AVMEDIA_TYPE_VIDEO));
    ASSERT_EQ(static_cast<int>(media.m_lstAudio.size()), ref.Count(AVMEDIA_TYPE_AUDIO));
    ASSERT_EQ(static_cast<int>(media.m_lstSubtitle.size()), ref.Count(AVMEDIA_TYPE_SUBTITLE));
    EXPECT_EQ(media.m_bHasVideo, ref.Count(AVMEDIA_TYPE_VIDEO) > 0 ? 1 : 0);
    EXPECT_EQ(media.m_bHasAudio, ref.Count(AVMEDIA_TYPE_AUDIO) > 0 ? 1 : 0);

    // Each list is taken to be in container order, so the nth video stream of the file pairs with
    // the nth entry of m_lstVideo.
    auto video = media.m_lstVideo.begin();
    auto audio = media.m_lstAudio.begin();
    auto subtitle = media.m_lstSubtitle.begin();
    for (unsigned i = 0; i < ref.ic->nb_streams; i++) {
        const AVStream* st = ref.ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            const VXM_VIDEO_STREAM& v = **video++;
            EXPECT_EQ(v.m_nWidth, par->width);
            EXPECT_EQ(v.m_nHeight, par->height);
            EXPECT_EQ(v.m_nStreamIndex, static_cast<int>(i));
            EXPECT_EQ(v.m_strCodecName, W(avcodec_get_name(par->codec_id)));
            EXPECT_DOUBLE_EQ(v.m_dFrameRate, av_q2d(st->avg_frame_rate));
            // The stream's bit rate, or the container's when the stream states none, in whole
            // kbit/s: 1234567 gives 1234.
            const int64_t rate = par->bit_rate ? par->bit_rate : ref.ic->bit_rate;
            EXPECT_DOUBLE_EQ(v.m_dBitrate, static_cast<double>(rate / 1000));
            // Only the selected video sets the crop size, to its full picture.
            if (static_cast<int>(i) == bestVideo) {
                EXPECT_EQ(media.m_nCropWidth, par->width);
                EXPECT_EQ(media.m_nCropHeight, par->height);
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            const VXM_AUDIO_TRACK& a = **audio++;
            EXPECT_EQ(a.m_nId, static_cast<int>(i));
            EXPECT_EQ(a.m_nSampleRate, par->sample_rate);
            EXPECT_EQ(a.m_nChannels, par->ch_layout.nb_channels);
            EXPECT_EQ(a.m_nBitrate, static_cast<int>(par->bit_rate));
            std::wstring codec = W(avcodec_get_name(par->codec_id));
            // Audio codec names are expected in upper case, so aac is expected as AAC.
            for (wchar_t& c : codec) c = static_cast<wchar_t>(towupper(c));
            EXPECT_EQ(a.m_strCodecName, codec);
        } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            const VXM_SUBTITLE& s = **subtitle++;
            EXPECT_EQ(s.m_nId, static_cast<int>(i));
            // m_nId2 holds the numeric AVCodecID of the subtitle codec.
            EXPECT_EQ(s.m_nId2, static_cast<int>(par->codec_id));
        }
    }
}

TEST(ProbeMatchesLibraries, EveryTestClip)
{
    const auto& m = GetTestMedia();
    // Covers container clips, MP3, WAV and a clip with a subtitle stream.
    for (const std::string& path : {m.mp4, m.mkv, m.mp3, m.wav, m.subtitled}) ExpectMatchesLibraries(path);
}

TEST(ProbeMatchesLibraries, SubtitledClipSelectsItsSubtitleAndNamesIt)
{
    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, GetTestMedia().subtitled), 0);
    ASSERT_EQ(media.m_lstSubtitle.size(), 1u);
    // The one subtitle stream is selected and given the display name Subtitle 1.
    EXPECT_EQ(media.m_nSubtitleId, media.m_lstSubtitle.front()->m_nId);
    EXPECT_EQ(media.m_lstSubtitle.front()->m_strDisplayName, L"Subtitle 1");
}

TEST(ProbeMatchesLibraries, LanguageTagReachesTheAudioTrack)
{
    vxmtest::CTempDir dir;
    const std::string path = dir.File("lang.mka");
    // Copies the MP3 stream into Matroska and tags its first audio stream language=fre.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", GetTestMedia().mp3, "-c", "copy", "-metadata:s:a:0", "language=fre", path}));
    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, path), 0);
    ASSERT_EQ(media.m_lstAudio.size(), 1u);
    EXPECT_EQ(media.m_lstAudio.front()->m_strLanguage, L"fre");
}

TEST(ProbeFailures, CorruptFileFailsWithoutStreams)
{
    CVXMMediaImpl media;
    // A corrupt file gives a negative result and leaves duration and lists at their empty
    // defaults.
    const int result = ProbeOnWorker(media, GetTestMedia().corrupt);
    EXPECT_LT(result, 0);
    EXPECT_EQ(media.m_nDuration, 0);
    EXPECT_TRUE(media.m_lstVideo.empty());
}

// A copy of `path` whose first `marker` (and what follows it) is overwritten
// from `at` bytes into it.
std::string Damaged(const std::string& path, const std::string& copy, const std::string& marker, size_t at,
                    const std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t found = data.find(marker);
    // A marker that is not found gives an empty path, which the caller asserts against.
    if (found == std::string::npos) return {};
    // Overwrites bytes.size() bytes in place, so the file keeps its length: marker fLaC found at
    // 0, with at 8 and four zero bytes, clears bytes 8 to 11.
    data.replace(found + at, bytes.size(), bytes);
    std::ofstream(copy, std::ios::binary) << data;
    return copy;
}

TEST(ProbeFailures, FailuresGiveTheDocumentedCodes)
{
    vxmtest::CTempDir dir;
    CVXMMediaImpl media;
    // A path with no file gives VXM_PROBE_NOT_FOUND.
    EXPECT_EQ(ProbeOnWorker(media, dir.File("absent.mp4")), VXM_PROBE_NOT_FOUND);
    const std::string locked = dir.File("locked.mp4");
    std::filesystem::copy_file(GetTestMedia().mp4, locked);
    // Removing every permission makes the open fail for access rather than for absence.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (geteuid() != 0) {  // root reads it all the same
        CVXMMediaImpl lockedMedia;
        EXPECT_EQ(ProbeOnWorker(lockedMedia, locked), VXM_PROBE_NO_ACCESS);
    }
    const std::string text = dir.File("notes.mp4");
    std::ofstream(text) << "these are not the frames you are looking for\n";
    // Sources without a stream a conversion can take: subtitles alone, an
    // MP4 whose one track has no sample (a recording stopped at once), a
    // Musepack header whose sample rate is out of its table (-1 Hz).
    const std::string noTrack = dir.File("Café stopped.m4a");
    // -t 0 writes an M4A whose one track has no sample.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine", "-t", "0", noTrack}));
    const std::string musepack = dir.File("damaged.mpc");
    // The length 21 is passed so the embedded zero byte stays in the string instead of ending it.
    std::ofstream(musepack, std::ios::binary) << std::string("MPCKSH\x0e\x30\xf6\x67\xf1\x08\x8a\xe2\x10\x00\x9b\x1bSE\x03", 21);
    // Plain text, a subtitle file alone, the empty M4A and the Musepack header must all give
    // VXM_PROBE_NOT_MEDIA rather than the generic failure.
    for (const std::string& path : {text, GetTestMedia().srt, noTrack, musepack}) {
        CVXMMediaImpl notMedia;
        EXPECT_EQ(ProbeOnWorker(notMedia, path), VXM_PROBE_NOT_MEDIA) << path;
    }
    // Files ffprobe refuses, their sound's or picture's decoder not opening
    // on the codec header: a WebM whose Vorbis header is damaged, an M4B
    // whose AAC configuration names no object type, a FLAC whose STREAMINFO
    // gives no block size (its parser still gives the channel layout), a
    // Theora clip whose picture size is damaged (a pixel format is set).
    const std::string webm = dir.File("Café.webm"), book = dir.File("東京.m4b"), flac = dir.File("Ünïcode.flac"),
                      theora = dir.File("Café.mkv");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "libvorbis", webm}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "aac", book}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "flac", flac}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:d=1", "-c:v", "libtheora", theora}));
    // The undamaged files must probe, so any failure below comes from the overwritten bytes alone.
    for (const std::string& path : {webm, book, flac, theora}) {
        CVXMMediaImpl whole;
        EXPECT_GE(ProbeOnWorker(whole, path), 0) << path;
    }
    // Each entry overwrites bytes of the named header at a fixed offset in a copy, leaving the
    // probed original as it was.
    const std::string damaged[] = {Damaged(webm, dir.File("Café damaged.webm"), "\x01vorbis", 0, "\x05"),
                                   Damaged(book, dir.File("東京 damaged.m4b"), "esds", 39, std::string(1, '\0')),
                                   Damaged(flac, dir.File("Ünïcode damaged.flac"), "fLaC", 8, std::string(4, '\0')),
                                   Damaged(theora, dir.File("Café damaged.mkv"), "\x80theora", 10, "\xff\xff\xff")};
    for (const std::string& path : damaged) {
        ASSERT_FALSE(path.empty());
        // ffprobe must refuse each damaged file too, so the probe is held to the library's own
        // verdict.
        EXPECT_NE(vxmtest::RunProgram({"ffprobe", "-v", "quiet", path}), 0) << path;
        CVXMMediaImpl refused;
        // Files that open but whose decoder will not start give VXM_PROBE_FAILED, not
        // VXM_PROBE_NOT_MEDIA.
        EXPECT_EQ(ProbeOnWorker(refused, path), VXM_PROBE_FAILED) << path;
    }
}

TEST(ProbeMatchesLibraries, MpegAudioIsNamedByItsCodec)
{
    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, GetTestMedia().mp3), 0);
    ASSERT_EQ(media.m_lstAudio.size(), 1u);
    // MPEG audio is named by its codec in upper case, MP3.
    EXPECT_EQ(media.m_lstAudio.front()->m_strCodecName, L"MP3");
}

TEST(ProbeFailures, TextThatIsNoMediaFails)
{
    vxmtest::CTempDir dir;
    const std::string path = dir.File("notes.mp4");
    std::ofstream(path) << "these are not the frames you are looking for\n";
    CVXMMediaImpl media;
    // Checked here only for a negative result and no audio track, unlike the exact code in
    // FailuresGiveTheDocumentedCodes.
    EXPECT_LT(ProbeOnWorker(media, path), 0);
    EXPECT_TRUE(media.m_lstAudio.empty());
}

TEST(ProbeFailures, MediaWithoutProbeRunnerIsRefused)
{
    CVXMMediaImpl media;
    std::wstring line = ProbeLine(GetTestMedia().mp4);
    // Called directly, with no probe runner set on the media, the probe returns -1 before filling
    // any list.
    EXPECT_EQ(probe_media(const_cast<wchar_t*>(line.c_str()), &media), -1);
    EXPECT_TRUE(media.m_lstVideo.empty());
}

TEST(ProbeFailures, BadOptionValueFailsTheProbe)
{
    CVXMMediaImpl media;
    // -ast takes a number, so a word makes the probe fail.
    EXPECT_LT(ProbeOnWorker(media, GetTestMedia().mp4, "-ast notanumber"), 0);
}

// A stream with no container states no length; its pictures are counted.
// A Matroska or WebM file written to a pipe (as live recorders and browsers
// write them) states none either: it lasts to its last block.
TEST(ProbeEdges, InputWithoutDurationIsCounted)
{
    vxmtest::CTempDir dir;
    const std::string mp4 = GetTestMedia().mp4;
    // The file and how it is made (written where it cannot seek back).
    const std::vector<std::string> browser = {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                                              "sine=d=2", "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used",
                                              "8", "-c:a", "libopus", "-f", "webm"};
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {"raw.h264", {"-i", mp4, "-an", "-c:v", "copy", "-f", "h264"}},
        {"Café recording.mkv", {"-i", mp4, "-map", "0", "-c", "copy", "-f", "matroska"}},
        {"東京 browser.webm", browser},
        {"東京 browser, clusters unsized.webm", browser}};
    // The structured binding is by value, so args is a copy and appending the output below leaves
    // rows unchanged.
    for (auto [name, args] : rows) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        // -seekable 0 keeps the muxer from seeking back, so nothing is written back into the file
        // after the data, the length included.
        args.insert(args.end(), {"-seekable", "0", path});
        ASSERT_TRUE(vxmtest::RunFfmpeg(args));
        if (name.find("unsized") != std::string::npos) {
            // A browser's recorder states no cluster's size either: each ends where the next begins.
            std::string bytes = vxmtest::ReadBytes(path);
            // Each marker is followed by an EBML size field whose first byte's leading zeros give
            // its length: 0x08 has 28 leading zeros as a 32-bit value, minus 24 gives 4, plus 1
            // gives a 5-byte field.
            for (size_t at = bytes.find("\x1f\x43\xb6\x75"); at != std::string::npos; at = bytes.find("\x1f\x43\xb6\x75", at + 4)) {
                const int length = 1 + __builtin_clz(static_cast<unsigned char>(bytes[at + 4])) - 24;
                // The field is rewritten with all value bits set, the EBML unknown size, keeping
                // its length: for 5 bytes the first becomes 0x0F and the other four 0xFF.
                bytes[at + 4] = static_cast<char>(0xFF >> (length - 1));
                std::fill_n(bytes.begin() + at + 5, length - 1, '\xff');
            }
            std::ofstream(path, std::ios::binary) << bytes;
        }
        CReference ref(path);
        // The library itself must see no duration, or the test would not reach the case where the
        // probe counts the length.
        ASSERT_EQ(ref.ic->duration, AV_NOPTS_VALUE);
        CVXMMediaImpl media;
        ASSERT_GE(ProbeOnWorker(media, path), 0);
        // The counted length of the 2 s sources must fall within 100 ms of 2000.
        EXPECT_NEAR(media.m_nDuration, 2000, 100);
        EXPECT_EQ(media.m_lstVideo.size(), 1u);
    }
}

TEST(ProbeEdges, AudioStreamNumberThatNamesNoStreamKeepsTheSelection)
{
    CVXMMediaImpl media;
    // Stream 7 does not exist in this clip, so no audio is selected, yet the track is still listed
    // and the media still has audio.
    ASSERT_GE(ProbeOnWorker(media, GetTestMedia().mp4, "-ast 7"), 0);
    EXPECT_EQ(media.m_nAudioTrackId, -1);
    EXPECT_EQ(media.m_lstAudio.size(), 1u);
    EXPECT_EQ(media.m_bHasAudio, 1);
}

TEST(ProbeEdges, ThousandFramesPerSecondIsSkipped)
{
    vxmtest::CTempDir dir;
    const std::string path = dir.File("fast.mkv");
    // A 0.2 s, 64x48 clip at 1000 frames per second.
    ASSERT_TRUE(vxmtest::MakeVideoClip(path, 0.2, 64, 48, {"-r", "1000"}));
    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, path), 0);
    ASSERT_EQ(media.m_lstVideo.size(), 1u);
    // The reported frame rate must be below the container's 1000.
    EXPECT_LT(media.m_lstVideo.front()->m_dFrameRate, 1000.0);
}

TEST(ProbeChapters, ChaptersAndTheFileKeepTheirTagsAndChaptersTheirMilliseconds)
{
    vxmtest::CTempDir dir;
    const std::string meta = dir.File("chapters.txt");
    // Two chapters in different time bases: 330/75 s is 4.4 s, so the second starts at 4400 ms,
    // and 900/75 s ends it at 12000 ms. The key ARTIST is upper case here.
    std::ofstream(meta) << ";FFMETADATA1\nARTIST=Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4400\ntitle=Track 1\n"
                           "[CHAPTER]\nTIMEBASE=1/75\nSTART=330\nEND=900\ntitle=Track 2\n";
    const std::string path = dir.File("chapters.mka");
    // The chapters and global tags come from the metadata file, and the sound comes from the WAV,
    // encoded as FLAC.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", GetTestMedia().wav, "-i", meta, "-map", "0:a", "-map_chapters", "1",
                                    "-map_metadata", "1", "-c:a", "flac", path}));
    CReference ref(path);
    ASSERT_EQ(ref.ic->nb_chapters, 2u);

    CVXMMediaImpl media;
    ASSERT_GE(ProbeOnWorker(media, path), 0);
    ASSERT_EQ(media.m_lstChapters.size(), 2u);
    const VXM_MEDIA_CHAPTER& first = *media.m_lstChapters.front();
    const VXM_MEDIA_CHAPTER& second = *media.m_lstChapters.back();
    EXPECT_EQ(first.m_llStartMs, 0);
    EXPECT_EQ(first.m_llEndMs, 4400);
    // m_llEnd and m_llStart hold whole seconds: 4400 ms gives 4.
    EXPECT_EQ(first.m_llEnd, 4);
    EXPECT_EQ(second.m_llStartMs, 4400);
    EXPECT_EQ(second.m_llStart, 4);
    EXPECT_EQ(second.m_llEndMs, 12000);
    EXPECT_EQ(first.m_nId, static_cast<int>(ref.ic->chapters[0]->id));
    EXPECT_EQ(first.m_mapMetadata.at(L"title"), L"Track 1");
    EXPECT_EQ(second.m_mapMetadata.at(L"title"), L"Track 2");
    // Keys in lower case, whatever case the container keeps them in.
    EXPECT_EQ(media.m_mapMetadata[L"artist"], L"Caf\u00e9 \u6771\u4eac");
}

TEST(ProbeRunner, ModeZeroRunnerReportsTheProbeResult)
{
    CVXMMediaImpl media;
    media.SetSourcePath(W(GetTestMedia().mp4));
    auto* runner = new CCmdFFplay();
    runner->m_nMode = 0;
    runner->m_pMedia = &media;
    media.m_pProbeRunner = runner;
    // Open returns 1 here; the test then waits for the worker with no timeout and reads the
    // probe's result as the exit code.
    ASSERT_EQ(runner->Open(ProbeLine(GetTestMedia().mp4), JOB_TYPE_FFMPEG), 1);
    ASSERT_TRUE(runner->WaitWorker(INFINITE));
    EXPECT_GE(runner->GetExitCode(), 0);
    EXPECT_EQ(media.m_lstVideo.size(), 1u);
    EXPECT_EQ(media.m_lstAudio.size(), 1u);
    // The pointer is cleared before delete so the media never refers to a freed runner.
    media.m_pProbeRunner = nullptr;
    delete runner;

    CVXMMediaImpl broken;
    broken.SetSourcePath(W(GetTestMedia().corrupt));
    runner = new CCmdFFplay();
    // This runner leaves m_nMode as constructed, and the corrupt source must still give a negative
    // exit code.
    runner->m_pMedia = &broken;
    broken.m_pProbeRunner = runner;
    ASSERT_EQ(runner->Open(ProbeLine(GetTestMedia().corrupt), JOB_TYPE_FFMPEG), 1);
    ASSERT_TRUE(runner->WaitWorker(INFINITE));
    EXPECT_LT(runner->GetExitCode(), 0);
    broken.m_pProbeRunner = nullptr;
    delete runner;
}

}  // namespace
