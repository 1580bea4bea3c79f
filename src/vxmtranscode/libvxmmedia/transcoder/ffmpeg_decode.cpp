// Reading and decoding: packets of the input files go to the decoders, the
// stream copies and the burn-in; decoded frames go to the filter graphs.
#include "ffmpeg_transcode.h"

extern "C" {
#include <libavfilter/buffersrc.h>
}

#include "AmrFrames.h"
#include "AvHandles.h"
#include "cd_input.h"
#include "cmdutils.h"
#include "ffmpeg_filter.h"
#include "ffmpeg_sub2video.h"
#include "ffmpeg_subtitle_text.h"
#include "SubtitleDrawing.h"

void do_subtitle_out(CTranscodeRun& run, OutputStream* ost, AVSubtitle* sub);

namespace {

// Hands a decoded frame to every graph input of the stream (the last one
// takes the reference, the others keep their own). A frame of another format
// than the graph was built for gets a new graph.
int send_frame_to_filters(CTranscodeRun& run, InputStream* ist, AVFrame* frame)
{
    const size_t n = ist->filters.size();
    for (size_t i = 0; i < n; i++) {
        InputFilter* f = ist->filters[i];
        if (!f->filter) continue;
        if (ist->reinit_filters != 0 && ifilter_frame_differs(f, frame)) {
            if (int ret = reinit_filtergraph(run, f, frame); ret < 0) return ret;
            if (!f->filter) continue;
        }
        int flags = AV_BUFFERSRC_FLAG_PUSH | (i + 1 < n ? AV_BUFFERSRC_FLAG_KEEP_REF : 0);
        int ret = av_buffersrc_add_frame_flags(f->filter, frame, flags);
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", err2str(ret).c_str());
            return ret;
        }
    }
    av_frame_unref(frame);
    return 0;
}

// True when every stream read from the file got as far as the length the
// file declares for it (its whole length was read). False when a stream fell
// short or the file declares no length, or only one estimated from its bit rate.
bool read_declared_length(CTranscodeRun& run, const InputFile* ifile)
{
    // A last packet whose length the demuxer does not know ends this much early.
    constexpr int64_t kSlackUs = AV_TIME_BASE / 2;
    const AVFormatContext* ic = ifile->ctx;
    if (ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return false;
    bool any = false;
    for (int i = 0; i < ifile->nb_streams; i++) {
        InputStream* ist = run.ctx->input_streams[ifile->ist_index + i].get();
        const AVStream* st = ist->st;
        if (ist->discard || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        const int64_t read_end = run_of(run, ist).read_end;
        if (read_end == AV_NOPTS_VALUE) return false;
        int64_t declared_end;
        if (st->duration > 0) {
            const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
            declared_end = av_rescale_q(start + st->duration, st->time_base, AV_TIME_BASE_Q);
        } else if (ic->duration > 0) {
            declared_end = (ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0) + ic->duration;
        } else {
            return false;
        }
        if (av_rescale_q(read_end, st->time_base, AV_TIME_BASE_Q) + kSlackUs < declared_end) return false;
        any = true;
    }
    return any;
}

// Holds the file's cover pictures as long as its sound: a copy of each goes
// to its graphs for every picture the sound read so far covers whole, and at
// the file's end up to the picture nearest the sound's end.
int hold_covers(CTranscodeRun& run, int file_index, bool at_end)
{
    CToolContext* ctx = run.ctx;
    const InputFile* ifile = ctx->input_files[file_index].get();
    const int64_t sound_end = run.ifile[file_index].sound_end;
    if (sound_end == AV_NOPTS_VALUE) return 0;
    for (int i = 0; i < ifile->nb_streams; i++) {
        InputStream* ist = ctx->input_streams[ifile->ist_index + i].get();
        InputStreamRun& ir = run_of(run, ist);
        if (!ir.cover || ir.eof_sent) continue;
        const AVRational picture = av_inv_q(cover_rate(ctx, ist));
        const int64_t pictures =
            av_rescale_q_rnd(sound_end, AV_TIME_BASE_Q, picture, at_end ? AV_ROUND_NEAR_INF : AV_ROUND_DOWN);
        for (; ir.cover_pictures < pictures; ir.cover_pictures++) {
            CAvFramePtr copy(av_frame_clone(ir.cover.get()));
            if (!copy) return AVERROR(ENOMEM);
            copy->pts = av_rescale_q(ir.cover_pictures, picture, ist->st->time_base);
            if (int ret = send_frame_to_filters(run, ist, copy.get()); ret < 0) return ret;
        }
    }
    return 0;
}

// Notes how far a packet of sound reaches (also of a sound the outputs leave out).
int note_sound(CTranscodeRun& run, int file_index, const AVPacket* pkt)
{
    const InputFile* ifile = run.ctx->input_files[file_index].get();
    const AVStream* st = ifile->ctx->streams[pkt->stream_index];
    const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || at == AV_NOPTS_VALUE) return 0;
    const int64_t end = av_rescale_q(at + pkt->duration, st->time_base, AV_TIME_BASE_Q) + ifile->ts_offset;
    int64_t& sound_end = run.ifile[file_index].sound_end;
    if (sound_end != AV_NOPTS_VALUE && end <= sound_end) return 0;
    sound_end = end;
    return hold_covers(run, file_index, false);
}

void close_filter_inputs(InputStream* ist, int64_t pts)
{
    for (InputFilter* f : ist->filters)
        if (f->filter) av_buffersrc_close(f->filter, pts, AV_BUFFERSRC_FLAG_PUSH);
}

// The length of a decoded picture in its stream's time base: its packet's,
// else one frame at the decoder's rate; 0 when neither is known.
int64_t picture_length(const InputStream* ist, const AVFrame* frame)
{
    if (frame->pkt_duration > 0) return frame->pkt_duration;
    const AVRational rate = ist->dec_ctx->framerate;
    return rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), ist->st->time_base) : 0;
}

