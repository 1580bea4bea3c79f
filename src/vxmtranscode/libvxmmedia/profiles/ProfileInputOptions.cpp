// The prologue every transcode step starts with: input, trim, source tracks,
// burn-in, overlays, volume, threads and the picture and fitting filters.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <fstream>
#include <string_view>

#include "EngineGlobals.h"
#include "EngineLog.h"
#include "FontAttachments.h"
#include "ProfileJobBuild.h"
#include "VXMUtils.h"
#include "ffmpeg_legacy.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/paths.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Used by ResolveAutoFramerate, so "auto", "Auto" and "AUTO" all match.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    return CompareNoCaseW(a, b) == 0;
}

namespace {

// Category tag passed with every log message written from this file.
constexpr const char* kLogCategory = "JobBuild";

// 3D conversion applies only when mode and output are both set (not -1) and depth is nonzero. If
// any one is unset, no 3D filter or script is used.
bool Is3DInForce(const CVXMMediaBase* media)
{
    return media->m_n3DMode != -1 && media->m_n3DOutput != -1 && media->m_n3DDepth != 0;
}

// SSA and ASS are handled alike throughout: own-margin styling in SubtitleStyleFor, the trimmed
// copy in BurnsFromSubtitleCopy, and their font attachments mapped in MapCopiedSubtitle.
bool IsSsaFamily(int codec)
{
    return codec == AV_CODEC_ID_SSA || codec == AV_CODEC_ID_ASS;
}

// An empty path adds nothing. The rest of the filter argument (path and style) comes from
// BuildSubtitleFilterArg, and the piece is comma-joined to any earlier -vf pieces.
void BurnSubtitleFile(CFFMpegOpts& opts, const std::wstring& path, const VXM_SUBTITLE_STYLE& style)
{
    if (path.empty())
        return;
    AppendFilter(opts, L"-vf", L"ass=f='" + BuildSubtitleFilterArg(path, style));
}

void BurnExternal(CFFMpegOpts& opts, CVXMMediaBase* media, double seekStart, const VXM_SUBTITLE& subtitle)
{
    const int codec = SubtitleCodecOf(subtitle);
    // Only SSA, ASS, SRT and SubRip files are burned. An added file whose extension maps to
    // AV_CODEC_ID_NONE adds no filter.
    if (!IsSsaFamily(codec) && codec != AV_CODEC_ID_SRT && codec != AV_CODEC_ID_SUBRIP)
        return;
    VXM_SUBTITLE_STYLE style = SubtitleStyleFor(codec);
    // The original file is burned when BurnsFromSubtitleCopy says no copy is needed, or when the
    // media has no temp file path to read the copy from.
    if (!BurnsFromSubtitleCopy(subtitle, seekStart) || media->m_strTempFile.empty()) {
        BurnSubtitleFile(opts, subtitle.m_strFilePath, style);
        return;
    }
    // The copy has lost the byte-order mark that named its encoding: it was
    // read by the mark and written as UTF-8.
    if (!ByteOrderMarkEncoding(subtitle.m_strFilePath).empty())
        style.nEncoding = 1;
    // The copy the subtitle step wrote at media->m_strTempFile is burned instead of the added
    // file.
    BurnSubtitleFile(opts, media->m_strTempFile, style);
}

// Returns the stream index of an embedded subtitle the output copies, else -1.
int AddSourceSubtitles(CFFMpegOpts& opts, CVXMMediaBase* media, COutputProfile* profile, double seekStart)
{
    // A profile that skips source tracks, or a media with no subtitles, adds no subtitle options.
    if (profile->m_nSkipSourceTracks || media->m_lstSubtitle.empty())
        return -1;
    const VXM_SUBTITLE* subtitle = nullptr;
    // Media kind 1 is read through dvdnav (see AddInputAndGlobalOptions). Its subtitle is the
    // title's selected stream, else the list entry whose id equals the title's subtitle id.
    if (media->m_nMediaKind == 1) {
        IVXMMedia* title = dynamic_cast<IVXMMedia*>(media);
        const int selected = title ? title->GetSelectedSubtitleStream() : -1;
        if (selected == -1) {
            // The loop has no break, so with duplicate ids the last match wins.
            for (const auto& s : media->m_lstSubtitle) {
                if (title && s->m_nId == title->GetSubtitleId())
                    subtitle = s.get();
            }
        } else {
            subtitle = media->GetSubtitleAt(selected);
        }
        if (!subtitle)
            return -1;
        // An added file is burned. An embedded track with a valid id is copied whole for profile
        // code 28 (the same test UnheldChosenSubtitle uses), else picked with -sst.
        if (subtitle->m_bExternal)
            BurnExternal(opts, media, seekStart, *subtitle);
        else if (subtitle->m_nId >= 0) {
            if (profile->m_nProfileCode == 28)
                opts.AddFlag(L"-scodec copy");
            else
                opts.SetOption(L"-sst", L"%d", subtitle->m_nId);
        }
        // Even a copy returns -1 here, so no explicit maps are built for a disc title.
        return -1;
    }
    // Only kind 0 continues; any other kind adds no subtitle options.
    if (media->m_nMediaKind != 0)
        return -1;
    subtitle = ChosenFileSubtitle(media);
    if (!subtitle)
        return -1;
    if (subtitle->m_bExternal) {
        BurnExternal(opts, media, seekStart, *subtitle);
        return -1;
    }
    const int codec = SubtitleCodecOf(*subtitle);
    // Drawing classifies the codec as Text, Picture or None, and decides below whether it is
    // burned, picked by -sst or dropped.
    const ESubtitleDrawing drawing = SubtitleDrawingOf(codec);
    if (profile->m_nProfileCode == 28) {
        // The track as it is where the MKV can hold it, else as the text
        // its decoder gives (a text in another code page made UTF-8, as
        // Matroska's text tracks are); else it stays out.
        const bool recoded = !SubtitleCodePage(codec).empty();
        // A codec Matroska holds but whose text is recoded to UTF-8 is not copied. It falls to the
        // text branch, where the code page option applies.
        if (MatroskaHolds(codec) && !recoded) {
            opts.AddFlag(L"-scodec copy");
        } else if (drawing == ESubtitleDrawing::Text) {
            const bool subRip = codec == AV_CODEC_ID_SUBRIP || codec == AV_CODEC_ID_SRT;
            // SubRip or SRT gives "srt", WebVTT gives "webvtt", and any other text kind is written
            // as "ass".
            opts.SetOption(L"-scodec", L"%s", subRip ? L"srt" : codec == AV_CODEC_ID_WEBVTT ? L"webvtt" : L"ass");
            AddTeletextAsText(opts, codec);
            AddSubtitleCodePage(opts, codec);
        } else {
            // A picture subtitle Matroska cannot hold is left out. UnheldChosenSubtitle reports
            // this same case.
            return -1;
        }
        // A non-negative result makes AddInputAndGlobalOptions map this stream through
        // MapCopiedSubtitle.
        return subtitle->m_nId;
    }
    if (drawing == ESubtitleDrawing::Text) {
        // The step before wrote a decoded track out as UTF-8: no code page
        // applies. A script it copied keeps its own bytes.
        VXM_SUBTITLE_STYLE style = SubtitleStyleFor(codec);
        if (!IsSsaFamily(codec))
            style.nEncoding = 1;
        // The media's temporary font folder becomes the fonts folder of the burn filter.
        style.strFontsFolder = media->m_strTempFontFolder;
        // Burns the temporary file, not the source, so it relies on the step before having written
        // it.
        BurnSubtitleFile(opts, media->m_strTempFile, style);
    } else if (drawing == ESubtitleDrawing::Picture) {
        // Picture subtitles are picked by stream id rather than drawn by the ass filter. The None
        // kind adds nothing here; UndrawableChosenSubtitle reports it.
        opts.SetOption(L"-sst", L"%d", subtitle->m_nId);
    }
    return -1;
}

// True when any subtitle is embedded. Added files do not count, so a media with only added files
// gets no -sn.
bool HasSubtitleStream(const CVXMMediaBase* media)
{
    return std::ranges::any_of(media->m_lstSubtitle, [](const auto& s) { return !s->m_bExternal; });
}

// The source's audio track the transcoder takes when no other is chosen: the
// one with the chosen id, else the first with the most channels.
int SourceAudioTrackId(const CVXMMediaBase* media)
{
    // An explicitly chosen id wins even if no listed track has it.
    if (media->m_nAudioTrackId >= 0)
        return media->m_nAudioTrackId;
    const VXM_AUDIO_TRACK* widest = nullptr;
    for (const auto& a : media->m_lstAudio) {
        // The strict ">" keeps the first of equal channel counts; with tracks of 2, 6 and 6
        // channels, the first 6-channel one is taken. Added files and negative ids are never
        // chosen.
        if (!a->m_bExternal && a->m_nId >= 0 && (!widest || a->m_nChannels > widest->m_nChannels))
            widest = a.get();
    }
    return widest ? widest->m_nId : -1;
}

// Returns the stream index of the source's audio track the output takes
// (-1 when it takes none, or the sound comes from an added file).
int AddSourceAudio(CFFMpegOpts& opts, CVXMMediaBase* media, COutputProfile* profile)
{
    // No audio options at all when the profile disables sound.
    if (profile->IsAudioDisabled())
        return -1;
    const VXM_AUDIO_TRACK* track = nullptr;
    const IVXMAudio* discTrack = nullptr;
    if (media->m_pSelection && media->m_pSelection->m_nAudio >= 0) {
        // Kinds 1 and 2 take the interface's selected stream, bounds-checked against its track
        // count. The selection's own index is used only for other kinds.
        if (media->m_nMediaKind == 1 || media->m_nMediaKind == 2) {
            if (IVXMMedia* m = dynamic_cast<IVXMMedia*>(media)) {
                const int index = m->GetSelectedAudioStream();
                if (index >= 0 && index < m->GetAudioTrackCount())
                    discTrack = m->GetAudioTrackAt(index);
            }
        } else {
            track = media->GetAudioTrackAt(media->m_pSelection->m_nAudio);
        }
    }
    // An added sound file becomes a second input. The video comes from input 0 and the sound from
    // stream 0 of input 1; a video index of 0 gives "-map 0:0 -map 1:0". "0:v?" is optional, so a
    // source without video still maps.
    if (track && track->m_bExternal) {
        if (FileExists(track->m_strFilePath)) {
            opts.SetInput2(FileInputName(track->m_strFilePath));
            if (media->m_nVideoStreamIndex >= 0)
                opts.SetOption(L"-map", L"0:%d -map 1:0", media->m_nVideoStreamIndex);
            else
                opts.SetOption(L"-map", L"0:v? -map 1:0");
            // -1 because the sound does not come from the source.
            return -1;
        }
        // The file is missing, so the step falls back to the default source track without writing
        // -ast for it.
        LogMessageW(kLogCategory, L"the audio file %s is missing; the source's audio is kept",
                    track->m_strFilePath.c_str());
        return SourceAudioTrackId(media);
    }
    if (track) {
        // An embedded selection is picked by its id, and that id is returned for mapping.
        opts.SetOption(L"-ast", L"%d", track->m_nId);
        return track->m_nId;
    }
    if (discTrack && discTrack->GetId() >= 0) {
        opts.SetOption(L"-ast", L"%d", discTrack->GetId());
        return discTrack->GetId();
    }
    // With no selection, an explicit id is written. Otherwise SourceAudioTrackId's widest-track
    // choice is returned without any -ast.
    if (media->m_nAudioTrackId >= 0)
        opts.SetOption(L"-ast", L"%d", media->m_nAudioTrackId);
    return SourceAudioTrackId(media);
}

// A copied subtitle is mapped with the picture and the sound the output
// takes; without maps the output would take the source's first subtitle. A
// script takes the source's fonts along: it may name them.
void MapCopiedSubtitle(CFFMpegOpts& opts, CVXMMediaBase* media, int audioId, int subtitleId)
{
    // Subtitle 3 with font attachments 5 and 6 gives "0:3 -map 0:5 -map 0:6"; the first "-map" is
    // the option's own name.
    std::wstring copied = FormatW(L"0:%d", subtitleId);
    const VXM_SUBTITLE* subtitle = ChosenFileSubtitle(media);
    if (subtitle && IsSsaFamily(SubtitleCodecOf(*subtitle))) {
        for (int font : FontAttachmentIndices(media->m_strSourcePath))
            copied += FormatW(L" -map 0:%d", font);
    }
    // A -map already present comes from AddSourceAudio's added sound file. It is extended rather
    // than replaced, so those maps stay.
    for (const VXM_CMD_OPTION& option : opts.GetOptions()) {
        if (option.strName == L"-map") {  // the picture and an added sound file
            opts.AppendToOption(L"-map", FALSE, L" -map ", L"%s", copied.c_str());
            return;
        }
    }
    // With no earlier map, the full set is written: video 0, audio 1 and subtitle 3 give "-map 0:0
    // -map 0:1 -map 0:3". Without an audio id, no sound is mapped.
    std::wstring maps = media->m_nVideoStreamIndex >= 0 ? FormatW(L"0:%d", media->m_nVideoStreamIndex) : L"0:v?";
    if (audioId >= 0)
        maps += FormatW(L" -map 0:%d", audioId);
    maps += L" -map " + copied;
    opts.SetOption(L"-map", L"%s", maps.c_str());
}

}  // namespace

