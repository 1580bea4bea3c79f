// The run's progress report: the status line, the output position for the
// job runner and the media object's progress, and the final statistics.
#include "ffmpeg_transcode.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "CmdFFplay.h"
#include "cmdutils.h"
#include "IVXMMedia.h"
#include "VXMMediaBase.h"

namespace {

// Adds up each output stream's data_size by its media type and logs the four totals in kB. It also
// logs the muxing overhead, which is the part of the file size that is not stream data.
void print_final_stats(CTranscodeRun& run, int64_t total_size)
{
    uint64_t video = 0, audio = 0, subtitle = 0, other = 0;
    for (auto& op : run.ctx->output_streams) {
        switch (op->st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: video += op->data_size; break;
        case AVMEDIA_TYPE_AUDIO: audio += op->data_size; break;
        case AVMEDIA_TYPE_SUBTITLE: subtitle += op->data_size; break;
        default: other += op->data_size; break;
        }
    }
    const uint64_t data = video + audio + subtitle + other;
    char overhead[32] = "unknown";
    // The overhead stays "unknown" when no data was counted, when the size is not known, or when
    // the size is below the data total; that last check also keeps the unsigned subtraction from
    // wrapping. Example: a 1,050,000-byte file holding 1,000,000 bytes of data gives "5.000000%".
    if (data && total_size > 0 && static_cast<uint64_t>(total_size) >= data)
        snprintf(overhead, sizeof overhead, "%f%%", 100.0 * (total_size - data) / data);
    av_log(nullptr, AV_LOG_INFO,
           "video:%1.0fkB audio:%1.0fkB subtitle:%1.0fkB other streams:%1.0fkB global headers:0kB muxing overhead: %s\n",
           video / 1024.0, audio / 1024.0, subtitle / 1024.0, other / 1024.0, overhead);
}

// The encoder's quantiser of a stream; -1 for a copied one.
float quality_of(const OutputStream* ost)
{
    // global_quality is held in lambda units, and dividing by FF_QP2LAMBDA turns it back into a
    // quantiser. For example, a value of twice FF_QP2LAMBDA gives 2.0.
    return ost->encoding_needed ? ost->enc_ctx->global_quality / static_cast<float>(FF_QP2LAMBDA) : -1.0f;
}

std::string bitrate_text(double bitrate)
{
    // A negative bitrate is how the callers mark an unknown rate; print_report passes -1 when it
    // has no positive time or no size.
    if (bitrate < 0) return "bitrate=N/A";
    char buf[48];
    snprintf(buf, sizeof buf, "bitrate=%6.1fkbits/s", bitrate);
    return buf;
}

// "progress": the block of key=value lines a reading program takes apart,
// ended by "progress=continue" or, at the last report, "progress=end".
void write_progress(CTranscodeRun& run, bool is_last, double elapsed, int64_t total_size, int64_t pts,
                    double bitrate)
{
    CToolContext* ctx = run.ctx;
    // The whole block is built in one string, then written with a single avio_write and flushed,
    // so a reader gets each block in one piece.
    std::string block;
    char buf[128];
    bool first_video = true;
    for (auto& op : ctx->output_streams) {
        const OutputStream* ost = op.get();
        if (!ost->enc_ctx || ost->st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // Only the first encoded video stream gives frame and fps. Every encoded video stream adds
        // its own q key.
        if (first_video) {
            // fps stays 0 until more than one second has passed.
            snprintf(buf, sizeof buf, "frame=%d\nfps=%.1f\n", ost->frame_number,
                     elapsed > 1 ? ost->frame_number / elapsed : 0.0);
            block += buf;
            first_video = false;
        }
        snprintf(buf, sizeof buf, "stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, quality_of(ost));
        block += buf;
    }
    block += bitrate_text(bitrate) + "\n";
    // A negative size, which is an error from avio in print_report, is written as N/A.
    block += total_size < 0 ? std::string("total_size=N/A\n") : "total_size=" + std::to_string(total_size) + "\n";
    // As the stock tool, "out_time_ms" counts microseconds.
    const int64_t us = pts == INT64_MIN ? 0 : pts;
    // The sign is written on its own, so the hour, minute and second fields are computed from the
    // absolute value.
    const int64_t p = std::llabs(us);
    snprintf(buf, sizeof buf, "out_time_ms=%" PRId64 "\nout_time=%s%02d:%02d:%02d.%06d\n", us, us < 0 ? "-" : "",
             static_cast<int>(p / 3600000000LL), static_cast<int>((p / 60000000) % 60),
             static_cast<int>((p / 1000000) % 60), static_cast<int>(p % 1000000));
    block += buf;
    snprintf(buf, sizeof buf, "dup_frames=%" PRId64 "\ndrop_frames=%" PRId64 "\n", run.nb_frames_dup,
             run.nb_frames_drop);
    block += buf;
    block += is_last ? "progress=end\n" : "progress=continue\n";
    avio_write(ctx->progress_avio, reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
    avio_flush(ctx->progress_avio);
    // avio_closep also nulls progress_avio, so print_report writes no progress block after the
    // last one.
    if (is_last) avio_closep(&ctx->progress_avio);
}

}  // namespace

// Appends one line per encoded video packet to the vstats file, opening it on first use. If it
// cannot be opened, the program ends through exit_program.
void write_video_stats(CTranscodeRun& run, OutputStream* ost, const AVPacket* pkt)
{
    CToolContext* ctx = run.ctx;
    const AVCodecContext* enc = ost->enc_ctx;
    if (ctx->vstats_filename.empty() || enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
    if (!ctx->vstats_file && !(ctx->vstats_file = fopen(ctx->vstats_filename.c_str(), "w"))) {
        av_log(nullptr, AV_LOG_FATAL, "Cannot write the video statistics to %s: %s\n", ctx->vstats_filename.c_str(),
               strerror(errno));
        exit_program(ctx, 1);
    }
    // The encoder's quality, picture type and errors ride on the packet.
    size_t side_size = 0;
    const uint8_t* side = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &side_size);
    // AV_PKT_DATA_QUALITY_STATS holds a little-endian 32-bit quality, then the picture type in
    // byte 4, the error count in byte 5, and 64-bit error sums from byte 8. With fewer than 5
    // bytes, the quality falls back to global_quality and the type to '?'.
    const int quality = side && side_size >= 5 ? static_cast<int>(AV_RL32(side)) : enc->global_quality;
    const char type = side && side_size >= 5 ? av_get_picture_type_char(static_cast<AVPictureType>(side[4])) : '?';

    OutputStreamRun& r = run_of(run, ost);
    std::string line;
    char buf[160];
    // stats_frames is per stream and is incremented before it is printed, so the first line says
    // frame 1.
    snprintf(buf, sizeof buf, "frame= %5d q= %2.1f ", ++r.stats_frames, quality / static_cast<float>(FF_QP2LAMBDA));
    line += buf;
    if ((enc->flags & AV_CODEC_FLAG_PSNR) && side && side_size >= 16 && side[5] >= 1 && enc->width > 0 &&
        enc->height > 0) {
        // The first error sum is divided by pixel count times 255², and PSNR is -10·log10 of that.
        // Example: a ratio of 0.0001 gives 40.00 dB; an error of zero prints 99.99.
        const double error = static_cast<double>(AV_RL64(side + 8)) / (enc->width * enc->height * 255.0 * 255.0);
        snprintf(buf, sizeof buf, "PSNR= %6.2f ", error > 0 ? -10.0 * log10(error) : 99.99);
        line += buf;
    }
    const uint64_t stream_size = ost->data_size + static_cast<uint64_t>(pkt->size);
    const int64_t end = pkt->pts == AV_NOPTS_VALUE ? 0 : pkt->pts + pkt->duration;
    // seconds is the packet's end time and is floored at 0.01, so avg_br never divides by zero.
    // Example: end 250 at time base 1/25 is 10 s, and 1,250,000 bytes then gives avg_br 1000
    // kbits/s.
    const double seconds = FFMAX(end * av_q2d(enc->time_base), 0.01);
    // Without a duration, one time-base tick is used, so br is the rate of this packet alone.
    const double frame_seconds = pkt->duration > 0 ? pkt->duration * av_q2d(enc->time_base) : av_q2d(enc->time_base);
    snprintf(buf, sizeof buf, "f_size= %6d s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
             pkt->size, stream_size / 1024.0, seconds, pkt->size * 8 / frame_seconds / 1000.0,
             stream_size * 8 / seconds / 1000.0);
    line += buf;
    snprintf(buf, sizeof buf, "type= %c\n", type);
    line += buf;
    fputs(line.c_str(), ctx->vstats_file);
}

// Calls that are not the last are rate-limited. The first one only records the time, and later
// ones are dropped until 500,000 µs have passed since the previous report.
void print_report(CTranscodeRun& run, bool is_last, int64_t timer_start, int64_t cur_time)
{
    CToolContext* ctx = run.ctx;
    // Nothing is reported when stats printing is off, this is not the last report, and there is no
    // progress output.
    if (!ctx->print_stats && !is_last && !ctx->progress_avio) return;
    if (!is_last) {
        if (run.last_report_us == -1) {
            run.last_report_us = cur_time;
            return;
        }
        if (cur_time - run.last_report_us < 500000) return;
        run.last_report_us = cur_time;
    }

    int64_t total_size = 0;
    if (!ctx->output_files.empty()) {
        AVFormatContext* oc = ctx->output_files[0]->ctx;
        // The size is the first output file's size, or its write position when the size is not
        // known (≤0). It stays 0 with no output file or no I/O context.
        if (oc->pb) total_size = avio_size(oc->pb);
        if (total_size <= 0 && oc->pb) total_size = avio_tell(oc->pb);
    }
    // Both times are in microseconds; t is the elapsed time in seconds.
    const double t = (cur_time - timer_start) / 1000000.0;
    std::string line;
    char buf[256];
    int64_t pts = INT64_MIN;
    int frame_number = 0;
    bool have_video = false;
    for (auto& op : ctx->output_streams) {
        OutputStream* ost = op.get();
        const OutputStreamRun& r = run_of(run, ost);
        if (!have_video && ost->enc_ctx && ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            have_video = true;
            frame_number = ost->frame_number;
            const float fps = t > 1 ? static_cast<float>(frame_number / t) : 0;
            // The precision argument "fps < 9.95" gives one decimal below 9.95 and none above. For
            // example, 7.4 prints "7.4" and 29.97 prints " 30".
            snprintf(buf, sizeof buf, "frame=%5d fps=%3.*f q=%3.1f ", frame_number, fps < 9.95, fps, quality_of(ost));
            line += buf;
        }
        // pts ends as the latest end time over all streams, in microseconds.
        if (r.end_pts_us != AV_NOPTS_VALUE) pts = FFMAX(pts, r.end_pts_us);
    }

    // The position the job runner reports, and the media object's progress.
    CCmdFFplay* runner = run.runner;
    if (runner && runner->m_pMedia && runner->m_bTrackPosition == 1) {
        // Only when the runner tracks the position, the current time in seconds goes to
        // m_dCurrentTime, and the media object is told through ReportProgress(2).
        ctx->m_dCurrentTime = pts / 1000000.0;
        if (auto* media = dynamic_cast<IVXMMedia*>(runner->m_pMedia)) media->ReportProgress(2);
    }

    // Bits divided by milliseconds gives kbit/s. Example: 5,000,000 bytes at pts 20,000,000 µs
    // gives 40,000,000 / 20,000 = 2000 kbit/s.
    const double bitrate = pts > 0 && total_size >= 0 ? total_size * 8 / (pts / 1000.0) : -1;
    snprintf(buf, sizeof buf, "size=%8.0fkB time=", total_size / 1024.0);
    line += buf;
    if (pts == INT64_MIN) {
        line += "N/A ";
    } else {
        const int64_t p = std::llabs(pts);
        const int64_t secs = p / AV_TIME_BASE, us = p % AV_TIME_BASE;
        // Hundredths are 100·us / AV_TIME_BASE. For example, -1,500,000 prints "-00:00:01.50".
        snprintf(buf, sizeof buf, "%s%02d:%02d:%02d.%02d ", pts < 0 ? "-" : "", static_cast<int>(secs / 3600),
                 static_cast<int>((secs / 60) % 60), static_cast<int>(secs % 60),
                 static_cast<int>((100 * us) / AV_TIME_BASE));
        line += buf;
    }
    line += bitrate_text(bitrate);
    if (run.nb_frames_dup || run.nb_frames_drop) {
        snprintf(buf, sizeof buf, " dup=%" PRId64 " drop=%" PRId64, run.nb_frames_dup, run.nb_frames_drop);
        line += buf;
    }
    if (ctx->print_stats || is_last) {
        // '\r' makes the next report overwrite this one on the console, and the last report ends
        // the line. The four spaces pad over the rest of a longer earlier status.
        const char end = is_last ? '\n' : '\r';
        av_log(nullptr, AV_LOG_INFO, "%s    %c", line.c_str(), end);
    }
    // The progress block gets the same size, time, pts and bitrate as the status.
    if (ctx->progress_avio) write_progress(run, is_last, t, total_size, pts, bitrate);
    if (is_last) print_final_stats(run, total_size);
}
