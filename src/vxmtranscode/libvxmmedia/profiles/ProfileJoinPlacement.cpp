// Where a join puts its parts, read from the written parts right before the
// join. A part's sound goes on from the sound of the part before it, keeping
// its own distance to its picture (a sound that starts before its picture, as
// in the pieces of one stream, fills the end of the part before), unless its
// picture would then cover the last frame of the part before: then the picture
// goes on from that frame's end, and the gap in the sound is silence.
#include <algorithm>
#include <cmath>

#include "AvHandles.h"
#include "MediaFileOpen.h"
#include "EngineLog.h"
#include "ProfileMuxSteps.h"
#include "ToolFiles.h"
#include "VXMUtils.h"

namespace {

constexpr const char* kLogCategory = "JoinPlacement";
constexpr int64_t kTailSeconds = 3;

// One stream of a part, in seconds from the part's start.
struct STREAM_SPAN {
    int index = -1;  // -1: the part has none
    double start = 0, end = 0;
};

struct PART_SPAN {
    STREAM_SPAN picture, sound;
    double frame = 0;  // the duration of its last frames; 0 unknown
    // Where a stream of the part starts and ends: its own, else the other's.
    double Start(bool picturesFirst) const
    {
        const STREAM_SPAN& first = picturesFirst ? picture : sound;
        return first.index >= 0 ? first.start : (picturesFirst ? sound : picture).start;
    }
    double End(bool picturesFirst) const
    {
        const STREAM_SPAN& first = picturesFirst ? picture : sound;
        return first.index >= 0 ? first.end : (picturesFirst ? sound : picture).end;
    }
};

double Seconds(int64_t value, AVRational base)
{
    return value * av_q2d(base);
}

// Reads the part's packets from where the input stands: the ends of its
// streams and, with `starts`, their first times (seconds of the file's clock).
void ReadPackets(AVFormatContext* input, PART_SPAN& span, bool starts)
{
    const CAvPacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(input, packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        for (STREAM_SPAN* own : {&span.picture, &span.sound}) {
            if (own->index != packet->stream_index || at == AV_NOPTS_VALUE)
                continue;
            own->end = std::max(own->end, Seconds(at + packet->duration, stream->time_base));
            if (starts)
                own->start = std::min(own->start, Seconds(at, stream->time_base));
        }
        if (packet->stream_index == span.picture.index)
            span.frame = std::max(span.frame, Seconds(packet->duration, stream->time_base));
        av_packet_unref(packet.get());
    }
}

// False when the part cannot be read. Its start is the file's; a part too
// short for the reader to settle one (a few frames) is placed from the times
// of its own packets.
bool MeasurePart(const std::wstring& path, PART_SPAN& span)
{
    const CAvInputPtr input = OpenMediaFile(path);
    if (!input)
        return false;
    const bool known = input->start_time != AV_NOPTS_VALUE;
    const double fileStart = known ? Seconds(input->start_time, AV_TIME_BASE_Q) : HUGE_VAL;
    for (auto [own, type] : {std::pair{&span.picture, AVMEDIA_TYPE_VIDEO}, {&span.sound, AVMEDIA_TYPE_AUDIO}}) {
        own->index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
        own->start = fileStart;
        if (own->index < 0 || !known)
            continue;
        const AVStream* stream = input->streams[own->index];
        if (stream->start_time != AV_NOPTS_VALUE)
            own->start = Seconds(stream->start_time, stream->time_base);
    }
    // The ends, from the part's last seconds (a stated duration may leave
    // the last frame out), or from all of it.
    if (known && input->duration > 0) {
        const int64_t tail = input->start_time + input->duration - kTailSeconds * AV_TIME_BASE;
        avformat_seek_file(input.get(), -1, INT64_MIN, tail, tail, 0);
    }
    for (STREAM_SPAN* own : {&span.picture, &span.sound})
        own->end = -HUGE_VAL;
    ReadPackets(input.get(), span, !known);
    double start = fileStart;
    for (const STREAM_SPAN* own : {&span.picture, &span.sound})
        if (own->index >= 0)
            start = std::min(start, own->start);
    if (!std::isfinite(start))
        return false;  // no packet says where it starts
    for (STREAM_SPAN* own : {&span.picture, &span.sound}) {
        own->start = std::isfinite(own->start) ? std::max(0.0, own->start - start) : 0;
        own->end = std::isfinite(own->end) ? std::max(0.0, own->end - start) : 0;
    }
    return true;
}

// How long `part` lasts before `next` starts. The last frame may be cut
// short by the next picture, but keeps more than half its length: on a clock
// of whole frames the next picture then falls on the frame after it.
double Spacing(const PART_SPAN& part, const PART_SPAN& next)
{
    const double byPicture = part.End(true) - next.Start(true);
    const double bySound = part.End(false) - next.Start(false);
    return std::max(bySound, byPicture - part.frame * 0.45);
}

}  // namespace

int PlaceJoinParts(const std::wstring& listPath, const std::vector<std::wstring>& parts)
{
    std::vector<PART_SPAN> spans(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!MeasurePart(parts[i], spans[i])) {
            LogMessageW(kLogCategory, L"the join's part %s cannot be read", parts[i].c_str());
            return -1;
        }
    }
    std::vector<double> durations(parts.size(), 0.0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size())
            durations[i] = std::max(0.0, Spacing(spans[i], spans[i + 1]));
        LogMessageW(kLogCategory, L"part %zu: picture %.3f to %.3f s, sound %.3f to %.3f s, placed for %.3f s", i,
                    spans[i].picture.start, spans[i].picture.end, spans[i].sound.start, spans[i].sound.end,
                    durations[i]);
    }
    return WriteConcatList(parts, listPath, EConcatList::Demuxer, durations);
}