// "640x480" gives 640 and 480. The width is read from the start by ProfileWToI, and the height
// from after the first 'x', else 0.
void SplitVideoSize(const std::wstring& size, int& width, int& height)
{
    width = ProfileWToI(size);
    std::size_t x = size.find(L'x');
    height = x == std::wstring::npos ? 0 : ProfileWToI(std::wstring_view(size).substr(x + 1));
}

const VXM_ENGINE_SETTINGS& BuildSettings()
{
    // A function-local static, so the returned reference stays valid when no engine settings
    // exist.
    static const VXM_ENGINE_SETTINGS defaults;
    const VXM_ENGINE_SETTINGS* settings = GetEngineSettings();
    return settings ? *settings : defaults;
}

std::wstring FixedText(double value, int decimals)
{
    // std::to_chars ignores the locale, so the separator is always "."; FixedText(1.5, 2) gives
    // "1.50". Output longer than 64 characters fails and yields "0". The ASCII bytes widen one by
    // one.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return L"0";
    return std::wstring(buffer, result.ptr);
}

void AppendFilter(CCmdOpts& opts, const wchar_t* option, const std::wstring& piece)
{
    // Pieces of one option are joined by commas into a single filter chain.
    opts.AppendToOption(option, TRUE, L",", L"%s", piece.c_str());
}

