// Muxing: bitstream filters, time-stamp repair and interleaved writing of
// packets, and the copy of input packets to copied streams.
#include "ffmpeg_transcode.h"

#include <string>

#include "cmdutils.h"

namespace {

void mux_packet(CTranscodeRun& run, OutputStream* ost, AVPacket* pkt)
{
    CToolContext* ctx = run.ctx;
    OutputFile* of = ctx->output_files[ost->file_index].get();
    AVFormatContext* s = of->ctx;
    AVStream* st = ost->st;
    OutputStreamRun& r = run_of(run, ost);

    if (!(s->oformat->flags & AVFMT_NOTIMESTAMPS)) {
        if (pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->dts > pkt->pts) {
            av_log(s, AV_LOG_WARNING, "Invalid DTS: %" PRId64 " PTS: %" PRId64 " in output stream %d:%d, replacing by guess\n",
                   pkt->dts, pkt->pts, ost->file_index, st->index);
            int64_t a = pkt->pts, b = pkt->dts, c = ost->last_mux_dts + 1;
            // The three-way sum minus the smallest and the largest leaves the middle value of pts,
            // dts and the last muxed dts plus one; for example pts 10, dts 12 and last 10 give 11,
            // so both times become 11.
            pkt->pts = pkt->dts = a + b + c - FFMIN3(a, b, c) - FFMAX3(a, b, c);
        }
        const AVMediaType type = st->codecpar->codec_type;
        if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE) &&
            pkt->dts != AV_NOPTS_VALUE && ost->last_mux_dts != AV_NOPTS_VALUE) {
            // Strict formats need each dts above the previous one, others accept an equal one;
            // with last 100 and strict rules a dts of 99 becomes 101, and a pts that was not below
            // the old dts is raised to at least 101.
            int64_t max = ost->last_mux_dts + !(s->oformat->flags & AVFMT_TS_NONSTRICT);
            if (pkt->dts < max) {
                // Small audio or subtitle steps of two ticks or less are logged only at debug
                // level, while any video step or larger gap warns.
                int level = max - pkt->dts > 2 || type == AVMEDIA_TYPE_VIDEO ? AV_LOG_WARNING : AV_LOG_DEBUG;
                av_log(s, level,
                       "Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64 "; ",
                       ost->file_index, st->index, ost->last_mux_dts, pkt->dts);
                if (ctx->exit_on_error) {
                    av_log(nullptr, AV_LOG_FATAL, "aborting.\n");
                    exit_program(ctx, 1);
                }
                av_log(s, level, "changing to %" PRId64 ". This may result in incorrect timestamps in the output file.\n",
                       max);
                if (pkt->pts >= pkt->dts) pkt->pts = FFMAX(pkt->pts, max);
                pkt->dts = max;
            }
        }
    }
    // The repaired dts is stored, so the next packet is checked against it; data_size counts
    // payload bytes per stream.
    ost->last_mux_dts = pkt->dts;
    ost->data_size += pkt->size;
    int64_t end = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (end != AV_NOPTS_VALUE) {
        // The stream's end in microseconds grows to the latest pts (or dts) plus duration; pts 900
        // and duration 100 in a 1/1000 time base give 1,000,000.
        end = av_rescale_q(end + pkt->duration, st->time_base, AV_TIME_BASE_Q);
        if (r.end_pts_us == AV_NOPTS_VALUE || end > r.end_pts_us) r.end_pts_us = end;
    }
    pkt->stream_index = ost->index;

    // A failed write is logged and recorded, sets the exit code to 1 and marks every output stream
    // finished, so no further packets are produced.
    int ret = av_interleaved_write_frame(s, pkt);
    if (ret < 0) {
        print_error("av_interleaved_write_frame()", ret);
        ctx->NoteWriteError(ret);
        ctx->main_return_code = 1;
        for (auto& op : ctx->output_streams) close_output_stream(run, op.get());
    }
    av_packet_unref(pkt);
}

// A copied picture with no decoding time (the first ones of a Matroska or NUT
// file, which keep only presentation times) gets the time it follows on: the
// end of the one before, or its own time less the pictures it waits for.
void fill_copied_dts(OutputStreamRun& r, const AVStream* st, AVPacket* pkt)
{
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // A missing duration comes from the frame rate: 25/1 in a 1/1000 time base gives 40, and no
    // usable rate gives 0.
    const int64_t duration = pkt->duration > 0 ? pkt->duration
                             : rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base)
                                                            : 0;
    // With a known next time the dts is that time, capped at the pts; otherwise pts 80 with two
    // delayed pictures of 40 gives dts 0.
    if (pkt->dts == AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        pkt->dts = r.copy_next_dts != AV_NOPTS_VALUE ? FFMIN(r.copy_next_dts, pkt->pts)
                                                     : pkt->pts - st->codecpar->video_delay * duration;
    if (pkt->dts != AV_NOPTS_VALUE) r.copy_next_dts = pkt->dts + duration;
}

}  // namespace