// The time of a picture the decoder gives none (an elementary stream whose
// pictures are reordered carries no times): right after the picture before,
// the first at the stream's start. Cuts and positions need it.
int64_t untimed_picture_pts(CTranscodeRun& run, InputStream* ist)
{
    const InputStreamRun& ir = run_of(run, ist);
    if (ir.next_video_pts != AV_NOPTS_VALUE) return ir.next_video_pts;
    const AVStream* st = ist->st;
    const int64_t offset = av_rescale_q(run.ctx->input_files[ist->file_index]->ts_offset, AV_TIME_BASE_Q, st->time_base);
    return (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0) + offset;
}

// Every frame the decoder has ready goes on to the graphs.
int receive_frames(CTranscodeRun& run, InputStream* ist)
{
    CToolContext* ctx = run.ctx;
    AVFrame* frame = run.decoded;
    AVCodecContext* dec = ist->dec_ctx;
    InputStreamRun& ir = run_of(run, ist);
    for (;;) {
        int ret = avcodec_receive_frame(dec, frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
        if (ret < 0) {
            ctx->decode_error_stat[1]++;
            av_log(nullptr, AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist->file_index, ist->st->index,
                   err2str(ret).c_str());
            if (ctx->exit_on_error) exit_program(ctx, 1);
            return 0;
        }
        ctx->decode_error_stat[0]++;
        if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            av_log(nullptr, ctx->exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING,
                   "corrupt decoded frame in stream %d\n", ist->st->index);
            if (ctx->exit_on_error) exit_program(ctx, 1);
        }
        if (dec->codec_type == AVMEDIA_TYPE_VIDEO) {
            frame->pts = frame->best_effort_timestamp;
            if (ist->st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                // A cover picture has no time: it shows from the start, where
                // the cut to the output's length would drop it, for one
                // picture; copies of it follow as the sound goes on.
                if (frame->pts == AV_NOPTS_VALUE) frame->pts = 0;
                frame->pkt_duration = av_rescale_q(1, av_inv_q(cover_rate(ctx, ist)), ist->st->time_base);
                if (!ir.cover) {
                    ir.cover.reset(av_frame_clone(frame));
                    ir.cover_pictures = 1;
                }
            }
            if (frame->pts == AV_NOPTS_VALUE) frame->pts = untimed_picture_pts(run, ist);
            ir.next_video_pts = frame->pts + picture_length(ist, frame);
        } else {
            AVRational out_tb{1, frame->sample_rate};
            if (frame->pts != AV_NOPTS_VALUE) {
                frame->pts = av_rescale_delta(ist->st->time_base, frame->pts, out_tb, frame->nb_samples,
                                              &ir.rescale_delta_last, out_tb);
            } else if (ir.next_audio_pts != AV_NOPTS_VALUE) {
                // The next timed frame is placed after this one (a packet of
                // many frames whose time base is coarser than a frame).
                frame->pts = ir.next_audio_pts;
                ir.rescale_delta_last = frame->pts + frame->nb_samples;
            }
            if (frame->pts != AV_NOPTS_VALUE) ir.next_audio_pts = frame->pts + frame->nb_samples;
        }
        if ((ret = send_frame_to_filters(run, ist, frame)) < 0) return ret;
    }
}

