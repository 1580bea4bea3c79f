// Burn-in of a bitmap subtitle stream ("sst") into the encoded picture.
#include "ffmpeg_transcode.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

extern "C" {
#include <libswscale/swscale.h>
}

#include "cmdutils.h"
#include "display_turn.h"

namespace {

// Subtitles decoded ahead of the picture; more than this are not kept.
constexpr size_t kMaxWaitingCues = 256;

}  // namespace

// The shown subtitle is freed only while has_sub is set. The decoder is freed only when
// burn_in_open allocated it; a borrowed ist->dec_ctx is left to its stream.
BurnInState::~BurnInState()
{
    for (BurnInCue& cue : waiting) avsubtitle_free(&cue.sub);
    if (has_sub) avsubtitle_free(&shown.sub);
    if (own_decoder) avcodec_free_context(&dec);
}

bool burn_in_matches(CTranscodeRun& run, AVStream* st)
{
    // A value of -1 means no burn-in. DVD title media match on st->id, and other media match on
    // the stream index.
    const int sst = run.ctx->wanted_stream[AVMEDIA_TYPE_SUBTITLE];
    if (sst == -1 || st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) return false;
    return (run.ctx->IsDvdTitleMedia() ? st->id : st->index) == sst;
}

int burn_in_open(CTranscodeRun& run, AVStream* st, InputStream* ist)
{
    BurnInState& b = run.burn;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        av_log(nullptr, AV_LOG_ERROR, "No decoder for the burn-in subtitle stream #0:%d (%s)\n", st->index,
               avcodec_get_name(st->codecpar->codec_id));
        return AVERROR_DECODER_NOT_FOUND;
    }
    // The input stream's decoder is reused when present. Otherwise a new one is filled from
    // codecpar and freed here on failure, or later by the destructor.
    AVCodecContext* dec = ist ? ist->dec_ctx : nullptr;
    bool own = false;
    if (!dec) {
        dec = avcodec_alloc_context3(codec);
        if (!dec) return AVERROR(ENOMEM);
        own = true;
        if (avcodec_parameters_to_context(dec, st->codecpar) < 0) {
            avcodec_free_context(&dec);
            return AVERROR(EINVAL);
        }
    }
    // A shared decoder that is already open is not opened again. pkt_timebase must be set before
    // avcodec_open2.
    if (!avcodec_is_open(dec)) {
        dec->pkt_timebase = st->time_base;
        int ret = avcodec_open2(dec, codec, nullptr);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Could not open the decoder of the burn-in subtitle stream #0:%d\n",
                   st->index);
            if (own) avcodec_free_context(&dec);
            return ret;
        }
    }
    b.dec = dec;
    b.own_decoder = own;
    b.stream_index = st->index;
    b.tb = st->time_base;
    // Clearing both discard settings makes the demuxer deliver this stream's packets.
    if (ist) ist->discard = 0;
    st->discard = AVDISCARD_NONE;
    return 0;
}

void burn_in_take_packet(CTranscodeRun& run, AVPacket* pkt)
{
    BurnInState& b = run.burn;
    // Without pts, dts is used. With neither, packet_time becomes NAN and place_cue falls back to
    // the frame time.
    const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    AVSubtitle sub{};
    int got = 0;
    const int ret = pkt->size > 0 ? avcodec_decode_subtitle2(b.dec, &sub, &got, pkt) : 0;
    // The packet is unreferenced in every case, including empty packets, which are not decoded.
    av_packet_unref(pkt);
    if (ret < 0 || !got) return;
    // Only pictures are drawn; a text subtitle goes at once.
    if (sub.format != 0) {
        avsubtitle_free(&sub);
        return;
    }
    subtitle_palette_to_yuva(&sub);
    // At the cap, the oldest waiting subtitle is freed and dropped to make room.
    if (b.waiting.size() >= kMaxWaitingCues) {
        av_log(nullptr, AV_LOG_WARNING, "Burn-in: subtitles run far ahead of the picture; one is dropped\n");
        avsubtitle_free(&b.waiting.front().sub);
        b.waiting.pop_front();
    }
    BurnInCue cue;
    cue.sub = sub;
    cue.packet_time = pts == AV_NOPTS_VALUE ? NAN : pts * av_q2d(b.tb);
    b.waiting.push_back(cue);
}

