// Video of the player: decoding, the filter chain of "-vf" and the queue
// of pictures waiting for their time.
#include "ffplay_state.h"

#include "display_turn.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace ffplay_detail {

// Holds the graph with its source and sink. w, h and fmt record the input shape the graph was
// built for, and VideoThread rebuilds the graph when a frame's shape differs. Freeing the graph
// also frees src and sink.
struct CVideoFilter {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    int w = 0, h = 0, fmt = -1;
    ~CVideoFilter() { avfilter_graph_free(&graph); }
};

// Rebuilds the graph from scratch each time and returns 0 or an FFmpeg error. The shape fields are
// updated only on success.
int ConfigureVideoFilters(CVideoState* is, CVideoFilter& vf, const AVFrame* frame, const CDisplayTurn& turn)
{
    avfilter_graph_free(&vf.graph);
    vf.graph = avfilter_graph_alloc();
    if (!vf.graph) return AVERROR(ENOMEM);
    vf.graph->nb_threads = 1;
    AVStream* st = is->ic->streams[is->video_stream];
    // An unknown aspect ratio (numerator 0) is taken as square pixels.
    AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    char args[256];
    // Example: 1920x1080, pix_fmt 0, time_base 1/90000 and sar 1/1 give
    // "video_size=1920x1080:pix_fmt=0:time_base=1/90000:pixel_aspect=1/1".
    snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame->width,
             frame->height, frame->format, st->time_base.num, st->time_base.den, sar.num, sar.den);
    int ret = avfilter_graph_create_filter(&vf.src, avfilter_get_by_name("buffer"), "ffplay_buffer", args, nullptr,
                                           vf.graph);
    if (ret < 0) return ret;
    ret = avfilter_graph_create_filter(&vf.sink, avfilter_get_by_name("buffersink"), "ffplay_buffersink", nullptr,
                                       nullptr, vf.graph);
    if (ret < 0) return ret;
    // The sink gives only YUV 4:2:0 planar pictures, the layout BlendSubtitleRect writes into.
    const AVPixelFormat fmts[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    ret = av_opt_set_int_list(vf.sink, "pix_fmts", fmts, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) return ret;

    // Upright first, so the clip's crop, turns and subtitles apply to the picture as shown.
    std::string chain = turn.Chain();
    // Example: a turn chain "A" with filters B and C gives "A,B,C"; with no turn chain it gives
    // "B,C", with no leading comma. An empty chain links the source straight to the sink.
    for (const std::string& f : is->opts->vfilters_list) chain += (chain.empty() ? "" : ",") + f;
    if (chain.empty()) {
        ret = avfilter_link(vf.src, 0, vf.sink, 0);
    } else {
        // "in" names the source's output, which the chain reads; "out" names the sink's input,
        // which the chain feeds. Parsing connects both ends.
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = vf.src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = vf.sink;
        ret = avfilter_graph_parse_ptr(vf.graph, chain.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
    }
    if (ret < 0) return ret;
    ret = avfilter_graph_config(vf.graph, nullptr);
    if (ret < 0) return ret;
    vf.w = frame->width;
    vf.h = frame->height;
    vf.fmt = frame->format;
    return 0;
}

// Queues one picture; waits while the queue is full. False on abort.
bool QueuePicture(CVideoState* is, AVFrame* frame, double pts, double duration, int serial)
{
    // Waits until there is room, abort is requested, or videoq's serial moves on (a seek). In the
    // last two cases the picture is dropped. The queued frame is a new reference, so the caller
    // may unref its own.
    std::unique_lock<std::mutex> lock(is->pict_lock);
    is->pict_cond.wait(lock, [&] {
        return is->abort_request.load() || static_cast<int>(is->pictq.size()) < kPictureQueueSize ||
               is->videoq.Serial() != serial;
    });
    if (is->abort_request.load() || is->videoq.Serial() != serial) return false;
    CPicture p;
    p.frame = av_frame_clone(frame);
    p.pts = pts;
    p.duration = duration;
    p.serial = serial;
    is->pictq.push_back(p);
    return true;
}

void VideoThread(CVideoState* is)
{
    AVFrame* frame = av_frame_alloc();
    AVFrame* filtered = av_frame_alloc();
    CVideoFilter vf;
    int serial = -1;
    AVStream* st = is->ic->streams[is->video_stream];
    const AVRational rate = av_guess_frame_rate(is->ic, st, nullptr);
    // The duration comes from the guessed rate: 30000/1001 gives 1001/30000 ≈ 0.0334 s. An unknown
    // rate falls back to 0.04 s.
    const double frameDuration = rate.num && rate.den ? av_q2d(AVRational{rate.den, rate.num}) : 0.04;
    const CDisplayTurn turn = is->opts->autorotate ? DisplayTurnOf(st) : CDisplayTurn{};
    bool failed = false;
    while (!is->abort_request.load() && !failed) {
        // On a failed send the loop simply fetches the next packet; on abort the loop ends.
        if (!SendNextPacket(is, is->videoq, is->vdec, serial, is->video_finished)) continue;
        // Drains every frame the decoder has ready; EAGAIN returns control to sending.
        while (!is->abort_request.load() && ReceiveFrame(is->vdec, frame, is->video_finished)) {
            frame->pts = frame->best_effort_timestamp;
            // exchange(0) clears the request, so each request takes one snapshot, from the decoded
            // frame before filtering. Without a snapshot folder, the source folder is used.
            if (is->runner && is->runner->m_bSnapshotRequest.exchange(0)) {
                std::wstring folder;
                if (const CVXMMediaBase* media = is->runner->m_pMedia)
                    folder = !media->m_strSnapshotFolder.empty() ? media->m_strSnapshotFolder : media->m_strSourceFolder;
                is->snapshots.Start(frame, folder, is->runner->m_nSnapshotArg, SWS_BICUBIC, turn);
            }
            if (!vf.graph || frame->width != vf.w || frame->height != vf.h || frame->format != vf.fmt) {
                if (ConfigureVideoFilters(is, vf, frame, turn) < 0) {
                    av_log(nullptr, AV_LOG_FATAL, "Failed to open file '%s' or configure filtergraph\n",
                           is->filename.c_str());
                    failed = true;
                    break;
                }
                // Called after each successful build, including rebuilds on a change of size or
                // format.
                if (is->runner) is->runner->SetPlayerStarted();
            }
            int ret = av_buffersrc_add_frame(vf.src, frame);
            // A frame the source refuses is dropped, and decoding moves on to the next packet.
            if (ret < 0) break;
            while (!is->abort_request.load()) {
                ret = av_buffersink_get_frame(vf.sink, filtered);
                if (ret < 0) break;
                const AVRational tb = av_buffersink_get_time_base(vf.sink);
                // Converted to seconds in the sink's time base; a missing pts becomes NaN.
                const double pts = filtered->pts == AV_NOPTS_VALUE ? NAN : filtered->pts * av_q2d(tb);
                const double skip = is->skip_until.load();
                // Pictures that end at or before skip_until are dropped. Example: with a duration
                // of 0.04 and skip 12.0, pts 11.96 is dropped (12.00 <= 12) and 11.97 is kept. A
                // NaN pts is always kept.
                if (!std::isnan(skip) && !std::isnan(pts) && pts + frameDuration <= skip) {
                    av_frame_unref(filtered);
                    continue;
                }
                // A false result (abort or a new serial) only drops this picture.
                QueuePicture(is, filtered, pts, frameDuration, serial);
                av_frame_unref(filtered);
            }
        }
    }
    if (failed) {
        // The event loop ends the play.
        is->video_finished = true;
        // The quit event carries this state in data1.
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        ev.user.code = FFPLAY_EVENT_QUIT;
        ev.user.data1 = is;
        SDL_PushEvent(&ev);
    }
    av_frame_free(&frame);
    av_frame_free(&filtered);
}

}  // namespace ffplay_detail
