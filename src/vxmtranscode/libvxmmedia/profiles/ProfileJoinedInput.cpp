// A join of pieces of one transport stream (the segments a player saves of a
// live stream) is read as that stream: one input of the pieces' bytes in
// order, on the stream's own clock, encoded once. Encoding each piece alone
// and copying the pieces together adds every piece's encoder delay and
// padding to the sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "EngineLog.h"
#include "PartialOutput.h"
#include "ProfileJobBuild.h"
#include "ToolFiles.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr const char* kLogCategory = "JobBuild";
constexpr std::int64_t kClockWrap = std::int64_t(1) << 33;  // 90 kHz stamps of 33 bits
constexpr std::int64_t kClockRate = 90000;
// How much of a piece's head and tail is read for its stamps.
constexpr std::streamoff kSniffBytes = 192 * 512;

// b - a on the 33-bit clock, the short way round.
std::int64_t ClockDelta(std::int64_t a, std::int64_t b)
{
    std::int64_t d = (b - a) % kClockWrap;
    if (d >= kClockWrap / 2)
        d -= kClockWrap;
    else if (d < -kClockWrap / 2)
        d += kClockWrap;
    return d;
}

// The presentation stamps a piece starts and ends with.
struct CLOCK_SPAN {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The stamp of a packet that starts a picture or sound packet, if it has one.
std::optional<std::int64_t> PacketStamp(const unsigned char* p)
{
    if (p[0] != 0x47 || !(p[1] & 0x40))
        return std::nullopt;
    const int control = (p[3] >> 4) & 3;
    const int at = 4 + ((control & 2) ? 1 + p[4] : 0);
    if (!(control & 1) || at + 14 > 188)
        return std::nullopt;
    const unsigned char* pes = p + at;
    const bool media = (pes[3] & 0xE0) == 0xC0 || (pes[3] & 0xF0) == 0xE0 || pes[3] == 0xBD;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !media || !(pes[7] & 0x80))
        return std::nullopt;
    return (std::int64_t(pes[9] >> 1 & 7) << 30) | (std::int64_t(pes[10]) << 22) | (std::int64_t(pes[11] >> 1) << 15) |
           (std::int64_t(pes[12]) << 7) | (pes[13] >> 1);
}

// The stamps of a transport stream file (packets of 188 bytes, or of 192 with
// a time code before each); none for any other file.
std::optional<CLOCK_SPAN> TransportStreamSpan(const std::wstring& path)
{
    std::ifstream in(PathFromWide(path), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min(size, kSniffBytes)));
    if (head.size() < 3 * 192 || !in.seekg(0) || !in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return std::nullopt;
    int stride = 0;
    for (int candidate : {188, 192}) {
        const int sync = candidate - 188;
        if (head[sync] == 0x47 && head[sync + candidate] == 0x47 && head[sync + 2 * candidate] == 0x47)
            stride = candidate;
    }
    if (stride == 0)
        return std::nullopt;
    // Earliest of the head, latest of the tail, told against the first stamp
    // found so that a wrap of the clock inside the window does not matter.
    std::optional<std::int64_t> reference;
    std::int64_t earliest = 0, latest = 0;
    auto walk = [&](const std::vector<unsigned char>& bytes, bool start) {
        for (std::size_t at = stride - 188; at + 188 <= bytes.size(); at += stride) {
            const std::optional<std::int64_t> stamp = PacketStamp(&bytes[at]);
            if (!stamp)
                continue;
            if (!reference)
                reference = *stamp;
            const std::int64_t d = ClockDelta(*reference, *stamp);
            if (start)
                earliest = std::min(earliest, d);
            latest = std::max(latest, d);
        }
    };
    walk(head, true);
    const std::streamoff tail = std::max<std::streamoff>(0, (size - kSniffBytes) / stride * stride);
    std::vector<unsigned char> end(static_cast<std::size_t>(size - tail));
    if (!reference || !in.seekg(tail) || !in.read(reinterpret_cast<char*>(end.data()), end.size()))
        return std::nullopt;
    latest = 0;
    walk(end, false);
    return CLOCK_SPAN{(*reference + earliest + kClockWrap) % kClockWrap, (*reference + latest) % kClockWrap};
}

int ChosenSubtitleId(CVXMMediaBase* media)
{
    const VXM_SUBTITLE* subtitle = ChosenFileSubtitle(media);
    return subtitle ? subtitle->m_nId : -1;
}

// The same streams chosen of the same kind of picture and sound.
bool SameStreams(CVXMMediaBase* a, CVXMMediaBase* b)
{
    const VXM_VIDEO_STREAM* va = a->FindSelectedVideoStream();
    const VXM_VIDEO_STREAM* vb = b->FindSelectedVideoStream();
    const VXM_AUDIO_TRACK* sa = a->FindSelectedAudioTrack();
    const VXM_AUDIO_TRACK* sb = b->FindSelectedAudioTrack();
    auto selected = [](const CVXMMediaBase* m, int VXM_STREAM_SELECTION::*field) {
        return m->m_pSelection ? m->m_pSelection.get()->*field : -1;
    };
    if (!va != !vb || !sa != !sb || a->m_lstVideo.size() != b->m_lstVideo.size() ||
        a->m_lstAudio.size() != b->m_lstAudio.size() || a->m_lstSubtitle.size() != b->m_lstSubtitle.size() ||
        a->m_nVideoStreamIndex != b->m_nVideoStreamIndex || a->m_nAudioTrackId != b->m_nAudioTrackId ||
        ChosenSubtitleId(a) != ChosenSubtitleId(b) || a->m_bHasAudio != b->m_bHasAudio ||
        selected(a, &VXM_STREAM_SELECTION::m_nVideo) != selected(b, &VXM_STREAM_SELECTION::m_nVideo) ||
        selected(a, &VXM_STREAM_SELECTION::m_nAudio) != selected(b, &VXM_STREAM_SELECTION::m_nAudio))
        return false;
    if (va && (va->m_strCodecName != vb->m_strCodecName || va->m_nWidth != vb->m_nWidth ||
               va->m_nHeight != vb->m_nHeight || std::fabs(va->m_dFrameRate - vb->m_dFrameRate) > 0.01 ||
               va->m_nStreamIndex != vb->m_nStreamIndex))
        return false;
    return !sa || (sa->m_strCodecName == sb->m_strCodecName && sa->m_nSampleRate == sb->m_nSampleRate &&
                   sa->m_nChannels == sb->m_nChannels && sa->m_nId == sb->m_nId && !sa->m_bExternal &&
                   !sb->m_bExternal);
}