// Rewrites each palette in place from ARGB to alpha, Y, U, V bytes, using BT.601 limited-range
// coefficients scaled by 1024. Example: opaque white 255,255,255 gives Y 235, U 128, V 128.
void subtitle_palette_to_yuva(AVSubtitle* sub)
{
    for (unsigned i = 0; i < sub->num_rects; i++) {
        AVSubtitleRect* rect = sub->rects[i];
        if (!rect->data[1]) continue;
        auto* pal = reinterpret_cast<uint32_t*>(rect->data[1]);
        // Indices are bytes, so no more than 256 entries are converted.
        for (int j = 0; j < rect->nb_colors && j < 256; j++) {
            const uint32_t c = pal[j];
            const int a = (c >> 24) & 0xff, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, bl = c & 0xff;
            const int y = (263 * r + 516 * g + 100 * bl + 16896) >> 10;
            const int u = ((-152 * r - 298 * g + 450 * bl + 511) >> 10) + 128;
            const int v = ((450 * r - 377 * g - 73 * bl + 511) >> 10) + 128;
            pal[j] = (static_cast<uint32_t>(a) << 24) | ((static_cast<uint32_t>(y) & 0xff) << 16) |
                     ((static_cast<uint32_t>(u) & 0xff) << 8) | (static_cast<uint32_t>(v) & 0xff);
        }
    }
}

namespace {

// The Gaussian vector is built once, normalised to sum 1 and shared by all four planes of a static
// filter that is never freed. If it cannot be made, null is returned and scaling runs without a
// filter.
SwsFilter* gaussian_filter()
{
    static std::once_flag once;
    static SwsFilter filter{};
    std::call_once(once, [] {
        SwsVector* vec = sws_getGaussianVec(0.25, 3.0);
        if (vec) sws_normalizeVec(vec, 1.0);
        filter.lumH = filter.lumV = filter.chrH = filter.chrV = vec;
    });
    return filter.lumH ? &filter : nullptr;
}

inline int blend(int alpha, int oldv, int newv, int s)
{
    // newv may be a sum of 2^s samples, so oldv is shifted up by s and the total is divided by
    // 255<<s. At alpha 255 the result is the samples' average; at alpha 0 it is oldv.
    return ((oldv << s) * (255 - alpha) + newv * alpha) / (255 << s);
}

}  // namespace

void scale_subtitle(AVSubtitle* sub, int sw, int sh, int dw, int dh)
{
    if (sw <= 0 || sh <= 0) return;
    // Example: sw 720 and dw 1920 give sx ≈ 2.667, so a 300-wide rectangle at x 60 becomes 800
    // wide at x 160.
    const double sx = static_cast<double>(dw) / sw, sy = static_cast<double>(dh) / sh;
    for (unsigned i = 0; i < sub->num_rects; i++) {
        AVSubtitleRect* rect = sub->rects[i];
        const int nw = static_cast<int>(rect->w * sx), nh = static_cast<int>(rect->h * sy);
        // A rectangle that scales to nothing, or has no index plane, is left unchanged.
        if (nw <= 0 || nh <= 0 || !rect->data[0]) continue;
        auto* plane = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(nw) * nh));
        if (!plane) continue;  // the rectangle keeps its size
        SwsContext* sws = sws_getContext(rect->w, rect->h, AV_PIX_FMT_GRAY8, nw, nh, AV_PIX_FMT_GRAY8, SWS_POINT,
                                         gaussian_filter(), nullptr, nullptr);
        // Without a scaler, the zeroed plane still replaces the old one at the new size.
        if (sws) {
            uint8_t* dst[4] = {plane, nullptr, nullptr, nullptr};
            int dst_ls[4] = {nw, 0, 0, 0};
            const uint8_t* src[4] = {rect->data[0], nullptr, nullptr, nullptr};
            int src_ls[4] = {rect->linesize[0], 0, 0, 0};
            sws_scale(sws, src, src_ls, 0, rect->h, dst, dst_ls);
            sws_freeContext(sws);
        }
        rect->x = static_cast<int>(rect->x * sx);
        rect->y = static_cast<int>(rect->y * sy);
        rect->w = nw;
        rect->h = nh;
        av_freep(&rect->data[0]);
        rect->data[0] = plane;
        // The rectangle now owns the new plane, and its rows are packed, so linesize equals nw.
        rect->linesize[0] = nw;
    }
}

