/*
 * Decides how several media parts become one joined output and where each part falls on its
 * timeline. DecideJoin first tries OneRecording, which takes the parts as pieces of one MPEG
 * recording scanned by ScanMpegPiece and places them by that recording's clock. Otherwise, with a
 * profile, PlaceOneAfterAnother chains the parts from their records, and MeasureJoinedParts later
 * reads their real lengths and applies the trims. Without a profile, CopyOrConvert compares each
 * file's container and stream forms so they can be copied as they are, or marks the first part
 * that differs. JoinedParts builds the part list, and OneRecordingLength runs the first road for
 * its length only.
 */
#include "JoinDecision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "AvHandles.h"
#include "EngineLog.h"
#include "MediaFileOpen.h"
#include "MpegSplitScan.h"
#include "ProfileJobBuild.h"

namespace {

constexpr const char* kLogCategory = "JoinDecision";

// The index of the chosen record in the list, matched by pointer and counted from 0. It is -1 when
// nothing is chosen or the record is not in the list, so two parts with nothing chosen compare
// equal.
template <class T>
int PositionOf(const std::list<std::unique_ptr<T>>& list, const T* chosen)
{
    int position = 0;
    for (const auto& record : list) {
        if (record.get() == chosen)
            return position;
        ++position;
    }
    return -1;
}

// The same streams chosen, each the same of its kind (the pieces of one
// program stream list them in the order they meet them), of the same picture
// and sound.
bool SameStreams(CVXMMediaBase* a, CVXMMediaBase* b)
{
    const VXM_VIDEO_STREAM* va = a->FindSelectedVideoStream();
    const VXM_VIDEO_STREAM* vb = b->FindSelectedVideoStream();
    const VXM_AUDIO_TRACK* sa = a->FindSelectedAudioTrack();
    const VXM_AUDIO_TRACK* sb = b->FindSelectedAudioTrack();
    const VXM_SUBTITLE* ta = ChosenFileSubtitle(a);
    const VXM_SUBTITLE* tb = ChosenFileSubtitle(b);
    auto selected = [](const CVXMMediaBase* m, int VXM_STREAM_SELECTION::*field) {
        return m->m_pSelection ? m->m_pSelection.get()->*field : -1;
    };
    // `!va != !vb` compares only whether each side has a choice; the position checks then require
    // the chosen record at the same index in both lists. Subtitle list sizes are compared only
    // when a subtitle is chosen.
    if (!va != !vb || !sa != !sb || a->m_lstVideo.size() != b->m_lstVideo.size() ||
        a->m_lstAudio.size() != b->m_lstAudio.size() || a->m_bHasAudio != b->m_bHasAudio ||
        PositionOf(a->m_lstVideo, va) != PositionOf(b->m_lstVideo, vb) ||
        PositionOf(a->m_lstAudio, sa) != PositionOf(b->m_lstAudio, sb) ||
        PositionOf(a->m_lstSubtitle, ta) != PositionOf(b->m_lstSubtitle, tb) ||
        (ta && a->m_lstSubtitle.size() != b->m_lstSubtitle.size()) ||
        selected(a, &VXM_STREAM_SELECTION::m_nVideo) != selected(b, &VXM_STREAM_SELECTION::m_nVideo) ||
        selected(a, &VXM_STREAM_SELECTION::m_nAudio) != selected(b, &VXM_STREAM_SELECTION::m_nAudio))
        return false;
    // Frame rates within 0.01 count as equal: 29.97 and 29.976 match, while 25 and 25.02 do not.
    if (va && (va->m_strCodecName != vb->m_strCodecName || va->m_nWidth != vb->m_nWidth ||
               va->m_nHeight != vb->m_nHeight || std::fabs(va->m_dFrameRate - vb->m_dFrameRate) > 0.01))
        return false;
    // Sound must agree in codec, sample rate and channels, and neither side may come from an
    // external file.
    return !sa || (sa->m_strCodecName == sb->m_strCodecName && sa->m_nSampleRate == sb->m_nSampleRate &&
                   sa->m_nChannels == sb->m_nChannels && !sa->m_bExternal && !sb->m_bExternal);
}

// The same picture treatment: a part's own crop, turn, colours, effect, 3D or
// watermark would be lost on the one encode.
bool SameTreatment(const CVXMMediaBase* a, const CVXMMediaBase* b)
{
    // Watermarks are compared only by whether each one is on, not by their image or text.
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
    // `cut` only receives what GetSelectedSubtitle writes; the test uses just whether it finds a
    // subtitle for the profile's code.
    VXM_SUBTITLE cut;
    const VXM_SUBTITLE* subtitle = ChosenFileSubtitle(media);
    const int sound = media->m_pSelection ? media->m_pSelection->m_nAudio : -1;
    const VXM_AUDIO_TRACK* track = sound >= 0 ? media->GetAudioTrackAt(sound) : nullptr;
    return media->m_nMediaKind == 0 && media->m_strInputOptions.empty() && media->m_nStartTime == 0 &&
           !media->EndsBeforeSourceEnd() && media->Get3DState() == -1 && !(subtitle && subtitle->m_bExternal) &&
           !(track && track->m_bExternal) && !GetSelectedSubtitle(media, cut, profile->m_nProfileCode);
}

int TicksToMs(std::int64_t ticks)
{
    // Multiplying before dividing keeps precision, and the result is truncated: kMpegClockRate
    // ticks give 1000 ms, and half of that gives 500.
    return static_cast<int>(ticks * 1000 / kMpegClockRate);
}

// The pieces of one recording, placed on its clock.
bool OneRecording(const std::vector<CVXMMediaBase*>& parts, COutputProfile* profile, VXM_JOIN_DECISION& out)
{
    // Each part must be of media kind 0. With a profile, each must also be a whole file with the
    // same streams and treatment as the first part; without one, only the kind is checked.
    for (CVXMMediaBase* part : parts)
        if (part->m_nMediaKind != 0 ||
            (profile && (!WholeFile(part, profile) || !SameStreams(parts[0], part) || !SameTreatment(parts[0], part))))
            return false;
    std::vector<VXM_MPEG_PIECE> pieces;
    for (CVXMMediaBase* part : parts) {
        const std::optional<VXM_MPEG_PIECE> piece = ScanMpegPiece(part->m_strSourcePath);
        if (!piece)
            return false;
        if (!pieces.empty()) {
            const VXM_MPEG_PIECE& before = pieces.back();
            // Each piece must keep the packet size and stream set of the piece before it.
            if (piece->packetSize != before.packetSize || piece->streams != before.streams) {
                LogMessageW(kLogCategory, L"%s carries other streams than the piece before it",
                            part->m_strSourcePath.c_str());
                return false;
            }
            // A gap of more than kMpegClockRate ticks, or one second, between one piece's last
            // clock and the next piece's first breaks the chain.
            if (std::llabs(ClockDelta(before.last, piece->first)) > kMpegClockRate)
                return false;
        }
        pieces.push_back(*piece);
    }
    // A single scanned piece is not a join.
    if (pieces.size() < 2)
        return false;
    const VXM_MPEG_PIECE& last = pieces.back();
    // The last piece lasts as its probe says, unless it was replaced since.
    int lastLength = TicksToMs(ClockDelta(last.first, last.last));
    // The probe's length replaces the scanned one only when they differ by under 2000 ms. If the
    // scan gives 60000, a probe of 61500 is used, but a probe of 63000 leaves 60000.
    if (const int probed = parts.back()->m_nDuration; probed > 0 && std::abs(probed - lastLength) < 2000)
        lastLength = probed;
    out.road = EJoinRoad::OneRecording;
    out.packetSize = pieces.front().packetSize;
    // The total runs from the first piece's start to the last piece's start, plus the last piece's
    // length.
    out.lengthMs = TicksToMs(ClockDelta(pieces.front().first, last.first)) + lastLength;
    // The picture and sound flags of the first part are given to every part.
    const bool picture = parts[0]->m_bHasVideo && !parts[0]->m_lstVideo.empty();
    const bool sound = parts[0]->m_bHasAudio && !parts[0]->m_bNoAudio;
    // Each part runs from its piece's clock offset to the next piece's offset, and the last part
    // runs to the total; a negative span becomes 0. Pieces at 0, 30000 and 60500 ms with a total
    // of 90000 give spans of 30000, 30500 and 29500.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int start = TicksToMs(ClockDelta(pieces.front().first, pieces[i].first));
        const int end = i + 1 < pieces.size() ? TicksToMs(ClockDelta(pieces.front().first, pieces[i + 1].first))
                                              : out.lengthMs;
        out.parts.push_back({parts[i]->m_strSourcePath, start, std::max(0, end - start), picture, sound});
    }
    return true;
}

