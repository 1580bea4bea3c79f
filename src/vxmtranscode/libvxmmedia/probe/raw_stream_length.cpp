#include "raw_stream_length.h"

#include <cstring>

#include "AvHandles.h"

namespace {

// Inputs that are one stream with no container: their length is counted.
constexpr const char* kRawFormats[] = {
    // video
    "h264", "hevc", "m4v", "obu", "mpegvideo", "cavsvideo", "avs2", "avs3", "vc1", "h261", "h263", "dirac",
    // audio
    "aac", "loas", "mp3", "ac3", "eac3", "dts", "truehd", "mlp"};

bool IsRawFormat(const AVInputFormat* format)
{
    for (const char* name : kRawFormats)
        if (format && strcmp(format->name, name) == 0) return true;
    return false;
}

// A packet of no length of its own lasts one frame of the stream's rate.
int64_t FramePeriod(const AVStream* st)
{
    for (const AVRational rate : {st->avg_frame_rate, st->r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_rescale_q(1, av_inv_q(rate), st->time_base);
    return 0;
}

// The one stream of the input besides a cover picture (an MP3's tag may
// hold one), or null.
const AVStream* OnlyStream(const AVFormatContext* ic)
{
    const AVStream* only = nullptr;
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        if (ic->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        if (only) return nullptr;
        only = ic->streams[i];
    }
    return only;
}

}  // namespace

int64_t CountedRawLength(AVFormatContext* ic)
{
    // A length the stream itself states (a frame count) stands; only a file
    // on disk is read to its end (a live stream has none).
    if (!ic || !IsRawFormat(ic->iformat) ||
        (ic->duration != AV_NOPTS_VALUE && ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE))
        return -1;
    const char* protocol = avio_find_protocol_name(ic->url);
    if (!protocol || strcmp(protocol, "file") != 0) return -1;
    const AVStream* st = OnlyStream(ic);
    if (!st) return -1;
    const int64_t period = FramePeriod(st);
    CAvPacketPtr packet(av_packet_alloc());
    if (!packet) return -1;
    // Packets the stream-info search read come first, from the start.
    int64_t total = 0;
    int err = 0;
    while ((err = av_read_frame(ic, packet.get())) >= 0) {
        if (packet->stream_index == st->index) total += packet->duration > 0 ? packet->duration : period;
        av_packet_unref(packet.get());
    }
    if (err == AVERROR_EXIT || total <= 0) return -1;
    return av_rescale_q(total, st->time_base, AV_TIME_BASE_Q);
}