// Paints one AYUV-palette rectangle onto a 4:2:0 picture, either as three planes or as NV12 with U
// and V interleaved in data[1]. The size is clipped to the image first and the position second, so
// an overhanging rectangle is moved inward, not cut. Example: width 400 at x 1000 on a 1280-wide
// image lands at x 880.
void blend_subrect(uint8_t* const data[3], const int linesize[3], const AVSubtitleRect* rect, int imgw, int imgh,
                   int pix_fmt)
{
    const bool nv12 = pix_fmt == AV_PIX_FMT_NV12;
    const int dstw = av_clip(rect->w, 0, imgw);
    const int dsth = av_clip(rect->h, 0, imgh);
    const int dstx = av_clip(rect->x, 0, imgw - dstw);
    const int dsty = av_clip(rect->y, 0, imgh - dsth);
    if (dstw <= 0 || dsth <= 0 || !rect->data[0] || !rect->data[1]) return;
    const auto* pal = reinterpret_cast<const uint32_t*>(rect->data[1]);
    const uint8_t* src = rect->data[0];
    const int sls = rect->linesize[0];

    // One chroma sample, blended with the sums over the luma samples it covers.
    auto chroma = [&](int cx, int cy, int alpha_sum, int usum, int vsum, int s) {
        // The alpha sum is always divided by four, so a block of one or two samples blends its
        // chroma more weakly than its luma.
        const int a = alpha_sum >> 2;
        if (nv12) {
            // In NV12, each chroma sample is a U,V byte pair, hence 2·cx.
            uint8_t* p = data[1] + cy * linesize[1] + 2 * cx;
            p[0] = static_cast<uint8_t>(blend(a, p[0], usum, s));
            p[1] = static_cast<uint8_t>(blend(a, p[1], vsum, s));
        } else {
            uint8_t* pu = data[1] + cy * linesize[1] + cx;
            uint8_t* pv = data[2] + cy * linesize[2] + cx;
            *pu = static_cast<uint8_t>(blend(a, *pu, usum, s));
            *pv = static_cast<uint8_t>(blend(a, *pv, vsum, s));
        }
    };
    auto luma = [&](int x, int y, uint32_t c) {
        uint8_t* p = data[0] + (dsty + y) * linesize[0] + dstx + x;
        *p = static_cast<uint8_t>(blend(c >> 24, *p, (c >> 16) & 0xff, 0));
    };

    int y = 0;
    // Rows are taken alone (odd first row, last row) or in pairs; columns the same.
    while (y < dsth) {
        const int absy = dsty + y;
        // A pair starts only on an even picture row, so each pair shares one chroma row. Example:
        // starting at row 3 with 4 rows, the blocks are row 3 alone, rows 4–5, then row 6 alone.
        const int rows = ((absy & 1) || y + 1 >= dsth) ? 1 : 2;
        int x = 0;
        while (x < dstw) {
            const int absx = dstx + x;
            const int cols = ((absx & 1) || x + 1 >= dstw) ? 1 : 2;
            int asum = 0, usum = 0, vsum = 0;
            for (int ry = 0; ry < rows; ry++) {
                for (int rx = 0; rx < cols; rx++) {
                    // Palette entries hold alpha in bits 24–31, Y in bits 16–23, U in bits 8–15
                    // and V in bits 0–7, as subtitle_palette_to_yuva leaves them.
                    const uint32_t c = pal[src[(y + ry) * sls + x + rx]];
                    luma(x + rx, y + ry, c);
                    const int a = c >> 24;
                    asum += a;
                    usum += (c >> 8) & 0xff;
                    vsum += c & 0xff;
                }
            }
            const int n = rows * cols;
            // s is log2 of the number of samples summed (1→0, 2→1, 4→2), so blend averages them.
            const int s = n == 1 ? 0 : (n == 2 ? 1 : 2);
            chroma(absx >> 1, absy >> 1, asum, usum, vsum, s);
            x += cols;
        }
        y += rows;
    }
}