// ---- the sources as they are, for a copy ----

struct STREAM_FORM {
    // The form of one stream that must be equal across parts for a copy. Fields that a kind does
    // not use keep their defaults, so equality compares only what that kind fills.
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = 0, width = 0, height = 0, format = -1, sampleRate = 0, channels = 0;
    double rate = 0;
    std::string extradata;  // a picture's: its decoder's set-up
    bool operator==(const STREAM_FORM& o) const
    {
        // Rates within 0.01 count as equal; extradata must match byte for byte.
        return type == o.type && codec == o.codec && profile == o.profile && width == o.width &&
               height == o.height && format == o.format && sampleRate == o.sampleRate && channels == o.channels &&
               std::fabs(rate - o.rate) < 0.01 && extradata == o.extradata;
    }
};

// The container name of a file, its streams grouped by kind and its length in milliseconds.
struct FILE_FORM {
    std::string format;
    std::vector<AVMediaType> order;      // every stream's kind, as the file lists them
    std::vector<STREAM_FORM> streams;    // pictures, sounds, subtitles in that order
    int lengthMs = 0;                    // of its picture, else of its sound, else its own
    // True when the file already lists its streams as pictures, then sounds, then subtitles. A
    // cover picture is recorded as an attachment, and data streams are in `order` but not in
    // `streams`, so either makes this false.
    bool Ordered() const
    {
        if (order.size() != streams.size())
            return false;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] != streams[i].type)
                return false;
        return true;
    }
};

