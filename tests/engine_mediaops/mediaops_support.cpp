/*
 * Supplies the media operation tests with three kinds of helper: a window that records every
 * message the engine posts to it, a seam that swaps the global runner hooks for recorders, and
 * wrappers that run ffmpeg, ffprobe or a Python mutagen script to make and inspect files. The four
 * recorders all append to one mutex-guarded list of command lines. All but the play recorder
 * answer with one shared exit code, so only one CRecordingSeam is meant to be alive at a time. Its
 * constructor clears the list and sets the code, and its destructor puts the saved hooks back. The
 * ffprobe wrappers parse csv or bare output and return -1 or "?" when the program fails.
 */
#include "mediaops_support.h"

#include "support/test_media.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

namespace mediaopstest {

namespace {

// Guards g_lines and g_exitCode so that recording and Lines() can run on different threads.
std::mutex g_lock;
// Every command line given to a hooked runner, in call order; each CRecordingSeam constructor
// clears it.
std::vector<std::wstring> g_lines;
// The result that the transcode, probe and thumbnail recorders return as the runner's exit code;
// each seam sets it.
int g_exitCode = 0;

// Copies the wide C string behind line into g_lines, so the caller's buffer need not outlive the
// call; line must be non-null and terminated.
void Record(void* line)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_lines.emplace_back(static_cast<const wchar_t*>(line));
}

int RecordTranscode(void* line, CCmdFFplay*)
{
    Record(line);
    return g_exitCode;
}

// Play runs report 0 whatever exit code the seam was given.
int RecordPlay(void* line, CCmdFFplay*)
{
    Record(line);
    return 0;
}

int RecordProbe(void* line, CVXMMediaBase*)
{
    Record(line);
    return g_exitCode;
}

// The const_cast only fits Record's void* parameter; Record reads the text and never writes it.
int RecordThumbnail(const std::wstring& line, const VXM_THUMBNAIL_REQUEST&)
{
    Record(const_cast<wchar_t*>(line.c_str()));
    return g_exitCode;
}

// Quit requests are dropped, since the play hook only records.
void IgnoreQuit(CCmdFFplay*) {}

// mutagen, as taggers write each kind: argv are the kind, the file, the cover.
constexpr const char* kTagger = R"(import sys, base64, struct
kind, path, cover = sys.argv[1:4]
data = open(cover, 'rb').read()
text = {'title': 'Caf\u00e9 du matin', 'artist': 'Les Artistes', 'album': '\u6771\u4eac\u306e\u591c'}
def picture():
    from mutagen.flac import Picture
    p = Picture()
    p.type, p.mime, p.desc, p.width, p.height, p.depth, p.data = 3, 'image/jpeg', 'Cover', 300, 300, 24, data
    return p
if kind in ('flac', 'ogg', 'opus'):
    import mutagen.flac, mutagen.oggvorbis, mutagen.oggopus
    f = {'flac': mutagen.flac.FLAC, 'ogg': mutagen.oggvorbis.OggVorbis, 'opus': mutagen.oggopus.OggOpus}[kind](path)
    for k, v in text.items(): f[k.upper()] = v
    f['TRACKNUMBER'] = '3'
    if kind == 'flac': f.add_picture(picture())
    else: f['METADATA_BLOCK_PICTURE'] = base64.b64encode(picture().write()).decode('ascii')
    f.save()
elif kind == 'm4a':
    from mutagen.mp4 import MP4, MP4Cover
    f = MP4(path)
    f['\u00a9nam'], f['\u00a9ART'], f['\u00a9alb'] = text['title'], text['artist'], text['album']
    f['trkn'] = [(3, 12)]
    f['covr'] = [MP4Cover(data, MP4Cover.FORMAT_JPEG)]
    f.save()
elif kind in ('wv', 'ape', 'tta', 'mpc', 'ac3', 'dts'):
    from mutagen.apev2 import APEv2, APEValue, BINARY
    t = APEv2()
    for k, v in text.items(): t[k.capitalize()] = v
    t['Track'] = '3'
    t['Cover Art (Front)'] = APEValue(b'cover.jpg\0' + data, BINARY)
    t.save(path)
elif kind in ('wav', 'aiff', 'mp3', 'aac'):
    import mutagen.wave, mutagen.aiff
    from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, APIC
    frames = (TIT2(encoding=3, text=text['title']), TPE1(encoding=3, text=text['artist']),
              TALB(encoding=3, text=text['album']), TRCK(encoding=3, text='3'),
              APIC(encoding=3, mime='image/jpeg', type=3, desc='Cover', data=data))
    if kind in ('mp3', 'aac'):  # an ID3v2 tag in front
        t = ID3()
        for frame in frames: t.add(frame)
        t.save(path, v2_version=3)
    else:  # an id3 chunk
        f = (mutagen.wave.WAVE if kind == 'wav' else mutagen.aiff.AIFF)(path)
        f.add_tags()
        for frame in frames: f.tags.add(frame)
        f.save()
elif kind == 'wma':
    from mutagen.asf import ASF, ASFByteArrayAttribute
    f = ASF(path)
    f['Title'], f['Author'], f['WM/AlbumTitle'], f['WM/TrackNumber'] = text['title'], text['artist'], text['album'], '3'
    mime = 'image/jpeg'.encode('utf-16-le') + b'\0\0'
    f['WM/Picture'] = [ASFByteArrayAttribute(struct.pack('<BI', 3, len(data)) + mime + b'\0\0' + data)]
    f.save()
else:
    sys.exit(2)
)";

}  // namespace