namespace {

// Sets the display window of a subtitle on the frame times: from its packet's
// time, or from this frame when the two are far apart (or it has none).
void place_cue(BurnInCue& cue, double frame_time)
{
    const float d = static_cast<float>(frame_time - cue.packet_time);
    // The difference is taken in float, and only within 20 s is the packet time kept. A NAN packet
    // time fails both tests, so the frame time is used.
    const double base = d > -20.0f && d < 20.0f ? cue.packet_time : frame_time;
    cue.start = base + cue.sub.start_display_time / 1000.0;
    cue.end = base + cue.sub.end_display_time / 1000.0;
    cue.placed = true;
}

// Makes `cue` the current subtitle, in the output picture's size.
void show_cue(CTranscodeRun& run, OutputStream* ost, BurnInCue& cue)
{
    BurnInState& b = run.burn;
    // Without a source stream or decoder, the source size is 0 and the subtitle is not scaled.
    InputStream* src = ost->source_index >= 0 ? run.ctx->input_streams[ost->source_index].get() : nullptr;
    int sw = src && src->dec_ctx ? src->dec_ctx->width : 0;
    int sh = src && src->dec_ctx ? src->dec_ctx->height : 0;
    // The subtitle sits on the picture as shown.
    if (src && DisplayTurnOf(src->st).swapsSides) std::swap(sw, sh);
    // Scaling happens only when both source sides are known and the source size differs from the
    // encoder's size.
    if (sw && sh && (sw != ost->enc_ctx->width || sh != ost->enc_ctx->height))
        scale_subtitle(&cue.sub, sw, sh, ost->enc_ctx->width, ost->enc_ctx->height);
    if (b.has_sub) avsubtitle_free(&b.shown.sub);
    // The cue's subtitle now belongs to shown; burn_in_frame pops the cue without freeing it.
    b.shown = cue;
    b.has_sub = true;
}

}  // namespace

// Returns 0, or ENOMEM when the frame cannot be made writable. Frames in formats other than
// YUV420P, YUVJ420P and NV12 are left as they are.
int burn_in_frame(CTranscodeRun& run, OutputStream* ost, AVFrame* frame, double frame_time)
{
    BurnInState& b = run.burn;
    for (BurnInCue& cue : b.waiting)
        if (!cue.placed) place_cue(cue, frame_time);
    // The latest subtitle whose time has come replaces the one shown (a
    // picture subtitle without objects ends the one before it).
    while (!b.waiting.empty() && frame_time >= b.waiting.front().start) {
        show_cue(run, ost, b.waiting.front());
        b.waiting.pop_front();
    }
    if (!b.has_sub) return 0;
    // The end is inclusive: a frame exactly at end still gets the subtitle.
    if (frame_time > b.shown.end) {
        avsubtitle_free(&b.shown.sub);
        b.has_sub = false;
        return 0;
    }
    const int fmt = frame->format;
    if (b.shown.sub.num_rects == 0 ||
        (fmt != AV_PIX_FMT_YUV420P && fmt != AV_PIX_FMT_YUVJ420P && fmt != AV_PIX_FMT_NV12))
        return 0;
    // A shared frame buffer is copied first, so blending does not change the other holders of that
    // buffer.
    if (av_frame_make_writable(frame) < 0) return AVERROR(ENOMEM);
    // Drawing is limited to the smaller of the encoder size and the frame size.
    const int w = FFMIN(ost->enc_ctx->width, frame->width), h = FFMIN(ost->enc_ctx->height, frame->height);
    for (unsigned i = 0; i < b.shown.sub.num_rects; i++)
        blend_subrect(frame->data, frame->linesize, b.shown.sub.rects[i], w, h, fmt);
    return 0;
}