std::optional<FILE_FORM> ReadForm(const std::wstring& path)
{
    const CAvInputPtr input = OpenMediaFile(path);
    if (!input)
        return std::nullopt;
    FILE_FORM form;
    form.format = input->iformat->name;
    // Starts from the container length, converted from microseconds, which the best sound stream's
    // length and then the best picture stream's length overwrite when known, so the picture's
    // length wins.
    form.lengthMs = input->duration > 0 ? static_cast<int>(input->duration / 1000) : 0;
    for (AVMediaType type : {AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO}) {
        const int index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
        const AVStream* st = index >= 0 ? input->streams[index] : nullptr;
        if (st && st->duration > 0 && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            form.lengthMs = static_cast<int>(av_rescale_q(st->duration, st->time_base, {1, 1000}));
    }
    // Grouped by kind, in file order within each kind; cover pictures and streams of any other
    // kind are left out.
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}) {
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* st = input->streams[i];
            const AVCodecParameters* par = st->codecpar;
            if (par->codec_type != type || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            STREAM_FORM s;
            s.type = type;
            s.codec = par->codec_id;
            if (type == AVMEDIA_TYPE_VIDEO) {
                s.profile = par->profile;
                s.width = par->width;
                s.height = par->height;
                s.format = par->format;
                s.rate = av_q2d(av_guess_frame_rate(input.get(), const_cast<AVStream*>(st), nullptr));
                if (par->extradata)
                    s.extradata.assign(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
            } else if (type == AVMEDIA_TYPE_AUDIO) {
                s.format = par->format;
                s.sampleRate = par->sample_rate;
                s.channels = par->ch_layout.nb_channels;
            }
            form.streams.push_back(s);
        }
    }
    // Every stream is recorded in file order, with a cover picture marked as an attachment so that
    // it never matches a picture.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        form.order.push_back((st->disposition & AV_DISPOSITION_ATTACHED_PIC) ? AVMEDIA_TYPE_ATTACHMENT
                                                                             : st->codecpar->codec_type);
    }
    return form;
}

// A part's own length after its trim.
int TrimmedLength(const VXM_JOIN_PART& part, int length)
{
    // A trimEnd of 0 means no end trim. For a length of 60000 and a trimStart of 5000, a trimEnd
    // of 50000 gives 45000, and a trimEnd of 70000 is clamped to 60000 and gives 55000; a
    // trimStart past the end gives 0.
    const int end = part.trimEnd > 0 ? std::min(part.trimEnd, length) : length;
    return std::max(0, end - part.trimStart);
}

// The parts one after the other as their records say, to be measured.
void PlaceOneAfterAnother(const std::vector<CVXMMediaBase*>& parts, VXM_JOIN_DECISION& out)
{
    for (CVXMMediaBase* part : parts) {
        // Each part starts at 0 with its recorded length. A part of non-zero media kind is marked
        // measured, so MeasureJoinedParts keeps its recorded length instead of reading the file.
        VXM_JOIN_PART placed{part->m_strSourcePath, 0, part->m_nDuration, part->m_bHasVideo != 0,
                             part->m_bHasAudio != 0 && !part->m_bNoAudio};
        placed.trimStart = part->m_nStartTime;
        placed.trimEnd = part->EndsBeforeSourceEnd() ? part->m_nEndTime : 0;
        placed.measured = part->m_nMediaKind != 0;
        out.parts.push_back(placed);
        out.lengthMs += TrimmedLength(placed, placed.lengthMs);
    }
}

bool Holds(const FILE_FORM& form, AVMediaType type)
{
    for (const STREAM_FORM& s : form.streams)
        if (s.type == type)
            return true;
    return false;
}