void FinishFilterOptions(CCmdOpts& opts)
{
    // Quotes the first matching -vf and -af each once. The check on a leading quote makes a
    // repeated call leave an already quoted chain alone.
    for (const wchar_t* name : {L"-vf", L"-af"}) {
        for (const VXM_CMD_OPTION& option : opts.GetOptions()) {
            if (option.strName == name && !option.strValue.empty() && option.strValue.front() != L'"') {
                const std::wstring quoted = L"\"" + option.strValue + L"\"";
                opts.SetOption(name, L"%s", quoted.c_str());
                break;
            }
        }
    }
}

void AddOutputPath(CCmdOpts& opts, const std::wstring& path)
{
    // Chains are quoted before the output path is added as the last argument, so every filter
    // piece must be appended before this runs.
    FinishFilterOptions(opts);
    opts.AddFlag(QuoteArgument(path));
}

std::wstring StereoFilterText(int inputMode, int outputMode)
{
    // stereo3d_filter_text gives UTF-8 text. Unknown layouts give empty text, which the caller
    // logs.
    return Utf8ToWide(stereo3d_filter_text(inputMode, outputMode));
}

bool NeedsAviSynth(const CVXMMediaBase* media)
{
    // Modes 10 and 11 are the same ones AddInputAndGlobalOptions builds a 2D-to-3D script for.
    // Only file input (kind 0) needs the reader.
    return media->m_nMediaKind == 0 && Is3DInForce(media) && (media->m_n3DMode == 10 || media->m_n3DMode == 11) &&
           !IsAviSynthAvailable();
}