CRecordingWindow::CRecordingWindow()
    : m_window([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          // text stays empty except for a WM_VXM_JOIN_FINISHED that carries a string.
          CPosted posted{message, static_cast<long long>(wParam), lParam, {}};
          // For WM_VXM_JOIN_FINISHED, a non-zero lParam is a new[]-allocated wide string that the
          // receiver owns: it is copied into posted.text and freed here, so each such message must
          // be dispatched exactly once.
          if (message == WM_VXM_JOIN_FINISHED && lParam) {
              auto* text = reinterpret_cast<wchar_t*>(lParam);
              posted.text = text;
              delete[] text;
          }
          m_messages.push_back(posted);
          return 0;
      })
{
}

bool CRecordingWindow::WaitFor(UINT message)
{
    // Blocks with no timeout. It dispatches pending messages, sleeps 5 ms and dispatches again
    // until at least one message of the kind is recorded. Messages recorded earlier count too, so
    // a second WaitFor for the same kind returns at once.
    for (PumpThreadMessages(); CountOf(message) == 0; PumpThreadMessages())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

void CRecordingWindow::Pump()
{
    PumpThreadMessages();
}

int CRecordingWindow::CountOf(UINT message) const
{
    // Linear count over every recorded message; each comparison adds 0 or 1.
    int count = 0;
    for (const CPosted& posted : m_messages)
        count += posted.message == message;
    return count;
}

const CPosted& CRecordingWindow::First(UINT message) const
{
    // Precondition: at least one message of the kind is recorded, because the find_if result is
    // dereferenced as it is.
    return *std::find_if(m_messages.begin(), m_messages.end(),
                         [message](const CPosted& posted) { return posted.message == message; });
}

// m_saved copies the current hooks before any is replaced, so sequential seams restore in reverse
// order of creation.
CRecordingSeam::CRecordingSeam(int exitCode) : m_saved(g_RunnerHooks)
{
    {
        // Reset under the lock so that lines left by an earlier seam are dropped before recording
        // starts.
        std::lock_guard<std::mutex> lock(g_lock);
        g_lines.clear();
        g_exitCode = exitCode;
    }
    // From here the runner entries lead to the recorders above.
    g_RunnerHooks.pfnTranscode = &RecordTranscode;
    g_RunnerHooks.pfnPlay = &RecordPlay;
    g_RunnerHooks.pfnProbe = &RecordProbe;
    g_RunnerHooks.pfnRequestPlayerQuit = &IgnoreQuit;
    g_RunnerHooks.pfnThumbnail = &RecordThumbnail;
}

CRecordingSeam::~CRecordingSeam()
{
    // Assigning the whole struct restores every hook at once.
    g_RunnerHooks = m_saved;
}

std::vector<std::wstring> CRecordingSeam::Lines() const
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy taken under the lock, so the caller can keep it while recording goes on.
    return g_lines;
}

std::wstring W(const std::string& text)
{
    // Widens byte by byte with no UTF-8 decoding: each char becomes one wchar_t, so only ASCII
    // text keeps its meaning.
    return std::wstring(text.begin(), text.end());
}

std::string N(const std::wstring& text)
{
    // Narrows by cutting each wchar_t to one char, which undoes W for text that W produced.
    return std::string(text.begin(), text.end());
}

int ProbeDurationMs(const std::string& path)
{
    std::string out;
    // With nw=1:nk=1, ffprobe prints only the seconds value, such as 2.043500.
    if (vxmtest::RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                             "default=nw=1:nk=1", path},
                            &out) != 0)
        return -1;
    // Seconds become rounded ms: 2.0435 s gives 2043.5, which lround turns into 2044. Output that
    // atof cannot read gives 0.
    return static_cast<int>(std::lround(std::atof(out.c_str()) * 1000.0));
}