// A text subtitle's packet that is neither UTF-8 nor in the code page
// "sub_charenc" names ends the run: the reason names the code page, and no
// line is left out unsaid.
void fail_on_subtitle_text(CTranscodeRun& run, InputStream* ist)
{
    const int code_page = code_page_of_charenc(ist->dec_ctx->sub_charenc);
    const std::string reason =
        code_page_problem("subtitle stream #" + std::to_string(ist->file_index) + ":" + std::to_string(ist->st->index),
                          code_page);
    av_log(nullptr, AV_LOG_ERROR, "%s\n", reason.c_str());
    run.ctx->SetSubtitleCodePageError(code_page, reason);
    exit_program(run.ctx, VXM_EXIT_RUN_FAILED);
}

int decode_subtitle(CTranscodeRun& run, InputStream* ist, const AVPacket* pkt)
{
    CToolContext* ctx = run.ctx;
    AVSubtitle sub{};
    int got = 0;
    AVPacket* p = const_cast<AVPacket*>(pkt);
    AVCodecContext* dec = ist->dec_ctx;
    // A packet in UTF-8 is read as it is, the code page reads other text
    // (never records: they are no text of a code page).
    const bool as_is = !IsPlainTextSubtitle(dec->codec_id) || subtitle_packet_is_utf8(pkt);
    if (dec->sub_charenc)
        dec->sub_charenc_mode = as_is ? FF_SUB_CHARENC_MODE_DO_NOTHING : FF_SUB_CHARENC_MODE_PRE_DECODER;
    int ret = avcodec_decode_subtitle2(dec, &sub, &got, p);
    if (ret < 0) {
        if (!as_is) fail_on_subtitle_text(run, ist);
        ctx->decode_error_stat[1]++;
        return 0;
    }
    if (!got) return 0;
    ctx->decode_error_stat[0]++;
    if (sub.pts == AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE)
        sub.pts = av_rescale_q(pkt->pts, ist->st->time_base, AV_TIME_BASE_Q);
    sub2video_update(ist, INT64_MIN, &sub);
    for (auto& op : ctx->output_streams) {
        OutputStream* ost = op.get();
        if (ost->source_index < 0 || ctx->input_streams[ost->source_index].get() != ist) continue;
        if (!ost->encoding_needed || ost->finished) continue;
        do_subtitle_out(run, ost, &sub);
    }
    avsubtitle_free(&sub);
    return 0;
}

// A decoder that holds a subtitle back until the next one comes (closed
// captions show a caption until another replaces or erases it) gives what
// it holds at the end, on one empty packet (it would give it again on more).
int drain_subtitles(CTranscodeRun& run, InputStream* ist)
{
    if (!(ist->dec_ctx->codec->capabilities & AV_CODEC_CAP_DELAY)) return 0;
    const CAvPacketPtr empty(av_packet_alloc());
    if (!empty) return AVERROR(ENOMEM);
    return decode_subtitle(run, ist, empty.get());
}

int decode_packet(CTranscodeRun& run, InputStream* ist, const AVPacket* pkt);

// An AMR packet of many frames is decoded a frame at a time; false when the
// packet is one frame (or no AMR).
bool decode_amr_frames(CTranscodeRun& run, InputStream* ist, const AVPacket* pkt, int& ret)
{
    std::vector<CAvPacketPtr> frames = SplitAmrPacket(ist->dec_ctx->codec_id, pkt, ist->st->time_base);
    ret = 0;
    for (const CAvPacketPtr& frame : frames)
        if ((ret = decode_packet(run, ist, frame.get())) < 0) break;
    return !frames.empty();
}

// Decodes one packet (null: drains the decoder).
int decode_packet(CTranscodeRun& run, InputStream* ist, const AVPacket* pkt)
{
    AVCodecContext* dec = ist->dec_ctx;
    if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (pkt) return decode_subtitle(run, ist, pkt);
        return drain_subtitles(run, ist);
    }
    if (int split = 0; decode_amr_frames(run, ist, pkt, split)) return split;
    int ret = avcodec_send_packet(dec, pkt);
    if (ret < 0 && ret != AVERROR_EOF) {
        if (ret != AVERROR(EAGAIN)) {
            run.ctx->decode_error_stat[1]++;
            av_log(nullptr, AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist->file_index, ist->st->index,
                   err2str(ret).c_str());
            if (run.ctx->exit_on_error) exit_program(run.ctx, 1);
            return 0;
        }
    }
    return receive_frames(run, ist);
}

}  // namespace

void flush_input_stream(CTranscodeRun& run, InputStream* ist)
{
    InputStreamRun& ir = run_of(run, ist);
    if (ir.eof_sent) return;
    ir.eof_sent = true;
    if (ist->dec_ctx && avcodec_is_open(ist->dec_ctx)) decode_packet(run, ist, nullptr);
    if (ist->sub2video.frame) sub2video_flush(ist);
    // The pictures end where the last one's time ends (a rate filter keeps
    // it); a held cover's copies end with the sound.
    const bool timed =
        ist->dec_ctx && ist->dec_ctx->codec_type == AVMEDIA_TYPE_VIDEO && !ist->framerate.num && !ir.cover;
    close_filter_inputs(ist, timed ? ir.next_video_pts : AV_NOPTS_VALUE);
}

