// Life of the per-run tool state.
#include "ffmpeg_state.h"

#include <atomic>
#include <cstdio>

#include "IVXMMedia.h"
#include "UnsupportedSound.h"
#include "cmdutils.h"
#include "platform/resources.h"

namespace {

std::atomic<DvdInputOpener> g_dvdOpener{nullptr};

// The run's I/O interrupt: a stopped run's reads and writes end at once (its
// output is thrown away), whatever they wait for.
int decode_interrupt_cb(void* opaque)
{
    // The run is interrupted once a stop word is set, or once more signals have arrived than
    // transcode_init_done counts: before set-up ends (0), one signal (1 > 0) is enough; after it
    // (1), a second signal is needed.
    auto* ctx = static_cast<CToolContext*>(opaque);
    return ctx->received_sigterm.load() != 0 || ctx->received_nb_signals.load() > ctx->transcode_init_done.load();
}

}  // namespace

// The opener is kept atomically, so a run on any thread reads the one most recently stored.
void set_dvd_input_opener(DvdInputOpener opener) { g_dvdOpener.store(opener); }
DvdInputOpener get_dvd_input_opener() { return g_dvdOpener.load(); }

// Each stream's link to this graph is cut before avfilter_graph_free frees the filters, so no
// stream keeps a pointer to a freed filter.
void free_filtergraph(FilterGraph* fg)
{
    for (auto& of : fg->outputs) {
        avfilter_inout_free(&of->out_tmp);
        // An output stream is detached only when it points at this very output, so a link to
        // another graph's output stays.
        if (of->ost && of->ost->filter == of.get()) of->ost->filter = nullptr;
    }
    for (auto& in : fg->inputs) {
        if (!in->ist) continue;
        auto& v = in->ist->filters;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // Only the first matching entry is removed; an input appears at most once in its
            // stream's list.
            if (*it == in.get()) {
                v.erase(it);
                break;
            }
        }
    }
    avfilter_graph_free(&fg->graph);
}

CToolContext::CToolContext()
{
    // The callback is installed before ResetToolState, and opaque is this context, so every input
    // and output opened later stops on this run's stop word.
    int_cb.callback = decode_interrupt_cb;
    int_cb.opaque = this;
    ResetToolState();
}

CToolContext::~CToolContext()
{
    FreeToolObjects();
}

void CToolContext::FreeToolObjects()
{
    // Graphs go first: they point into the streams (ost->filter, ist->filters), which must still
    // exist while they are detached.
    for (auto& fg : filtergraphs) free_filtergraph(fg.get());
    filtergraphs.clear();

    for (auto& of : output_files) {
        if (of->ctx) {
            // Formats flagged AVFMT_NOFILE have no I/O context of their own to close.
            if (!(of->ctx->oformat->flags & AVFMT_NOFILE)) avio_closep(&of->ctx->pb);
            avformat_free_context(of->ctx);
            of->ctx = nullptr;
        }
        av_dict_free(&of->opts);
    }
    output_files.clear();

    for (auto& ost : output_streams) {
        avcodec_free_context(&ost->enc_ctx);
        av_dict_free(&ost->encoder_opts);
        av_dict_free(&ost->sws_dict);
        av_dict_free(&ost->swr_opts);
        av_dict_free(&ost->resample_opts);
    }
    output_streams.clear();

    for (auto& f : input_files) close_input_format(&f->ctx);
    input_files.clear();

    for (auto& ist : input_streams) {
        av_frame_free(&ist->decoded_frame);
        av_frame_free(&ist->sub2video.frame);
        av_dict_free(&ist->decoder_opts);
        avcodec_free_context(&ist->dec_ctx);
    }
    input_streams.clear();

    if (progress_avio) avio_closep(&progress_avio);
    if (vstats_file) {
        fclose(vstats_file);
        vstats_file = nullptr;
    }

    av_dict_free(&codec_opts);
    av_dict_free(&format_opts);
    av_dict_free(&sws_dict);
    av_dict_free(&swr_opts);
    av_dict_free(&resample_opts);
}

void CToolContext::WriteOutput(const std::string& text)
{
    fwrite(text.data(), 1, text.size(), stdout);
    // The flush makes each piece of text appear at once rather than when the buffer fills.
    fflush(stdout);
}

void CToolContext::SetLastErrorLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_strLastErrorLine = line;
    // Any later error line clears the subtitle code-page number to -1, so LastErrorCodePage no
    // longer reports it.
    m_nLastErrorCodePage = -1;
}

void CToolContext::SetSubtitleCodePageError(int codePage, const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_strLastErrorLine = line;
    m_nLastErrorCodePage = codePage;
}

void CToolContext::ClearLastErrorLine()
{
    SetLastErrorLine(std::string());
    SetFault(0, std::string());
}

void CToolContext::SetFault(int fault, const std::string& subject)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_lastFault = {fault, subject};
}

ToolFault CToolContext::LastFault() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_lastFault;
}

bool CToolContext::NoteUnsupportedSound(const AVCodecParameters* par)
{
    std::string name;
    if (!IsUnsupportedSound(par, &name)) return false;
    SetFault(VXM_FAULT_SOUND_UNSUPPORTED, name);
    return true;
}

void CToolContext::NoteWriteError(int error)
{
    // Other errors leave the recorded fault as it is.
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) || error == AVERROR(EFBIG))
        SetFault(VXM_FAULT_NO_ROOM, std::string());
}

int CToolContext::LastErrorCodePage() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_nLastErrorCodePage;
}

std::string CToolContext::LastErrorLine() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_strLastErrorLine;
}

void CToolContext::ResetToolState()
{
    FreeToolObjects();
    legacy_inputs.clear();
    input_stream_potentially_available = 0;

    // Only the CToolOptionVars part is reassigned, so every option variable goes back to its
    // declared start value while the command line and option table stay.
    static_cast<CToolOptionVars&>(*this) = CToolOptionVars();

    received_sigterm.store(0);
    received_nb_signals.store(0);
    transcode_init_done.store(0);
    m_dCurrentTime.store(0.2);
    main_return_code = 0;
    decode_error_stat[0] = decode_error_stat[1] = 0;
    exit_code = 0;
}

void ffmpeg_cleanup(int code, CToolContext* ctx)
{
    if (!ctx) return;
    if (ctx->do_benchmark) {
        // The peak is given in kB: 2,097,152 bytes prints 2048.
        printf("bench: maxrss=%ikB\n", static_cast<int>(GetProcessPeakMemoryBytes() / 1024));
        fflush(stdout);
    }
    ctx->FreeToolObjects();
    ctx->vstats_filename.clear();

    // A stop word takes precedence; "Conversion failed!" is logged only for a non-zero code after
    // set-up ended.
    if (int sig = ctx->received_sigterm.load())
        av_log(nullptr, AV_LOG_INFO, "Received signal %d: terminating.\n", sig);
    else if (code && ctx->transcode_init_done.load())
        av_log(nullptr, AV_LOG_INFO, "Conversion failed!\n");
    av_log(nullptr, AV_LOG_QUIET, "%s", "");

    if (!ctx->argv_ptrs.empty()) ctx->argc = 0;
    ctx->exit_code = code;
}