void AddSeekOptions(CVXMMediaBase* media, CFFMpegOpts& opts, VXM_BUILD_VALUES& values)
{
    // Whole milliseconds: a window's length taken as a difference of two
    // seconds in floating point came out a hair longer than itself.
    const long long s = static_cast<unsigned>(media->m_nStartTime);
    // Casting through unsigned puts each millisecond value in 0..4294967295, so the difference is
    // taken in 64 bits without overflow.
    const long long e = static_cast<unsigned>(media->m_nEndTime);
    const long long t = static_cast<unsigned>(media->GetEffectiveDuration());
    // Start 90000 and end 150000 give d = 60000, written as "-t 60.000".
    const long long d = e - s;
    const auto seconds = [](long long ms) { return FixedText(static_cast<double>(ms) / 1000.0, 3); };
    // A window whose end is not after its start has no length to write.
    const bool validEnd = e != 0 && d > 0;
    // For a file, -ss is written only for a nonzero start. seekStart records it so the subtitle
    // choice (BurnsFromSubtitleCopy) knows a trim begins there.
    if (media->m_nMediaKind == 0) {
        if (s != 0) {
            values.seekStart = static_cast<double>(s) / 1000.0;
            opts.SetOption(L"-ss", L"%s", seconds(s).c_str());
        }
        // An untrimmed source runs to the end of its input (its probed
        // length may be an estimate); -t is for a window ended before that.
        if (media->EndsBeforeSourceEnd())
            opts.SetOption(L"-t", L"%s", seconds(d).c_str());
        return;
    }
    // For other kinds with no start, -t is written only when the window is shorter than the whole,
    // or always for kind 2. With a total of 300000, end 120000 gives "-t 120.000", while end
    // 300000 on kind 1 gives none.
    if (s == 0) {
        if (validEnd && (d < t || media->m_nMediaKind == 2))
            opts.SetOption(L"-t", L"%s", seconds(d).c_str());
    } else if (validEnd && d <= t) {
        values.seekStart = static_cast<double>(s) / 1000.0;
        opts.SetOption(L"-ss", L"%s", seconds(s).c_str());
        opts.SetOption(L"-t", L"%s", seconds(d).c_str());
    }
}

