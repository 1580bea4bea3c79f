// Output names of a conversion, the container step's file names and the
// extraction of a subtitle that is cut and burnt in.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>

#include "EngineLog.h"
#include "FontAttachments.h"
#include "PartialOutput.h"
#include "ProfileJobBuild.h"
#include "VXMUtils.h"
#include "platform/codepage.h"
#include "platform/paths.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "JobBuild";

std::mutex& ReservedLock()
{
    // Function-local statics are made on first use. This lock guards every read and write of
    // ReservedNames.
    static std::mutex lock;
    return lock;
}

// Names handed out by any build of this process; a conversion that has not
// yet written its file still owns its name.
std::set<std::wstring>& ReservedNames()
{
    // A name stays here until ReleaseOutputName or ClearReservedOutputNames removes it.
    static std::set<std::wstring> names;
    return names;
}

bool PathExists(const std::wstring& path)
{
    // On an error other than a missing path, the standard gives file_type::none, so such a path
    // also counts as taken.
    std::error_code ec;
    // A dangling link counts as taken: writing through it would land elsewhere.
    return fs::symlink_status(PathFromWide(path), ec).type() != fs::file_type::not_found;
}

int RandomNumber()
{
    static std::mutex lock;
    // One generator is seeded once and shared, and its own lock serialises the draws. Results run
    // from 0 to 32767.
    static std::mt19937 rng{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    return std::uniform_int_distribution<int>(0, 32767)(rng);
}

// A file name of Linux file systems holds at most 255 bytes. An output name
// leaves room for its number ("_999"), its extension and the suffix of a
// temporary name while it is written.
constexpr std::size_t kNameMaxBytes = 255;
constexpr std::size_t kNumberBytes = 4;
constexpr std::size_t kTemporaryRoom = 24;

// `name` cut at a character boundary so that it and `extension` fit.
std::wstring FitName(const std::wstring& name, const std::wstring& extension)
{
    // For example, the extension "mp4" reserves 4 + 1 (the dot) + 3 + 24 = 32 bytes, so the name
    // is cut to 223 UTF-8 bytes. If the reserve ever reaches 255, the name is cut to 1 byte.
    const std::size_t reserved = kNumberBytes + 1 + WideToUtf8(extension).size() + kTemporaryRoom;
    return CutUtf8Bytes(name, kNameMaxBytes > reserved ? kNameMaxBytes - reserved : 1);
}

std::wstring TrimFolder(std::wstring folder)
{
    // "/data//" becomes "/data", while a lone "/" stays as it is.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

void SplitPath(const std::wstring& path, std::wstring& folder, std::wstring& name, std::wstring& ext)
{
    // For example, "/a/b/clip.final.mkv" gives folder "/a/b", name "clip.final" and ext ".mkv",
    // with its dot. With no slash the folder is empty, and ".hidden" gives an empty name with ext
    // ".hidden".
    const std::size_t slash = path.rfind(L'/');
    folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    if (dot != std::wstring::npos)
        name.erase(dot);
}

std::wstring RateText(double rate)
{
    return FixedText(rate, 3);
}

// Source and target frame-rate texts of the container steps.
void FrameRates(CVXMMediaBase* media, COutputProfile* profile, VXM_MUX_PATHS& out)
{
    // A rate of -1 marks an unknown rate. In that case the rate texts of `out` are left as they
    // were.
    double rate = -1;
    if (IVXMVideo* video = media->FindSelectedVideoStream())
        rate = video->GetFrameRate();
    else if (media->m_nMediaKind == 1) {
        IVXMDVDTitle* title = dynamic_cast<IVXMDVDTitle*>(dynamic_cast<IVXMMedia*>(media));
        if (title && title->GetVideoStream())
            rate = title->GetVideoStream()->GetFrameRate();
        if (title && title->GetDisplayFormat() != L"?")
            rate = title->GetVideoStandard() == L"NTSC" ? 23.976 : 29.97;
    }
    if (rate < 0)
        return;
    out.sourceRate = RateText(rate);
    out.targetRate = out.sourceRate;
    std::wstring target = profile->GetFramerate();
    // A result of 1 keeps the target equal to the source rate; any other result takes the text the
    // call leaves in `target`.
    if (ResolveAutoFramerate(rate, target) != 1)
        out.targetRate = target;
}

}  // namespace

void ReleaseOutputName(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(ReservedLock());
    // Frees the name for later builds; erasing a name that is not held does nothing.
    ReservedNames().erase(path);
}

bool IsOutputNameReserved(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(ReservedLock());
    return ReservedNames().count(path) != 0;
}

void ClearReservedOutputNames()
{
    std::lock_guard<std::mutex> guard(ReservedLock());
    ReservedNames().clear();
}

// The base is m_strOutputName, or else the source file's name without folder and extension. Under
// burn naming, any non-ASCII character replaces the whole base with "Burn_Temp". A kind 1 title
// gets its disc name and "_Title_" in front. Otherwise, when the AddVCodecName setting is on, the
// codec is appended, so "clip" with "x264" gives "clip_x264". A name that ends up empty becomes
// "output".
std::wstring GetBurnTempOutputName(CVXMMediaBase* media, const std::wstring* codec)
{
    std::wstring base = media->m_strOutputName;
    if (base.empty()) {
        std::wstring folder, ext;
        SplitPath(media->m_strSourcePath, folder, base, ext);
    }
    if (media->m_bBurnNaming) {
        for (wchar_t c : base) {
            if (static_cast<unsigned>(c) > 127) {
                base = L"Burn_Temp";
                break;
            }
        }
    }
    std::wstring result = base;
    if (media->m_nMediaKind == 1) {
        IVXMDVDTitle* title = dynamic_cast<IVXMDVDTitle*>(dynamic_cast<IVXMMedia*>(media));
        // For kind 1 the codec is never added. A failed cast still gives "_Title_" plus the base.
        result = (title ? title->GetDiscName() : std::wstring()) + L"_Title_" + base;
    } else if (codec && !codec->empty() && BuildSettings().AddVCodecName) {
        result = base + L"_" + *codec;
    }
    for (wchar_t& c : result) {
        // A single quote becomes a dash.
        if (c == L'\'')
            c = L'-';
        else if (IsControlChar(c))
            c = L'_';  // a line break or tab in a name is no name at all
    }
    // A name never leaves its folder.
    RemoveInvalidNameChars(result);
    return result.empty() ? std::wstring(L"output") : result;
}

// Tries the fitted name, then name_001 up to name_999. For example, "clip" with "mp4" in "/out/"
// gives "/out/clip.mp4", then "/out/clip_001.mp4". A name is taken if this process reserved it or
// anything is on disk there. `base` receives the chosen path without its extension. After 1000
// tries it returns empty and clears `base`.
std::wstring MakeUniqueOutputPath(const std::wstring& extension, std::wstring* base, const std::wstring& folder,
                                  const std::wstring& wholeName)
{
    const std::wstring name = FitName(wholeName, extension);
    if (name.size() < wholeName.size())
        LogMessageW(kLogCategory, L"the output name %s is cut to %s to fit the file system", wholeName.c_str(), name.c_str());
    const std::wstring dir = TrimFolder(folder);
    // The folder is made before its entries are checked.
    CreateFolderTree(dir);
    // The lock is held from the check to the insert, so two builds cannot be handed the same free
    // name.
    std::lock_guard<std::mutex> guard(ReservedLock());
    for (int i = 0; i < 1000; ++i) {
        const std::wstring taken = i == 0 ? name : FormatW(L"%s_%03d", name.c_str(), i);
        const std::wstring candidate = dir + L"/" + taken + L"." + extension;
        if (ReservedNames().count(candidate) || PathExists(candidate))
            continue;
        ReservedNames().insert(candidate);
        if (base)
            *base = dir + L"/" + taken;
        return candidate;
    }
    LogMessageW(kLogCategory, L"every name of %s/%s.%s is taken", dir.c_str(), name.c_str(), extension.c_str());
    if (base)
        base->clear();
    return {};
}

std::wstring MakeOutputPath(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder)
{
    // On failure the stored name is empty.
    media->m_strOutputFile =
        MakeUniqueOutputPath(profile->GetFileExt(), nullptr, folder, GetBurnTempOutputName(media, nullptr));
    return media->m_strOutputFile;
}

std::wstring MakeCodecNamedOutputPath(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder)
{
    const std::wstring codec = profile->GetVideoCodec();
    media->m_strOutputFile =
        MakeUniqueOutputPath(profile->GetFileExt(), nullptr, folder, GetBurnTempOutputName(media, &codec));
    return media->m_strOutputFile;
}

std::wstring MakePspOutputPath(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder)
{
    // The extension here is always "MP4", whatever the profile's extension is.
    media->m_strOutputFile = MakeUniqueOutputPath(L"MP4", nullptr, folder, GetBurnTempOutputName(media, nullptr));
    return media->m_strOutputFile;
}

std::wstring Make3gpOutputPath(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder,
                               std::wstring* aviSibling)
{
    const std::wstring codec = profile->GetVideoCodec();
    std::wstring base;
    media->m_strOutputFile =
        MakeUniqueOutputPath(profile->GetFileExt(), &base, folder, GetBurnTempOutputName(media, &codec));
    // The AVI sibling shares the chosen base, for example "/out/clip_x264.avi". It is empty when
    // no name was free.
    if (aviSibling)
        *aviSibling = base.empty() ? std::wstring() : base + L".avi";
    return media->m_strOutputFile;
}

// Tries `path` first and then NumberedFilePath(path, i) for i up to 999. It skips names that a
// queued step already writes and names that exist on disk. The free name is reserved and stored in
// the media; when all are taken, the media's output file is cleared and the result is empty.
std::wstring MakeSegmentOutputName(const std::wstring& path, const VXM_JOB_QUEUE& queue, CVXMMediaBase* media)
{
    auto queued = [&](const std::wstring& candidate) {
        for (const auto& step : queue) {
            // Null steps in the queue are skipped.
            if (step && step->strOutput == candidate)
                return true;
        }
        return false;
    };
    std::lock_guard<std::mutex> guard(ReservedLock());
    for (int i = 0; i < 1000; ++i) {
        const std::wstring candidate = i == 0 ? path : NumberedFilePath(path, i);
        if (queued(candidate) || PathExists(candidate))
            continue;
        // Another build's reserved name is taken; our own path is ours.
        if (i > 0 && ReservedNames().count(candidate))
            continue;
        ReservedNames().insert(candidate);
        media->m_strOutputFile = candidate;
        return candidate;
    }
    LogMessageW(kLogCategory, L"every name of %s is taken", path.c_str());
    media->m_strOutputFile.clear();
    return {};
}

// A media with a parent gets a random number appended to its name, for example "clip_x264_1234".
// The extension is m4v for the profile named customized_m4v, else mp4. The side files share the
// chosen base: .avi, .<audio codec>, .thm, and .264 for x264 or .m4v otherwise. It returns false
// when no name is free, leaving the other fields of `out` untouched.
bool BuildMp4MuxCommands(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder,
                         CVXMMediaBase* parent, VXM_MUX_PATHS& out)
{
    const std::wstring vcodec = profile->GetVideoCodec();
    std::wstring name = GetBurnTempOutputName(media, &vcodec);
    if (parent)
        name += FormatW(L"_%d", RandomNumber());
    std::wstring base;
    out.finalOutput =
        MakeUniqueOutputPath(profile->GetName() == L"customized_m4v" ? L"m4v" : L"mp4", &base, folder, name);
    if (out.finalOutput.empty())
        return false;
    out.aviPath = base + L".avi";
    out.audioStream = base + L"." + profile->GetAudioCodec();
    out.thumbnail = base + L".thm";
    out.videoStream = base + (vcodec == L"x264" ? L".264" : L".m4v");
    FrameRates(media, profile, out);
    media->m_strOutputFile = out.finalOutput;
    return true;
}

// A path inside the meta file's quotes: quotes and backslashes escaped.
static std::string MetaPath(const std::wstring& path)
{
    std::string out;
    // Escaping works byte by byte on the UTF-8 text. Bytes of multi-byte characters are never a
    // quote or backslash, so they pass unchanged; for example, a"b becomes a\"b.
    for (char c : WideToUtf8(path)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

// The meta file's name of an audio codec value; none for a codec the muxer
// does not take.
const char* TsMuxerAudioTag(const std::wstring& codec)
{
    // Both mp3 and mp2 map to A_MP3. For any other codec the result is null, and then no audio
    // stream file is made.
    return codec == L"aac"                     ? "A_AAC"
           : codec == L"ac3"                   ? "A_AC3"
           : (codec == L"mp3" || codec == L"mp2") ? "A_MP3"
           : codec == L"dts"                   ? "A_DTS"
                                               : nullptr;
}

// A new stream file for the job (a journaled name); the media deletes it when
// the conversion ends.
std::wstring JobStreamFile(CVXMMediaBase* media, const std::wstring& folder, const std::wstring& extension)
{
    // The returned path is added to the media's job temporary files, so it goes when the
    // conversion ends.
    std::wstring path = RecordPartialPath(folder + L"/vxm" + extension);
    media->m_vecJobTempFiles.push_back(path);
    return path;
}

}  // namespace

// Names the m2ts output and its side files, and stream files only for the tracks the muxer gets.
// For media without a parent it also writes the meta file: an options line, then a video line and
// an audio line for the stream files that were named.
bool BuildTsMuxerCommands(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder,
                          CVXMMediaBase* parent, VXM_MUX_PATHS& out)
{
    const std::wstring vcodec = profile->GetVideoCodec();
    std::wstring base;
    out.finalOutput = MakeUniqueOutputPath(L"m2ts", &base, folder, GetBurnTempOutputName(media, &vcodec));
    if (out.finalOutput.empty())
        return false;
    out.aviPath = base + L".avi";
    out.thumbnail = base + L".thm";
    out.metaFile = base + L".meta";
    const std::wstring dir = TrimFolder(folder);
    // Stream files only for the tracks the muxer gets: a source without
    // picture has no video track, a track without a codec name is refused.
    const char* audioTag = TsMuxerAudioTag(profile->GetAudioCodec());
    IVXMVideo* video = media->FindSelectedVideoStream();
    // A join's first part without sound takes the sound of the others.
    const bool sound = media->m_bHasAudio || (!parent && !JoinSilenceSource(media).empty());
    if (sound && !profile->IsAudioDisabled() && audioTag)
        out.audioStream = JobStreamFile(media, dir, L"." + profile->GetAudioCodec());
    if (video) {
        out.videoStream = JobStreamFile(media, dir, vcodec == L"x264" ? L".264" : L".m4v");
        // The target rate follows the same rule as FrameRates, but uses the selected video
        // stream's rate only.
        out.targetRate = RateText(video->GetFrameRate());
        std::wstring target = profile->GetFramerate();
        if (ResolveAutoFramerate(video->GetFrameRate(), target) != 1)
            out.targetRate = target;
    }
    media->m_strOutputFile = out.finalOutput;
    // Media with a parent return before any meta file is written.
    if (parent)
        return true;
    // Made new, never over a file of that name, which would be deleted with the job's files.
    std::FILE* meta = std::fopen(WideToUtf8(out.metaFile).c_str(), "wx");
    if (!meta && errno == EEXIST) {
        // The fallback name comes from CreateUniqueTempFile in the same folder and is opened with
        // "w".
        out.metaFile = CreateUniqueTempFile(dir, L"vxm", L".meta");
        meta = out.metaFile.empty() ? nullptr : std::fopen(WideToUtf8(out.metaFile).c_str(), "w");
    }
    if (!meta) {
        LogMessageW(kLogCategory, L"cannot create the tsMuxeR meta file %s", out.metaFile.c_str());
        // The build still succeeds without a meta file; only the log tells of it.
        return true;
    }
    // The meta file is recorded only once opened, so it is deleted with the job's files.
    media->m_vecJobTempFiles.push_back(out.metaFile);
    std::fprintf(meta, "MUXOPT --no-pcr-on-video-pid --new-audio-pes --vbr  --vbv-len=500\n");
    if (!out.videoStream.empty())
        std::fprintf(meta, "V_MPEG4/ISO/AVC, \"%s\", fps=%s, insertSEI, contSPS\n", MetaPath(out.videoStream).c_str(),
                     WideToUtf8(out.targetRate).c_str());
    if (!out.audioStream.empty())
        std::fprintf(meta, "%s, \"%s\"", audioTag, MetaPath(out.audioStream).c_str());
    std::fclose(meta);
    return true;
}

bool BuildM4aMuxCommand(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& folder,
                        VXM_MUX_PATHS& out)
{
    std::wstring base;
    out.finalOutput = MakeUniqueOutputPath(L"m4a", &base, folder, GetBurnTempOutputName(media, nullptr));
    if (out.finalOutput.empty())
        return false;
    // The audio stream shares the m4a's base, for example "/out/clip.aac".
    out.audioStream = base + L".aac";
    media->m_strOutputFile = out.finalOutput;
    return true;
}

// In the list, the last subtitle whose id matches wins, because the loop does not stop at the
// first match. A selection whose index resolves to a subtitle replaces it. The result is null when
// neither gives one.
VXM_SUBTITLE* ChosenFileSubtitle(CVXMMediaBase* media)
{
    VXM_SUBTITLE* subtitle = nullptr;
    if (media->m_nSubtitleId >= 0) {
        for (const auto& s : media->m_lstSubtitle) {
            if (s->m_nId == media->m_nSubtitleId)
                subtitle = s.get();
        }
    }
    if (media->m_pSelection && media->m_pSelection->m_nSubtitle >= 0) {
        if (VXM_SUBTITLE* chosen = media->GetSubtitleAt(media->m_pSelection->m_nSubtitle))
            subtitle = chosen;
    }
    return subtitle;
}

bool GetSelectedSubtitle(CVXMMediaBase* media, VXM_SUBTITLE& out, int profileCode)
{
    // The start is held in milliseconds, so 90500 gives 90.5 seconds.
    const double start = static_cast<unsigned>(media->m_nStartTime) / 1000.0;
    const VXM_SUBTITLE* candidate = nullptr;
    // Kind 0 takes the chosen file subtitle. An external one qualifies when BurnsFromSubtitleCopy
    // allows it; an internal one qualifies when the profile code is not 28 and the subtitle is
    // drawn as text. Kind 1 takes the title's selected stream, and every other kind gives false.
    // `out` is written only on success.
    if (media->m_nMediaKind == 0) {
        if (media->m_lstSubtitle.empty())
            return false;
        candidate = ChosenFileSubtitle(media);
        if (!candidate)
            return false;
        const int codec = SubtitleCodecOf(*candidate);
        const bool qualifies = candidate->m_bExternal ? BurnsFromSubtitleCopy(*candidate, start)
                                                      : profileCode != 28 && SubtitleDrawingOf(codec) == ESubtitleDrawing::Text;
        if (!qualifies)
            return false;
    } else if (media->m_nMediaKind == 1) {
        IVXMMedia* title = dynamic_cast<IVXMMedia*>(media);
        if (media->m_lstSubtitle.empty() || !title)
            return false;
        const int selected = title->GetSelectedSubtitleStream();
        candidate = selected >= 0 ? media->GetSubtitleAt(selected) : nullptr;
        if (!candidate || !BurnsFromSubtitleCopy(*candidate, start))
            return false;
    } else {
        return false;
    }
    out = *candidate;
    return true;
}

namespace {

// A UTF-8 copy, without its mark, of a subtitle file whose byte-order mark
// names UTF-16 (`encoding`); empty when it cannot be made. The media deletes
// it when the conversion ends.
std::wstring WriteUtf8Copy(CVXMMediaBase* media, const std::wstring& path, const std::string& encoding,
                           const std::wstring& folder)
{
    std::ifstream in(PathFromWide(path), std::ios::binary);
    // The whole file is read at once. The first two bytes, the UTF-16 byte-order mark, are skipped
    // before the strict conversion, and a failed conversion gives an empty result.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    if (data.size() < 2 || !CodePageToUtf8Strict(std::string_view(data).substr(2), encoding.c_str(), text)) {
        LogMessageW(kLogCategory, L"%s is no %s text: it is burnt as it is", path.c_str(),
                    Utf8ToWide(encoding).c_str());
        return {};
    }
    const std::wstring copy = JobStreamFile(media, folder, L"." + GetFileNamePart(path, FALSE));
    // The stream's state after the write tells whether the whole text landed.
    if (copy.empty() || !(std::ofstream(PathFromWide(copy), std::ios::binary) << text)) {
        LogMessageW(kLogCategory, L"cannot write a UTF-8 copy of %s in %s", path.c_str(), folder.c_str());
        return {};
    }
    return copy;
}

// The source's font attachments, which the cut script may name, in a folder
// beside it; the media deletes them when the conversion ends.
void WriteScriptFonts(CVXMMediaBase* media, const std::wstring& assPath)
{
    // The last four characters (".ass") are replaced, so "/tmp/vxmsub.ass" gives the folder
    // "/tmp/vxmsub-fonts".
    const std::wstring folder = assPath.substr(0, assPath.size() - 4) + L"-fonts";
    const std::vector<std::wstring> fonts = WriteFontAttachments(media->m_strSourcePath, folder);
    if (fonts.empty())
        return;
    media->m_vecJobTempFiles.insert(media->m_vecJobTempFiles.end(), fonts.begin(), fonts.end());
    // The folder is listed after its files.
    media->m_vecJobTempFiles.push_back(folder);  // emptied by then
    media->m_strTempFontFolder = folder;
}

}  // namespace

// Nothing is queued when the profile skips source tracks or no subtitle qualifies. Otherwise it
// queues an ffmpeg step that writes the subtitle, cut at the start time, as vxmsub.ass, and
// records that file as the media's temporary subtitle. An external UTF-16 file is first copied as
// UTF-8; that copy is burnt directly unless it is SSA or ASS with a start time above zero, in
// which case the copy is cut instead.
void BuildSubtitleCommand(VXM_JOB_QUEUE& queue, COutputProfile* profile, CVXMMediaBase* media,
                          const std::wstring& folder)
{
    VXM_SUBTITLE subtitle;
    if (profile->m_nSkipSourceTracks || !GetSelectedSubtitle(media, subtitle, profile->m_nProfileCode))
        return;
    // The cut subtitle is a working file: it goes to the engine's temporary
    // folder, and the conversion deletes it when it ends.
    std::wstring temp = BuildSettings().strTempFolder;
    // When the engine's temporary folder is unset or cannot be made, the output folder is used
    // instead.
    if (temp.empty() || !CreateFolderTree(temp))
        temp = TrimFolder(folder);
    std::wstring input = subtitle.m_bExternal ? subtitle.m_strFilePath : media->m_strSourcePath;
    // The mark is read for every input, but it is acted on only for an external file.
    if (const std::string mark = ByteOrderMarkEncoding(input); subtitle.m_bExternal && mark.starts_with("UTF-16")) {
        const std::wstring copy = WriteUtf8Copy(media, input, mark, temp);
        // If the copy fails, no subtitle step is queued and m_strTempFile is left as it was.
        if (copy.empty())
            return;
        const int codec = SubtitleCodecOf(subtitle);
        if ((codec == AV_CODEC_ID_SSA || codec == AV_CODEC_ID_ASS) && media->m_nStartTime > 0) {
            input = copy;  // and cut below
        } else {
            media->m_strTempFile = copy;  // burnt as it is
            return;
        }
    }
    const std::wstring assPath = RecordPartialPath(temp + L"/vxmsub.ass");
    media->m_vecJobTempFiles.push_back(assPath);
    CFFMpegOpts opts;
    opts.SetInput(FileInputName(input));
    const int codec = SubtitleCodecOf(subtitle);
    if (!subtitle.m_bExternal) {
        // The stream is picked by the subtitle's id in the first input.
        opts.SetOption(L"-map", L"0:%d", subtitle.m_nId);
        AddTeletextAsText(opts, codec);
        AddSubtitleCodePage(opts, codec);
    }
    // SSA and ASS are copied as they are; any other codec is converted to ASS.
    opts.SetOption(L"-scodec", L"%s", codec == AV_CODEC_ID_SSA || codec == AV_CODEC_ID_ASS ? L"copy" : L"ass");
    // Cut at the same millisecond the picture is cut at.
    const unsigned startMs = media->m_nStartTime > 0 ? static_cast<unsigned>(media->m_nStartTime) : 0;
    if (startMs > 0)
        opts.SetOption(L"-ss", L"%u.%03u", startMs / 1000, startMs % 1000);
    opts.AddFlag(L"-y");  // the name is the job's own
    AddOutputPath(opts, assPath);
    opts.AddJobCommand(queue, PASS_SUBTITLE, media->m_strSourcePath, media, 1, assPath);
    media->m_strTempFile = assPath;
    if (!subtitle.m_bExternal && (codec == AV_CODEC_ID_SSA || codec == AV_CODEC_ID_ASS))
        WriteScriptFonts(media, assPath);
}