// The same picture treatment: a part's own crop, turn, colours, effect, 3D or
// watermark would be lost on the one encode.
bool SameTreatment(const CVXMMediaBase* a, const CVXMMediaBase* b)
{
    return a->m_nCropLeft == b->m_nCropLeft && a->m_nCropTop == b->m_nCropTop && a->m_nCropWidth == b->m_nCropWidth &&
           a->m_nCropHeight == b->m_nCropHeight && a->m_nBrightness == b->m_nBrightness &&
           a->m_nContrast == b->m_nContrast && a->m_nSaturation == b->m_nSaturation &&
           a->m_nEffectId == b->m_nEffectId && a->m_nRotate == b->m_nRotate &&
           a->m_bFlipVertical == b->m_bFlipVertical && a->m_bFlipHorizontal == b->m_bFlipHorizontal &&
           a->m_bRotateFirst == b->m_bRotateFirst && a->Get3DState() == b->Get3DState() &&
           a->m_wmImage.m_bEnabled == b->m_wmImage.m_bEnabled && a->m_wmText.m_bEnabled == b->m_wmText.m_bEnabled &&
           a->m_bNoAudio == b->m_bNoAudio && a->m_bNoSubtitle == b->m_bNoSubtitle;
}

// A plain file converted whole from its own streams: no subtitle to cut out,
// no subtitle or sound file added beside it.
bool WholeFile(CVXMMediaBase* media, COutputProfile* profile)
{
    VXM_SUBTITLE cut;
    const VXM_SUBTITLE* subtitle = ChosenFileSubtitle(media);
    const int sound = media->m_pSelection ? media->m_pSelection->m_nAudio : -1;
    const VXM_AUDIO_TRACK* track = sound >= 0 ? media->GetAudioTrackAt(sound) : nullptr;
    return media->m_nMediaKind == 0 && media->m_strInputOptions.empty() && media->m_nStartTime == 0 &&
           !media->EndsBeforeSourceEnd() && media->Get3DState() == -1 && !(subtitle && subtitle->m_bExternal) &&
           !(track && track->m_bExternal) && !GetSelectedSubtitle(media, cut, profile->m_nProfileCode);
}

// The media and the parts joined to it; empty when a part is none of this engine's.
std::vector<CVXMMediaBase*> JoinParts(CVXMMediaBase* media)
{
    std::vector<CVXMMediaBase*> parts{media};
    for (IVXMMedia* item : media->m_lstJoin) {
        auto* part = dynamic_cast<CVXMMediaBase*>(item);
        if (!part)
            return {};
        parts.push_back(part);
    }
    return parts;
}

// The sources when the parts are pieces of one transport stream, each going
// on where the one before ended; empty otherwise.
std::vector<std::wstring> StreamPieces(CVXMMediaBase* media, COutputProfile* profile)
{
    const std::vector<CVXMMediaBase*> parts = JoinParts(media);
    if (parts.empty())
        return {};
    std::vector<std::wstring> sources;
    std::optional<CLOCK_SPAN> before;
    for (CVXMMediaBase* part : parts) {
        if (!WholeFile(part, profile) || !SameStreams(media, part) || !SameTreatment(media, part))
            return {};
        const std::optional<CLOCK_SPAN> span = TransportStreamSpan(part->m_strSourcePath);
        if (!span || (before && std::llabs(ClockDelta(before->last, span->first)) > kClockRate))
            return {};
        before = span;
        sources.push_back(part->m_strSourcePath);
    }
    return sources;
}

}  // namespace

std::wstring JoinedStreamInput(CVXMMediaBase* media, COutputProfile* profile)
{
    const std::vector<std::wstring> sources = StreamPieces(media, profile);
    if (sources.empty())
        return {};
    const std::wstring list = RecordPartialPath(EngineTempFolder() + L"/join.txt");
    if (WriteConcatList(sources, list, EConcatList::Protocol) != 0) {
        DropPartialOutput(list);
        return {};
    }
    media->m_vecJobTempFiles.push_back(list);
    LogMessageW(kLogCategory, L"%s: the %zu parts are pieces of one stream, read as one input",
                media->m_strSourcePath.c_str(), sources.size());
    return L"concatf:" + FileInputName(list);
}

std::wstring JoinSilenceSource(CVXMMediaBase* media)
{
    for (CVXMMediaBase* part : JoinParts(media)) {
        if (!part->m_bHasAudio)
            continue;
        const VXM_AUDIO_TRACK* sound = part->FindSelectedAudioTrack();
        if (!sound && !part->m_lstAudio.empty())
            sound = part->m_lstAudio.front().get();
        const int rate = sound && sound->m_nSampleRate > 0 ? sound->m_nSampleRate : 48000;
        return FormatW(L"anullsrc=r=%d:cl=%s", rate, sound && sound->m_nChannels == 1 ? L"mono" : L"stereo");
    }
    return {};
}