void AddInputAndGlobalOptions(CFFMpegOpts& opts, CVXMMediaBase* media, COutputProfile* profile,
                              VXM_BUILD_VALUES& values)
{
    const VXM_ENGINE_SETTINGS& settings = BuildSettings();
    // Clears options left from an earlier step. It runs first, so the logo pieces added next start
    // the -vf chain.
    opts.ClearOptions();
    AddLogoOverlay(media, opts);

    const bool twoDToThreeD = Is3DInForce(media) && (media->m_n3DMode == 10 || media->m_n3DMode == 11);
    if (media->m_nMediaKind == 1) {
        // Kind 1 reads the title's source path. The device options carry the disc path, chapters
        // and angle, each -1 when the media is not a DVD title object.
        IVXMDVDTitle* title = dynamic_cast<IVXMDVDTitle*>(dynamic_cast<IVXMMedia*>(media));
        opts.SetInput(title ? title->GetSourcePath() : media->m_strSourcePath);
        const std::wstring device =
            title ? DvdDeviceOptions(media->m_strDiscPath, title->GetFirstChapter(), title->GetLastChapter(),
                                     title->GetAngle())
                  : DvdDeviceOptions(media->m_strDiscPath, -1, -1, -1);
        opts.SetOption(L"-f dvdnav", L"%s", device.c_str());
    } else if (media->m_nMediaKind == 2) {
        // Kind 2 reads the CD drive. The option named by m_strInputOptions gets "-" plus the
        // source path.
        opts.SetInput(media->m_strCDDrive);
        opts.SetOption(media->m_strInputOptions, L"-%s", media->m_strSourcePath.c_str());
    } else if (twoDToThreeD) {
        // The profile's frame size is written into the media's 3D width and height before the
        // script is built from them.
        SplitVideoSize(profile->GetVideoSize(), media->m_n3DWidth, media->m_n3DHeight);
        const VXM_3D_SCRIPT_SETTINGS script{.n3DOutput = media->m_n3DOutput, .n3DDepth = media->m_n3DDepth,
                                            .n3DWidth = media->m_n3DWidth, .n3DHeight = media->m_n3DHeight,
                                            .d3DDisplayRatio = media->m_d3DDisplayRatio};
        const int written = BuildTwoDToThreeDScript(media->m_strSourcePath, media->m_str3DScriptFile, script,
                                                    GetFileNamePart(media->m_strSourcePath, TRUE),
                                                    media->m_str3DIndexFile);
        // A return of 0 from the script builder means the script is read; any other value falls
        // back to the source.
        opts.SetInput(FileInputName(written == 0 ? media->m_str3DScriptFile : media->m_strSourcePath));
    } else {
        // A join's combined input replaces the source when values.input is set.
        opts.SetInput(values.input.empty() ? FileInputName(media->m_strSourcePath) : values.input);
        if (Is3DInForce(media)) {
            const std::wstring stereo = StereoFilterText(media->m_n3DMode, media->m_n3DOutput);
            if (stereo.empty())
                LogMessageA(kLogCategory, "3D layouts %d to %d cannot be converted; no 3D filter added",
                            media->m_n3DMode, media->m_n3DOutput);
            else
                AppendFilter(opts, L"-vf", stereo);
        }
    }

    // Reset so a value from an earlier build does not carry over. AddSeekOptions sets it only for
    // a trimmed start.
    values.seekStart = 0;
    AddSeekOptions(media, opts, values);
    // Order matters: subtitles need seekStart from the seek, and the maps below need the audio id
    // and any -map written by AddSourceAudio.
    const int copiedSubtitle = AddSourceSubtitles(opts, media, profile, values.seekStart);
    const int audioId = AddSourceAudio(opts, media, profile);
    // A capture of several channels: the picture of the sound's channel.
    if (media->m_nMediaKind == 0 && !twoDToThreeD && media->HasSeveralChannels()) {
        if (const VXM_VIDEO_STREAM* picture = media->FindSelectedVideoStream())
            opts.SetOption(L"-vst", L"%d", picture->m_nStreamIndex);
    }
    if (copiedSubtitle >= 0 && !twoDToThreeD)  // a 3D script has no streams of the source
        MapCopiedSubtitle(opts, media, audioId, copiedSubtitle);
    else if (media->m_nMediaKind == 0 && HasSubtitleStream(media))
        opts.AddFlag(L"-sn");  // a format with subtitles would take the source's first, whatever it is

    // A profile volume of 1.5 gives "volume=1.50". Otherwise a settings gain of 3 gives
    // "volume=3dB". Neither is added for a 2D-to-3D script input.
    if (media->m_bHasAudio && !profile->IsAudioDisabled() && !twoDToThreeD) {
        if (profile->GetVolume() != 1.0f)
            AppendFilter(opts, L"-af", L"volume=" + FixedText(profile->GetVolume(), 2));
        else if (settings.OUT_VOLUME != 0)
            AppendFilter(opts, L"-af", FormatW(L"volume=%ddB", settings.OUT_VOLUME));
    }

    // Reset here to 1, unlike the struct default of 2.
    values.aacProfile = 1;

    // Rebuilt on each call. MP3Encode 2, VBR quality 4 and MP3Volume 3 give "-aq 4 -mp3vol 3".
    // Without -aq the text starts with a space.
    values.mp3Options.clear();
    if (settings.MP3Encode >= 1 && settings.MP3Encode <= 5)
        values.mp3Options = FormatW(L"-aq %d", settings.MP3VBRQuality);
    // Only the MP3 encoder's options take the MP3 volume (the transcoder
    // makes it a volume filter of that output).
    if (settings.MP3Volume >= 1)
        values.mp3Options += FormatW(L" -mp3vol %d", settings.MP3Volume);
    if (settings.AudioQuality >= 1)
        values.mp3Options += FormatW(L" -compression_level %d", settings.AudioQuality);

    values.x264Threads.clear();
    // The media's own thread count overrides the settings' limit.
    const int limit = media->m_nConvertThreads > 0 ? media->m_nConvertThreads : settings.ThreadLimit;
    if (settings.CPUCores < 1 && limit > 0) {
        // Encoding is where the time goes: x264 gets the whole share on its
        // own option text. The threads libavcodec starts (the video decoder,
        // the encoders it threads itself) get a quarter, and so do the filter
        // graphs with their scalers, which take their encoder's count.
        const int quarter = std::max(1, limit / 4);
        values.threads = FormatW(L"%d", quarter);
        values.x264Threads = FormatW(L"%d", limit);
        opts.SetOption(VXM_DECODER_THREADS, L"%d", quarter);
        opts.SetOption(L"-threads", L"%d", quarter);
    } else if (settings.CPUCores < 1) {
        values.threads = L"0";
    } else {
        // A fixed core count sets both the build value and -threads.
        values.threads = FormatW(L"%d", settings.CPUCores);
        opts.SetOption(L"-threads", L"%d", settings.CPUCores);
    }

    // Appended after any logo and 3D pieces, with kerndeint before pullup.
    if (settings.Deinterlace)
        AppendFilter(opts, L"-vf", L"kerndeint");
    if (settings.InverseTelecine)
        AppendFilter(opts, L"-vf", L"pullup");

    if (IVXMVideo* video = media->GetSelectedVideoStream()) {
        const double rate = video->GetFrameRate();
        // An HDMV stream with a rate of 23.976 gets "-r 23.976". Rates outside 0 to 1000 are
        // ignored.
        if (video->GetCodecName() == L"HDMV" && rate > 0 && rate < 1000)
            opts.SetOption(L"-r", L"%s", FixedText(rate, 3).c_str());
    }
    const std::wstring codec = profile->GetVideoCodec();
    if (codec == L"x264" || codec == L"mpeg2video")
        opts.SetOption(L"-pix_fmt", L"yuv420p");

    // The default x264 options apply when the settings hold none. OpenCL appends ":opencl=1" to
    // either.
    values.x264Options = settings.X264Options.empty() ? VXM_DEFAULT_X264_OPTIONS : settings.X264Options;
    if (settings.UseOpenCL)
        values.x264Options += L":opencl=1";

    // FFmpeg's overwrite flag, so an existing output file is replaced without a prompt.
    opts.AddFlag(L"-y");
}