std::vector<std::int16_t> MonoSamples(std::vector<std::string> args, const std::string& raw)
{
    // Appends the output options: one channel, 8000 Hz, raw signed 16-bit little-endian, written
    // to raw.
    args.insert(args.end(), {"-ac", "1", "-ar", "8000", "-f", "s16le", raw});
    // A failed ffmpeg run leaves bytes empty, so the result is an empty vector.
    const std::string bytes = vxmtest::RunFfmpeg(args) ? vxmtest::ReadBytes(raw) : std::string();
    // raw is removed whether or not decoding succeeded.
    std::filesystem::remove(raw);
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
    // Two bytes make one sample and an odd trailing byte is dropped: one second at 8000 Hz is
    // 16000 bytes, or 8000 samples.
    return std::vector<std::int16_t>(samples, samples + bytes.size() / 2);
}

int CountStreams(const std::string& path, const std::string& kind)
{
    std::string out;
    // csv=p=0 prints one stream index per line for the streams that -select_streams kept.
    if (vxmtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", kind, "-show_entries", "stream=index", "-of",
                             "csv=p=0", path},
                            &out) != 0)
        return -1;
    // A program lists its streams once more (MPEG-TS): each index counts once.
    std::set<std::string> indexes;
    std::istringstream lines(out);
    // Blank lines are skipped, and a listing of 0, 1, 0, 1 gives 2 because the set keeps each
    // index once.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            indexes.insert(line);
    return static_cast<int>(indexes.size());
}

bool TagLikeTaggers(const std::string& path, const std::string& cover)
{
    // The extension without its dot: song.flac gives flac, the kind the script switches on.
    const std::string ext = std::filesystem::path(path).extension().string().substr(1);
    // Every kind but Matroska goes to the mutagen script, which exits 2 for a kind it does not
    // handle, so that kind returns false.
    if (ext != "mka")
        return vxmtest::RunProgram({"/usr/bin/python3", "-c", kTagger, ext, path, cover}) == 0;
    // Matroska: tags and the cover as an attachment, as mkvpropedit adds them.
    const std::string tagged = path + ".tagged.mka";
    // Writes a tagged copy with all streams copied and the cover attached, with the text tags
    // given as UTF-8 bytes; the copy then replaces the file.
    if (!vxmtest::RunFfmpeg({"-i", path, "-map", "0", "-c", "copy", "-attach", cover, "-metadata:s:t",
                             "mimetype=image/jpeg", "-metadata:s:t", "filename=cover.jpg", "-metadata",
                             "title=Caf\xc3\xa9 du matin", "-metadata", "artist=Les Artistes", "-metadata",
                             "album=\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe5\xa4\x9c", tagged}))
        return false;
    std::error_code error;
    // The error_code overload turns a failed rename into a false result instead of an exception.
    std::filesystem::rename(tagged, path, error);
    return !error;
}

bool MakeCover(const std::string& path)
{
    // Renders one 300x300 test-pattern frame; ffmpeg picks the image format from the extension of
    // path.
    return vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=300x300", "-frames:v", "1", path});
}

std::string StreamShape(const std::string& path)
{
    std::string out;
    // -count_packets makes ffprobe read the whole file, so nb_read_packets is the real packet
    // count.
    if (vxmtest::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                             "stream=codec_type,nb_read_packets:stream_disposition=attached_pic", "-of", "csv=p=0",
                             path},
                            &out) != 0)
        return "?";
    std::string shape;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // codec_type,nb_read_packets,attached_pic
        std::istringstream fields(line);
        std::string type, packets, picture;
        // A line with fewer than two fields adds no letter.
        if (!std::getline(fields, type, ',') || !std::getline(fields, packets, ',')) continue;
        // The disposition field may be absent; picture then stays empty and the stream counts as
        // not attached.
        std::getline(fields, picture, ',');
        const long count = std::atol(packets.c_str());
        // Order matters because an attached cover is also a video stream with one packet, so it is
        // tested before 'i'. For example, video,1,1 gives p, video,1,0 gives i, audio,0,0 gives 0
        // and subtitle,40,0 gives s.
        if (picture == "1")
            shape += 'p';
        else if (type == "attachment")
            shape += 't';
        else if (count == 0 && (type == "audio" || type == "video"))
            shape += '0';
        else if (type == "video" && count == 1)
            shape += 'i';
        else
            shape += type.empty() ? '?' : type[0];
    }
    // One letter per complete line, in ffprobe's order; "vap" means a video, a sound and a cover.
    return shape;
}

}  // namespace mediaopstest