void CopyOrConvert(const std::vector<CVXMMediaBase*>& parts, VXM_JOIN_DECISION& out)
{
    // Streams are copied as they come, unread before, placed as their records say.
    const auto stream = [](const CVXMMediaBase* part) { return IsStreamSource(part->m_strSourcePath); };
    // One stream source among the parts sends every part down the copy road, placed back to back
    // by recorded lengths and with no file read.
    if (std::any_of(parts.begin(), parts.end(), stream)) {
        out.road = EJoinRoad::Copy;
        for (const CVXMMediaBase* part : parts) {
            out.parts.push_back({part->m_strSourcePath, out.lengthMs, part->m_nDuration, part->m_bHasVideo != 0,
                                 part->m_bHasAudio != 0});
            out.lengthMs += part->m_nDuration;
        }
        return;
    }
    std::vector<FILE_FORM> forms;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::optional<FILE_FORM> form = ReadForm(parts[i]->m_strSourcePath);
        // A part that cannot be read, or has no picture, sound or subtitle stream, sets `differs`
        // to its index and returns before the road is set to Copy.
        if (!form || form->streams.empty()) {
            LogMessageW(kLogCategory, L"%s cannot be read for a join", parts[i]->m_strSourcePath.c_str());
            out.differs = static_cast<int>(i);
            return;
        }
        // Each file must match the first file's container name and stream forms exactly, including
        // their order within each kind.
        if (!forms.empty() && (form->format != forms[0].format || form->streams != forms[0].streams)) {
            LogMessageW(kLogCategory, L"%s is not of the format or streams of %s", parts[i]->m_strSourcePath.c_str(),
                        parts[0]->m_strSourcePath.c_str());
            out.differs = static_cast<int>(i);
            return;
        }
        forms.push_back(std::move(*form));
    }
    out.road = EJoinRoad::Copy;
    // When the files do not all list their streams in the same order, each file not already in
    // grouped order is added to `reorder`.
    bool alike = true;
    for (const FILE_FORM& form : forms)
        alike = alike && form.order == forms[0].order;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (!alike && !forms[i].Ordered())
            out.reorder.push_back(i);
        // Each part starts where the one before it ends, with the length that ReadForm measured.
        out.parts.push_back({parts[i]->m_strSourcePath, out.lengthMs, forms[i].lengthMs,
                             Holds(forms[i], AVMEDIA_TYPE_VIDEO), Holds(forms[i], AVMEDIA_TYPE_AUDIO)});
        out.lengthMs += forms[i].lengthMs;
    }
}

}  // namespace

// Sets each part's final length and start. An unmeasured file part reads its length from the file,
// while a stream source or an unreadable file keeps its recorded length. The trim is then applied,
// and starts follow one another from 0.
void MeasureJoinedParts(VXM_JOIN_DECISION& decision)
{
    decision.lengthMs = 0;
    for (VXM_JOIN_PART& part : decision.parts) {
        int length = part.lengthMs;
        if (!part.measured) {
            // As long as its picture (or sound) lasts: a container's own length
            // may count from the stream's start or hold a sound past the picture.
            // A stream is as its records say.
            const std::optional<FILE_FORM> form =
                IsStreamSource(part.source) ? std::nullopt : ReadForm(part.source);
            length = form && form->lengthMs > 0 ? form->lengthMs : length;
            part.measured = true;
        }
        part.lengthMs = TrimmedLength(part, length);
        // Trims are cleared once applied, so a second call does not cut the same part again.
        part.trimStart = part.trimEnd = 0;
        part.startMs = decision.lengthMs;
        decision.lengthMs += part.lengthMs;
    }
}

// The joined length in milliseconds when the parts form one recording, else -1.
int OneRecordingLength(const std::vector<CVXMMediaBase*>& parts, COutputProfile* profile)
{
    VXM_JOIN_DECISION decision;
    return OneRecording(parts, profile, decision) ? decision.lengthMs : -1;
}

// The media comes first, followed by its join list. Any item that is not a CVXMMediaBase empties
// the whole list.
std::vector<CVXMMediaBase*> JoinedParts(CVXMMediaBase* media)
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

// The source paths are always filled. OneRecording's result stands when it succeeds; otherwise a
// profile chooses placement from records, and without a profile the files are compared for a copy.
VXM_JOIN_DECISION DecideJoin(const std::vector<CVXMMediaBase*>& parts, COutputProfile* profile)
{
    VXM_JOIN_DECISION decision;
    for (const CVXMMediaBase* part : parts)
        decision.sources.push_back(part->m_strSourcePath);
    if (OneRecording(parts, profile, decision))
        return decision;
    if (profile)
        PlaceOneAfterAnother(parts, decision);
    else
        CopyOrConvert(parts, decision);
    return decision;
}