void AddPictureFilters(CFFMpegOpts& opts, CVXMMediaBase* media)
{
    // Filters go in a fixed order: crop, then rotation and flips, then eq adjustments, then the
    // clip effect.
    if (media->IsCropped())
        AppendFilter(opts, L"-vf",
                     FormatW(L"crop=%d:%d:%d:%d", media->m_nCropWidth, media->m_nCropHeight, media->m_nCropLeft,
                             media->m_nCropTop));
    if (media->m_nRotate != 0 || media->m_bFlipVertical || media->m_bFlipHorizontal) {
        // Normalized to 0..3, also for negative values: -1 gives 3 and 5 gives 1. Each turn is a
        // 90-degree clockwise transpose.
        const int turns = ((media->m_nRotate % 4) + 4) % 4;
        auto addTurns = [&] {
            for (int i = 0; i < turns; ++i)
                AppendFilter(opts, L"-vf", L"transpose=1");
        };
        // m_bRotateFirst decides whether the turns come before or after the flips.
        if (media->m_bRotateFirst)
            addTurns();
        if (media->m_bFlipVertical)
            AppendFilter(opts, L"-vf", L"vflip");
        if (media->m_bFlipHorizontal)
            AppendFilter(opts, L"-vf", L"hflip");
        if (!media->m_bRotateFirst)
            addTurns();
    }
    // Each adjustment is its own eq filter. Brightness 25 gives 0.25; contrast and saturation are
    // offset by 100, so 20 gives 1.20 and -50 gives 0.50.
    if (media->m_nBrightness != 0)
        AppendFilter(opts, L"-vf", L"eq=brightness=" + FixedText(static_cast<float>(media->m_nBrightness) / 100.0f, 2));
    if (media->m_nContrast != 0)
        AppendFilter(opts, L"-vf",
                     L"eq=contrast=" + FixedText(static_cast<float>(media->m_nContrast + 100) / 100.0f, 2));
    if (media->m_nSaturation != 0)
        AppendFilter(opts, L"-vf",
                     L"eq=saturation=" + FixedText(static_cast<float>(media->m_nSaturation + 100) / 100.0f, 2));
    if (media->m_nEffectId >= 1) {
        // A missing library or export adds no effect filter.
        using GetEffectCmdFn = const wchar_t* (*)(int);
        CModule* module = LoadPrismelModule();
        // A missing module, export or effect text leads to the log line below instead of a filter.
        auto fn = module ? reinterpret_cast<GetEffectCmdFn>(module->GetSymbol("GetEffectCmd")) : nullptr;
        const wchar_t* effect = fn ? fn(media->m_nEffectId) : nullptr;
        if (effect && *effect) {
            AppendFilter(opts, L"-vf", effect);
            // Effect ids above 2 also set the pixel format to yuv420p.
            if (media->m_nEffectId > 2)
                opts.SetOption(L"-pix_fmt", L"yuv420p");
        } else {
            LogMessageA(kLogCategory, "clip effect %d unavailable: no effect filter added", media->m_nEffectId);
        }
    }
}

