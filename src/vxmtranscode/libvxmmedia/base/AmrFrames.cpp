#include "AmrFrames.h"

namespace {

// Bytes of each frame type (header byte included): speech modes, the
// comfort-noise frame, types no codec sends (a header alone) and "no data".
constexpr uint8_t kNarrowBytes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 1, 1, 1, 1, 1, 1, 1};
constexpr uint8_t kWideBytes[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 1, 1, 1, 1, 1, 1};
constexpr int kFrameMs = 20;

}  // namespace

int AmrFrameBytes(AVCodecID codec, uint8_t header)
{
    const int type = (header >> 3) & 0x0f;
    if (codec == AV_CODEC_ID_AMR_NB) return kNarrowBytes[type];
    if (codec == AV_CODEC_ID_AMR_WB) return kWideBytes[type];
    return 0;
}

std::vector<CAvPacketPtr> SplitAmrPacket(AVCodecID codec, const AVPacket* pkt, AVRational time_base)
{
    std::vector<CAvPacketPtr> frames;
    const int first = pkt && pkt->data && pkt->size > 0 ? AmrFrameBytes(codec, pkt->data[0]) : 0;
    if (first <= 0 || first >= pkt->size) return frames;
    const int64_t frameTicks = av_rescale_q(kFrameMs, AVRational{1, 1000}, time_base);
    int at = 0;
    for (int64_t index = 0; at < pkt->size; index++) {
        const int bytes = AmrFrameBytes(codec, pkt->data[at]);
        if (bytes > pkt->size - at) break;  // a frame cut short decodes to nothing
        CAvPacketPtr frame(av_packet_clone(pkt));
        if (!frame) break;
        // The data stays in the packet's buffer: a frame is a window on it.
        frame->data += at;
        frame->size = bytes;
        const int64_t offset = av_rescale_q(index * kFrameMs, AVRational{1, 1000}, time_base);
        if (frame->pts != AV_NOPTS_VALUE) frame->pts += offset;
        if (frame->dts != AV_NOPTS_VALUE) frame->dts += offset;
        frame->duration = frameTicks;
        if (index > 0) av_packet_free_side_data(frame.get());
        frames.push_back(std::move(frame));
        at += bytes;
    }
    return frames;
}