int init_output_bsfs(CTranscodeRun& run, OutputStream* ost)
{
    // With no filters listed r.bsf is left untouched and write_packet muxes directly.
    if (ost->bitstream_filters.empty()) return 0;
    std::string chain;
    // Names are joined by commas, so {"a", "b"} becomes the chain "a,b".
    for (const std::string& b : ost->bitstream_filters) chain += (chain.empty() ? "" : ",") + b;
    OutputStreamRun& r = run_of(run, ost);
    int ret = av_bsf_list_parse_str(chain.c_str(), &r.bsf);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error parsing bitstream filter sequence '%s': %s\n", chain.c_str(),
               err2str(ret).c_str());
        return ret;
    }
    if ((ret = avcodec_parameters_copy(r.bsf->par_in, ost->st->codecpar)) < 0) return ret;
    r.bsf->time_base_in = ost->st->time_base;
    if ((ret = av_bsf_init(r.bsf)) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error initializing bitstream filter: %s\n", r.bsf->filter->name);
        return ret;
    }
    // After set-up the stream takes the chain's output parameters and time base, so later packets
    // are rescaled to what the chain produces.
    if ((ret = avcodec_parameters_copy(ost->st->codecpar, r.bsf->par_out)) < 0) return ret;
    ost->st->time_base = r.bsf->time_base_out;
    return 0;
}

// tb is the time base the incoming packet's times are in.
void write_packet(CTranscodeRun& run, OutputStream* ost, AVPacket* pkt, AVRational tb)
{
    OutputStreamRun& r = run_of(run, ost);
    if (r.bsf) {
        // Packets go through the chain in the stream's time base before the header.
        av_packet_rescale_ts(pkt, tb, r.bsf->time_base_in);
        int ret = av_bsf_send_packet(r.bsf, pkt);
        if (ret < 0) {
            // A packet the chain refuses is dropped, and the run ends only when exit_on_error is
            // set.
            av_packet_unref(pkt);
            av_log(nullptr, AV_LOG_ERROR, "Error applying bitstream filters to an output packet for stream #%d:%d.\n",
                   ost->file_index, ost->index);
            if (run.ctx->exit_on_error) exit_program(run.ctx, 1);
            return;
        }
        // Every packet the chain has ready is drained and muxed; the loop stops when the chain
        // asks for more input or ends.
        while ((ret = av_bsf_receive_packet(r.bsf, pkt)) >= 0) {
            av_packet_rescale_ts(pkt, r.bsf->time_base_out, ost->st->time_base);
            mux_packet(run, ost, pkt);
        }
        return;
    }
    av_packet_rescale_ts(pkt, tb, ost->st->time_base);
    mux_packet(run, ost, pkt);
}

void close_output_stream(CTranscodeRun& run, OutputStream* ost)
{
    (void)run;
    ost->finished = 1;
}

void do_streamcopy(CTranscodeRun& run, InputStream* ist, OutputStream* ost, const AVPacket* in)
{
    CToolContext* ctx = run.ctx;
    OutputFile* of = ctx->output_files[ost->file_index].get();
    InputFile* f = ctx->input_files[ist->file_index].get();
    const int64_t start_time = of->start_time == AV_NOPTS_VALUE ? 0 : of->start_time;

    // Until the first packet is copied, non-key packets are skipped unless
    // copy_initial_nonkeyframes is set.
    if (!ost->frame_number && !(in->flags & AV_PKT_FLAG_KEY) && !ost->copy_initial_nonkeyframes) return;

    int64_t ts = in->pts != AV_NOPTS_VALUE ? in->pts : in->dts;
    int64_t ts_us = ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, ist->st->time_base, AV_TIME_BASE_Q);
    // A first packet a tick before the start is at the start: the file's
    // offset was rounded to the stream's time base.
    const int64_t tick = av_rescale_q_rnd(1, ist->st->time_base, AV_TIME_BASE_Q, AV_ROUND_UP);
    // With start 1,000,000 us and a 1/90000 base, the tick rounds up to 12, so a first packet at
    // 999,990 us is kept.
    if (!ost->frame_number && ost->copy_prior_start <= 0 && ts_us != AV_NOPTS_VALUE && ts_us + tick < start_time)
        return;
    // The output's recording window runs from its start time, and the first packet past it
    // finishes the stream.
    if (of->recording_time != INT64_MAX && ts_us != AV_NOPTS_VALUE && ts_us >= of->recording_time + start_time) {
        close_output_stream(run, ost);
        return;
    }
    // The input file's own recording window, counted from its start, ends the copy the same way.
    if (f->recording_time != INT64_MAX && ts_us != AV_NOPTS_VALUE) {
        int64_t fstart = f->start_time == AV_NOPTS_VALUE ? 0 : f->start_time;
        if (ts_us >= f->recording_time + fstart) {
            close_output_stream(run, ost);
            return;
        }
    }

    // The shared run packet is cleared before it takes a new reference to the input, and a failed
    // reference ends the run.
    AVPacket* pkt = run.enc_pkt;
    av_packet_unref(pkt);
    if (av_packet_ref(pkt, in) < 0) exit_program(ctx, 1);
    AVRational tb = ist->st->time_base;
    fill_copied_dts(run_of(run, ost), ist->st, pkt);
    // Times shift back by the output start in the input time base; a 2 s start in 1/1000 subtracts
    // 2000.
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= av_rescale_q(start_time, AV_TIME_BASE_Q, tb);
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= av_rescale_q(start_time, AV_TIME_BASE_Q, tb);
    write_packet(run, ost, pkt, tb);
    // frame_number counts copied packets, and a non-zero count turns off the first-packet checks
    // above.
    ost->frame_number++;
}