int ResolveAutoFramerate(double sourceRate, std::wstring& rate)
{
    // A value other than AUTO returns 0 and leaves rate as written.
    if (!EqualsNoCase(rate, L"AUTO"))
        return 0;
    // A source rate of 0 up to under 100 is kept (returns 1). Anything else, such as 120 or a
    // negative rate, is written as "25".
    if (sourceRate >= 0 && sourceRate < 100)
        return 1;
    rate = L"25";
    return 0;
}

std::wstring FrameRateText(double rate)
{
    // For 29.97, rate×1.001 is 29.99997, which is within 0.005 of 30, and 29.97 is not whole, so
    // the result is "30000/1001". 23.976 gives "24000/1001". 25 is whole and gives "25.000".
    const double ntsc = rate * 1.001;
    if (std::fabs(ntsc - std::round(ntsc)) < 0.005 && std::fabs(rate - std::round(rate)) > 0.01)
        return FormatW(L"%ld/1001", std::lround(ntsc) * 1000);
    return FixedText(rate, 3);
}

double FrameRateValue(const std::wstring& text)
{
    // "30000/1001" gives about 29.97. A divisor of 0 or below gives 0. Plain "25" gives 25, and
    // text without a number gives 0.
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    if (end && *end == L'/') {
        const double divisor = std::wcstod(end + 1, nullptr);
        return divisor > 0 ? value / divisor : 0;
    }
    return value;
}