int process_input(CTranscodeRun& run, int file_index)
{
    CToolContext* ctx = run.ctx;
    InputFile* ifile = ctx->input_files[file_index].get();
    AVFormatContext* is = ifile->ctx;
    AVPacket* pkt = run.pkt;

    int ret = ifile->read_end_reached ? AVERROR_EOF : av_read_frame(is, pkt);
    if (ret >= 0 && ifile->read_end != INT64_MAX && cd_packet_reaches(is, pkt, ifile->read_end))
        ifile->read_end_reached = 1;  // a source without an end of its own (CD)
    if (ret == AVERROR(EAGAIN)) return ret;
    if (ret < 0) {
        // A file that could not be read to its end is a failed run; an error
        // after all it declares was read (a tag after the audio) ends it.
        const bool read_error =
            ret != AVERROR_EOF && !avio_feof(is->pb) && !read_declared_length(run, ifile);
        if (ret != AVERROR_EOF) {
            print_error(is->url, ret);
            if (ctx->exit_on_error) exit_program(ctx, 1);
        }
        if (int held = hold_covers(run, file_index, true); held < 0) return held;
        for (int i = 0; i < ifile->nb_streams; i++) {
            InputStream* ist = ctx->input_streams[ifile->ist_index + i].get();
            if (ist->decoding_needed) flush_input_stream(run, ist);
            for (auto& op : ctx->output_streams) {
                OutputStream* ost = op.get();
                if (ost->source_index == ifile->ist_index + i && !ost->encoding_needed) close_output_stream(run, ost);
            }
        }
        ifile->eof_reached = 1;
        if (read_error) return ret;
        return AVERROR(EAGAIN);
    }

    // Streams that appeared after the file was opened are not used; a late
    // stream chosen for burn-in gets a decoder of its own.
    if (pkt->stream_index >= ifile->nb_streams) {
        if (file_index == 0 && run.burn.stream_index < 0 && burn_in_matches(run, is->streams[pkt->stream_index])) {
            if ((ret = burn_in_open(run, is->streams[pkt->stream_index], nullptr)) < 0) {
                av_packet_unref(pkt);
                return ret;
            }
        }
        if (file_index == 0 && pkt->stream_index == run.burn.stream_index) {
            AVStream* st = is->streams[pkt->stream_index];
            int64_t off = av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, st->time_base);
            if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += off;
            if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += off;
            burn_in_take_packet(run, pkt);
            return 0;
        }
        av_packet_unref(pkt);
        return 0;
    }

    if ((ret = note_sound(run, file_index, pkt)) < 0) {
        av_packet_unref(pkt);
        return ret;
    }
    InputStream* ist = ctx->input_streams[ifile->ist_index + pkt->stream_index].get();
    const bool burn = file_index == 0 && pkt->stream_index == run.burn.stream_index;
    if (ist->discard && !burn) {
        av_packet_unref(pkt);
        return 0;
    }
    if (const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts; t != AV_NOPTS_VALUE) {
        InputStreamRun& ir = run_of(run, ist);
        if (ir.read_end == AV_NOPTS_VALUE || t + pkt->duration > ir.read_end) ir.read_end = t + pkt->duration;
    }

    const int64_t off = av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += off;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += off;
    if (ist->ts_scale != 1.0) {
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = static_cast<int64_t>(pkt->pts * ist->ts_scale);
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = static_cast<int64_t>(pkt->dts * ist->ts_scale);
    }
    bridge_clock_jump(run, file_index, ist, pkt);

    if (burn) {
        burn_in_take_packet(run, pkt);
        return 0;
    }

    sub2video_heartbeat(ctx, ist, pkt->pts);
    if (ist->decoding_needed) {
        ret = decode_packet(run, ist, pkt);
        if (ret < 0) {
            av_packet_unref(pkt);
            return ret;
        }
    }
    for (auto& op : ctx->output_streams) {
        OutputStream* ost = op.get();
        if (ost->source_index != ifile->ist_index + pkt->stream_index || ost->encoding_needed || ost->finished)
            continue;
        // Text kept as it is must be UTF-8, as text tracks are; other text
        // is read in a code page by its decoder.
        if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && IsPlainTextSubtitle(ist->st->codecpar->codec_id) &&
            !subtitle_packet_is_utf8(pkt))
            fail_on_subtitle_text(run, ist);
        do_streamcopy(run, ist, ost, pkt);
    }
    av_packet_unref(pkt);
    return 0;
}
