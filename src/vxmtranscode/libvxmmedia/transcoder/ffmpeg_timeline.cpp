// Timelines of transport streams: a capture holds channels on clocks of their
// own, and a clock may jump (a recording across a reset, joined captures).
#include "ffmpeg_transcode.h"

#include <algorithm>
#include <cinttypes>

namespace {

// True only when timestamps are not copied as they are and the input format declares that its
// timestamps may jump.
bool has_clock_jumps(const CToolContext* ctx, const InputFile* f)
{
    return !ctx->copy_ts && f->ctx->iformat && (f->ctx->iformat->flags & AVFMT_TS_DISCONT);
}

}  // namespace

void start_at_streams_in_use(CTranscodeRun& run)
{
    CToolContext* ctx = run.ctx;
    for (auto& fp : ctx->input_files) {
        InputFile* f = fp.get();
        const AVFormatContext* ic = f->ctx;
        // An offset other than minus the file's start means a user offset or seek placed the file,
        // so it is left alone.
        if (!has_clock_jumps(ctx, f) || ic->start_time == AV_NOPTS_VALUE || f->ts_offset != -ic->start_time) continue;
        int64_t start = INT64_MAX;
        for (int i = 0; i < f->nb_streams; i++) {
            const InputStream* ist = ctx->input_streams[f->ist_index + i].get();
            const AVStream* st = ist->st;
            if ((ist->discard && !ist->wanted_for_burn_in) || st->start_time == AV_NOPTS_VALUE) continue;
            // Streams dropped from the run are skipped, except one kept for burn-in; the rest are
            // compared in microseconds.
            start = std::min(start, av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q));
        }
        // INT64_MAX means no stream in use had a start time. Example: file start 1,000,000 us and
        // used streams from 3,000,000 give an offset of -3,000,000.
        if (start == INT64_MAX || start <= ic->start_time) continue;
        av_log(nullptr, AV_LOG_VERBOSE, "%s: the streams in use start %" PRId64 " us after the file\n", ic->url,
               start - ic->start_time);
        f->ts_offset = -start;
    }
}

void bridge_clock_jump(CTranscodeRun& run, int file_index, InputStream* ist, AVPacket* pkt)
{
    InputFile* f = run.ctx->input_files[file_index].get();
    const AVMediaType type = ist->st->codecpar->codec_type;
    if (pkt->dts == AV_NOPTS_VALUE || !has_clock_jumps(run.ctx, f) ||
        (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO))
        return;
    InputStreamRun& ir = run_of(run, ist);
    InputFileRun& fr = run.ifile[file_index];
    const AVRational tb = ist->st->time_base;
    int64_t dts = av_rescale_q(pkt->dts, tb, AV_TIME_BASE_Q);
    // A stream is due where its last packet ended; its first packet near the
    // file's latest one.
    const int64_t due = ir.next_dts != AV_NOPTS_VALUE ? ir.next_dts : fr.last_dts;
    if (due != AV_NOPTS_VALUE) {
        const int64_t delta = dts - due;
        // The threshold is in seconds; 10 becomes a limit of 10,000,000 us.
        const auto limit = static_cast<int64_t>(run.ctx->dts_delta_threshold * AV_TIME_BASE);
        // A step back of more than a tenth of a second from the stream's own latest packet counts
        // as a jump even within the limit.
        const bool back = ir.last_dts != AV_NOPTS_VALUE && dts + AV_TIME_BASE / 10 < ir.last_dts;
        if (delta > limit || delta < -limit || back) {
            // Example: due 5,000,000, dts 65,000,000, limit 10,000,000: delta 60,000,000 lowers
            // the offset by that much and the packet lands at 5,000,000.
            f->ts_offset -= delta;
            const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, tb);
            pkt->dts -= shift;
            if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
            dts -= delta;
            av_log(nullptr, AV_LOG_DEBUG, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n", delta,
                   f->ts_offset);
        }
    }
    // The bridged time becomes the reference for this stream's next packet and the file's latest
    // packet.
    ir.last_dts = dts;
    ir.next_dts = dts + (pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q) : 0);
    fr.last_dts = dts;
}