std::string ByteOrderMarkEncoding(const std::wstring& path)
{
    // Zeroed first, so a short or unreadable file compares against zeros and yields an empty
    // result.
    char head[3] = {};
    std::ifstream(PathFromWide(path), std::ios::binary).read(head, sizeof head);
    const std::string_view mark(head, 3);
    // The UTF-8 mark is matched on all three bytes; the UTF-16 marks on their first two only.
    if (mark == "\xEF\xBB\xBF")
        return "UTF-8";
    if (mark.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    return mark.starts_with("\xFE\xFF") ? "UTF-16BE" : std::string();
}

bool BurnsFromSubtitleCopy(const VXM_SUBTITLE& subtitle, double seekStart)
{
    // A copy is used only for added files: an SSA or ASS script with a trim start above 0, or any
    // file marked UTF-16. An SRT with a UTF-8 mark burns from the original.
    return subtitle.m_bExternal && ((IsSsaFamily(SubtitleCodecOf(subtitle)) && seekStart > 0) ||
                                    ByteOrderMarkEncoding(subtitle.m_strFilePath).starts_with("UTF-16"));
}

VXM_SUBTITLE_STYLE SubtitleStyleFor(int codec)
{
    // Starts from the engine's subtitle style. A script also gets its own margins, and the default
    // position switches to the script's own.
    VXM_SUBTITLE_STYLE style = BuildSettings().subtitle;
    if (IsSsaFamily(codec)) {
        style.bOwnMargins = TRUE;
        if (style.nPosition == VXM_DEFAULT_SUB_POSITION)
            style.nPosition = VXM_SUB_POSITION_OWN;
    }
    return style;
}

int UndrawableChosenSubtitle(CVXMMediaBase* media, COutputProfile* profile)
{
    // Only a file's chosen embedded subtitle counts, with source tracks kept and not for profile
    // code 28.
    if (media->m_nMediaKind != 0 || profile->m_nSkipSourceTracks || profile->m_nProfileCode == 28 ||
        !media->m_pSelection || media->m_pSelection->m_nSubtitle < 0)
        return -1;
    // Sound alone has no picture to draw on.
    bool picture = false;
    // Picture is true when any command uses an engine other than MPlayer. An empty command list
    // leaves it false, so the result is -1.
    for (const auto& command : profile->m_lstCommands)
        picture = picture || command->m_nEngine != PROFILE_ENGINE_MPLAYER;
    const int index = media->m_pSelection->m_nSubtitle;
    const VXM_SUBTITLE* subtitle = media->GetSubtitleAt(index);
    if (!picture || !subtitle || subtitle->m_bExternal ||
        SubtitleDrawingOf(SubtitleCodecOf(*subtitle)) != ESubtitleDrawing::None)
        return -1;
    // Reached only for an embedded subtitle whose drawing kind is None.
    return index;
}

int UnheldChosenSubtitle(CVXMMediaBase* media, COutputProfile* profile)
{
    // The counterpart of UndrawableChosenSubtitle for profile code 28 only.
    if (media->m_nMediaKind != 0 || profile->m_nSkipSourceTracks || profile->m_nProfileCode != 28 ||
        !media->m_pSelection || media->m_pSelection->m_nSubtitle < 0)
        return -1;
    const int index = media->m_pSelection->m_nSubtitle;
    const VXM_SUBTITLE* subtitle = media->GetSubtitleAt(index);
    if (!subtitle || subtitle->m_bExternal)
        return -1;
    const int codec = SubtitleCodecOf(*subtitle);
    // The index is returned only for a codec Matroska cannot hold and that is not text.
    return MatroskaHolds(codec) || SubtitleDrawingOf(codec) == ESubtitleDrawing::Text ? -1 : index;
}

void AddTeletextAsText(CCmdOpts& opts, int codec)
{
    // Adds the teletext option only for a teletext codec; any other codec adds nothing.
    if (IsTeletext(codec))
        opts.SetOption(VXM_TELETEXT_AS_TEXT, L"%s", VXM_TELETEXT_AS_TEXT_VALUE);
}

std::string SubtitleCodePage(int codec)
{
    // An encoding of 1 or less, or a codec that is not plain text, yields empty.
    const int codePage = BuildSettings().subtitle.nEncoding;
    if (!IsPlainTextSubtitle(codec) || codePage <= 1)
        return {};
    const std::string name = CodePageIconvName(static_cast<unsigned>(codePage));
    // A code page whose iconv name is "UTF-8" also yields empty, so no recode option is written.
    return name == "UTF-8" ? std::string() : name;
}

void AddSubtitleCodePage(CCmdOpts& opts, int codec)
{
    // The iconv name is widened and written under VXM_SUBTITLE_CHARENC.
    if (const std::string name = SubtitleCodePage(codec); !name.empty())
        opts.SetOption(VXM_SUBTITLE_CHARENC, L"%s", Utf8ToWide(name).c_str());
}

int SubtitleCodecOf(const VXM_SUBTITLE& subtitle)
{
    // For an embedded track, m_nId2 holds the codec id.
    if (!subtitle.m_bExternal)
        return subtitle.m_nId2;
    std::wstring ext = GetFileNamePart(subtitle.m_strFilePath, FALSE);
    // The name part is lowered first, so "Movie.SRT" matches as srt. Any other ending gives
    // AV_CODEC_ID_NONE.
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (ext == L"ass")
        return AV_CODEC_ID_ASS;
    if (ext == L"ssa")
        return AV_CODEC_ID_SSA;
    if (ext == L"srt")
        return AV_CODEC_ID_SRT;
    return AV_CODEC_ID_NONE;
}
