// Set-up of a transcoder run: decoders, filter graphs, encoders, stream
// copies and the output headers.
#include "ffmpeg_transcode.h"

#include <cerrno>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavfilter/buffersink.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "cmdutils.h"
#include "ffmpeg_filter.h"

// Each of the four buffers is made once here and reused for the whole run; the destructor frees
// them.
CTranscodeRun::CTranscodeRun(CToolContext* c, CCmdFFplay* r) : ctx(c), runner(r)
{
    pkt = av_packet_alloc();
    enc_pkt = av_packet_alloc();
    decoded = av_frame_alloc();
    filtered = av_frame_alloc();
}

// Frees each stream's run state (bitstream filter, pass-1 log, last frame, audio carry) before the
// buffers the constructor made.
CTranscodeRun::~CTranscodeRun()
{
    for (auto& o : ost) {
        av_bsf_free(&o.bsf);
        if (o.pass_log) fclose(o.pass_log);
        av_frame_free(&o.last_frame);
        av_frame_free(&o.audio_carry);
    }
    // The pass-2 statistics buffer set by init_pass_log is freed here, and av_freep nulls the
    // pointer so a later free of the encoder context does not free it again.
    for (auto& op : ctx->output_streams)
        if (op->enc_ctx) av_freep(&op->enc_ctx->stats_in);
    av_packet_free(&pkt);
    av_packet_free(&enc_pkt);
    av_frame_free(&decoded);
    av_frame_free(&filtered);
}

namespace {

// Opens the decoder of one input stream and makes its frame; it is called only for streams marked
// decoding_needed, before any filter graph is configured.
int init_input_stream(CTranscodeRun& run, InputStream* ist)
{
    // A stream with no decoder, or with no decoder context, is reported as unsupported sound and
    // ends the whole set-up with EINVAL.
    if (!ist->dec || !ist->dec_ctx) {
        run.ctx->NoteUnsupportedSound(ist->st->codecpar);
        av_log(nullptr, AV_LOG_ERROR, "Decoder (codec %s) not found for input stream #%d:%d\n",
               avcodec_get_name(ist->st->codecpar->codec_id), ist->file_index, ist->st->index);
        return AVERROR(EINVAL);
    }
    // Packets carry timestamps in the stream's time base, so the decoder is told to read them in
    // that unit.
    ist->dec_ctx->pkt_timebase = ist->st->time_base;
    // A threads option given by the user is kept; otherwise the decoder picks its own thread
    // count.
    if (!av_dict_get(ist->decoder_opts, "threads", nullptr, 0)) av_dict_set(&ist->decoder_opts, "threads", "auto", 0);
    int ret = avcodec_open2(ist->dec_ctx, ist->dec, &ist->decoder_opts);
    if (ret < 0) {
        // A decoder that fails to open is also reported as unsupported sound before the error goes
        // back to transcode_init.
        run.ctx->NoteUnsupportedSound(ist->st->codecpar);
        av_log(nullptr, AV_LOG_ERROR, "Error while opening decoder for input stream #%d:%d : %s\n", ist->file_index,
               ist->st->index, err2str(ret).c_str());
        return ret;
    }
    // A frame left from an earlier call is kept; only a missing one is allocated, and a failed
    // allocation gives ENOMEM.
    if (!ist->decoded_frame && !(ist->decoded_frame = av_frame_alloc())) return AVERROR(ENOMEM);
    return 0;
}

// Two-pass encoding: the first pass writes the encoder's statistics to the
// pass log, the second reads them back (libx264 keeps its own file).
int init_pass_log(CTranscodeRun& run, OutputStream* ost)
{
    // Only video encoders with pass 1 or pass 2 set use a log; every other stream returns at once
    // with nothing done.
    AVCodecContext* enc = ost->enc_ctx;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO || !(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return 0;
    // The number is the stream's place across all output files, e.g. an ost_index of 2 and a
    // stream index of 1 give "ffmpeg2pass-3.log".
    const int index = run.ctx->output_files[ost->file_index]->ost_index + ost->index;
    const std::string name =
        (ost->logfile_prefix.empty() ? std::string("ffmpeg2pass") : ost->logfile_prefix) + "-" + std::to_string(index) +
        ".log";
    if (!strcmp(ost->enc->name, "libx264")) {
        // DONT_OVERWRITE keeps a stats file the user named; the encoder then handles the log
        // itself and no file is opened here.
        av_dict_set(&ost->encoder_opts, "stats", name.c_str(), AV_DICT_DONT_OVERWRITE);
        return 0;
    }
    if (enc->flags & AV_CODEC_FLAG_PASS2) {
        char* logbuffer = nullptr;
        FILE* f = fopen(name.c_str(), "rb");
        if (f) {
            // The file's size comes from seeking to its end; a negative size from ftell leaves the
            // buffer null and ends in the pass-2 error below.
            fseek(f, 0, SEEK_END);
            long size = ftell(f);
            fseek(f, 0, SEEK_SET);
            // One extra byte holds the terminating zero, placed after the bytes actually read, so
            // a short read still gives a proper string.
            if (size >= 0 && (logbuffer = static_cast<char*>(av_malloc(size + 1)))) {
                size_t got = fread(logbuffer, 1, static_cast<size_t>(size), f);
                logbuffer[got] = 0;
            }
            fclose(f);
        }
        if (!logbuffer) {
            av_log(nullptr, AV_LOG_FATAL, "Error reading log file '%s' for pass-2 encoding\n", name.c_str());
            return AVERROR(EINVAL);
        }
        enc->stats_in = logbuffer;  // freed with the encoder context
    }
    // With both passes set, the old log is read first and only then reopened for writing, which
    // truncates it.
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        OutputStreamRun& r = run_of(run, ost);
        if (!(r.pass_log = fopen(name.c_str(), "wb"))) {
            av_log(nullptr, AV_LOG_FATAL, "Cannot write log file '%s' for pass-1 encoding: %s\n", name.c_str(),
                   strerror(errno));
            return AVERROR(errno);
        }
    }
    return 0;
}

// True when the options given for `obj` turn on `flag` of its flags option `name`.
bool options_set_flag(void* obj, const AVDictionary* opts, const char* name, int64_t flag)
{
    // A missing option, or an option the object does not know, gives false before any parsing.
    const AVDictionaryEntry* e = av_dict_get(opts, name, nullptr, 0);
    const AVOption* o = e ? av_opt_find(obj, name, nullptr, 0, 0) : nullptr;
    int flags = 0;
    // The value is parsed as a flags expression such as "+bitexact", so the flag counts only when
    // the text really turns it on.
    return o && av_opt_eval_flags(obj, o, e->value, &flags) >= 0 && (flags & flag);
}

// The stream's "encoder" tag names the library and the encoder, as ffmpeg
// writes it ("Lavc59.37.100 libx264"); a bit-exact output shows no version.
// A tag the command line gave stays. Called once the encoder is open.
void tag_encoder(CToolContext* ctx, OutputStream* ost)
{
    // An encoder tag already in the metadata, for example one from the command line, stops the
    // function before anything is written.
    if (av_dict_get(ost->st->metadata, "encoder", nullptr, 0)) return;
    const OutputFile* of = ctx->output_files[ost->file_index].get();
    // Bit-exact is checked in three places: the encoder's flags, the muxer's flags, and an fflags
    // option still waiting in the output options.
    const bool bitexact = (ost->enc_ctx->flags & AV_CODEC_FLAG_BITEXACT) || (of->ctx->flags & AVFMT_FLAG_BITEXACT) ||
                          options_set_flag(of->ctx, of->opts, "fflags", AVFMT_FLAG_BITEXACT);
    const std::string tag = std::string(bitexact ? "Lavc" : LIBAVCODEC_IDENT) + " " + ost->enc->name;
    av_dict_set(&ost->st->metadata, "encoder", tag.c_str(), 0);
}

bool is_full_range_format(int format)
{
    // Only the five YUVJ formats count as full range; every other format is treated as limited or
    // unsaid.
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// True when a scaler of the graph changes the size or the format of the pictures.
bool graph_scales(const AVFilterGraph* graph)
{
    // A null graph gives false; each filter is checked and only ones named "scale" with an input
    // and an output count.
    for (unsigned i = 0; graph && i < graph->nb_filters; i++) {
        const AVFilterContext* f = graph->filters[i];
        if (strcmp(f->filter->name, "scale") != 0 || f->nb_inputs < 1 || f->nb_outputs < 1) continue;
        const AVFilterLink* in = f->inputs[0];
        const AVFilterLink* out = f->outputs[0];
        // A scaler whose links keep the same width, height and format does not count, so a
        // pass-through scale leaves the colour range as it was.
        if (in && out && (in->w != out->w || in->h != out->h || in->format != out->format)) return true;
    }
    return false;
}

// The colour tags of the decoded pictures as the graph hands them on: a
// scaler that works on them makes limited range of a full-range format it
// turns into another, and of a range unsaid.
void copy_colour_tags(AVCodecContext* enc, const AVCodecContext* dec, bool scaled)
{
    // Primaries, transfer, matrix and chroma siting go across unchanged; only the range can
    // change.
    enc->color_primaries = dec->color_primaries;
    enc->color_trc = dec->color_trc;
    enc->colorspace = dec->colorspace;
    enc->chroma_sample_location = dec->chroma_sample_location;
    // Example: a yuvj420p source scaled to yuv420p gets MPEG (limited) range; a yuvj encoder
    // format always gets JPEG; an unscaled source keeps its own range.
    if (is_full_range_format(enc->pix_fmt))
        enc->color_range = AVCOL_RANGE_JPEG;
    else if (is_full_range_format(dec->pix_fmt) || (scaled && dec->color_range == AVCOL_RANGE_UNSPECIFIED))
        enc->color_range = AVCOL_RANGE_MPEG;
    else
        enc->color_range = dec->color_range;
}

// Sets up and opens the encoder of one output stream from its filter graph's sink, or from the
// input decoder for subtitles, then copies the result into the output stream.
int init_encoder(CTranscodeRun& run, OutputStream* ost)
{
    CToolContext* ctx = run.ctx;
    AVCodecContext* enc = ost->enc_ctx;
    if (!ost->enc) {
        av_log(nullptr, AV_LOG_ERROR, "Encoder not found for output stream #%d:%d\n", ost->file_index, ost->index);
        return AVERROR_ENCODER_NOT_FOUND;
    }
    InputStream* ist = ost->source_index >= 0 ? ctx->input_streams[ost->source_index].get() : nullptr;
    AVRational fr{0, 0};

    // The sink exists only once configure_filtergraph has run, which is why transcode_init
    // configures every graph before any encoder.
    if (ost->filter && ost->filter->filter) {
        AVFilterContext* sink = ost->filter->filter;
        if (ost->enc->type == AVMEDIA_TYPE_VIDEO) {
            enc->width = av_buffersink_get_w(sink);
            enc->height = av_buffersink_get_h(sink);
            enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
            // The frame rate comes from the first source that has one: the user's rate, then the
            // sink, then a guess from the input stream, and 25 fps when none has a usable value.
            fr = ost->frame_rate;
            if (!fr.num) fr = av_buffersink_get_frame_rate(sink);
            if (!fr.num && ist) fr = av_guess_frame_rate(ctx->input_files[ist->file_index]->ctx, ist->st, nullptr);
            if (!fr.num || !fr.den) fr = AVRational{25, 1};
            // An encoder with a fixed list gets the nearest rate on that list, unless force_fps
            // keeps the rate asked for.
            if (ost->enc->supported_framerates && !ost->force_fps) {
                int idx = av_find_nearest_q_idx(fr, ost->enc->supported_framerates);
                fr = ost->enc->supported_framerates[idx];
            }
            // MPEG-4 allows at most 65535 in the time base, so av_reduce picks the closest
            // fraction within that bound.
            if (ost->enc->id == AV_CODEC_ID_MPEG4) av_reduce(&fr.num, &fr.den, fr.num, fr.den, 65535);
            ost->frame_rate = fr;
            // The time base is one frame, e.g. 25/1 gives 1/25.
            enc->time_base = av_inv_q(fr);
            enc->framerate = fr;
            // A display aspect is turned into a pixel aspect: 16:9 at 720x576 gives 16*576 /
            // (9*720) = 64/45.
            enc->sample_aspect_ratio =
                ost->frame_aspect_ratio.num
                    ? av_mul_q(ost->frame_aspect_ratio, AVRational{enc->height, enc->width})
                    : av_buffersink_get_sample_aspect_ratio(sink);
            ost->st->sample_aspect_ratio = enc->sample_aspect_ratio;
            // Colour tags are copied only when a decoder stands behind the stream, with the range
            // rule depending on whether the graph scales.
            if (ist && ist->dec_ctx) copy_colour_tags(enc, ist->dec_ctx, graph_scales(ost->filter->graph->graph));
            ost->st->avg_frame_rate = fr;
            // A bits-per-raw-sample value of zero leaves the encoder's value unchanged.
            if (ctx->frame_bits_per_raw_sample) enc->bits_per_raw_sample = ctx->frame_bits_per_raw_sample;
        } else {
            enc->sample_rate = av_buffersink_get_sample_rate(sink);
            enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink));
            // The old layout is released first, so the sink's layout does not overwrite one still
            // holding memory.
            av_channel_layout_uninit(&enc->ch_layout);
            av_buffersink_get_ch_layout(sink, &enc->ch_layout);
            // Audio counts in samples, e.g. 48000 Hz gives 1/48000.
            enc->time_base = AVRational{1, enc->sample_rate};
        }
    } else if (ost->enc->type == AVMEDIA_TYPE_SUBTITLE) {
        // Subtitles bypass the filter graph and count in AV_TIME_BASE units.
        enc->time_base = AV_TIME_BASE_Q;
        if (ist && ist->dec_ctx) {
            enc->width = ist->dec_ctx->width;
            enc->height = ist->dec_ctx->height;
            if (ist->dec_ctx->subtitle_header) {
                // One zeroed byte more than the header size keeps a copy of a text header
                // terminated.
                enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(ist->dec_ctx->subtitle_header_size + 1));
                if (!enc->subtitle_header) return AVERROR(ENOMEM);
                memcpy(enc->subtitle_header, ist->dec_ctx->subtitle_header, ist->dec_ctx->subtitle_header_size);
                enc->subtitle_header_size = ist->dec_ctx->subtitle_header_size;
            }
        }
    } else {
        // Audio or video without a configured sink has nowhere to take frames from, so this is an
        // error.
        av_log(nullptr, AV_LOG_ERROR, "Output stream #%d:%d has no filter graph\n", ost->file_index, ost->index);
        return AVERROR(EINVAL);
    }

    // Only a threads option the user left out is set to auto.
    if (!av_dict_get(ost->encoder_opts, "threads", nullptr, 0)) av_dict_set(&ost->encoder_opts, "threads", "auto", 0);
    // The pass log must be set up before the encoder opens, so the encoder can read stats_in or
    // take the stats option.
    if (int ret = init_pass_log(run, ost); ret < 0) return ret;
    int ret = avcodec_open2(enc, ost->enc, &ost->encoder_opts);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR,
               "Error while opening encoder for output stream #%d:%d - maybe incorrect parameters such as bit_rate, "
               "rate, width or height\n",
               ost->file_index, ost->index);
        return ret;
    }
    // An encoder with a fixed frame size and no variable-size capability gets frames of exactly
    // that size from the sink, e.g. 1024 samples each.
    if (ost->enc->type == AVMEDIA_TYPE_AUDIO && !(ost->enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
        enc->frame_size > 0 && ost->filter && ost->filter->filter)
        av_buffersink_set_frame_size(ost->filter->filter, enc->frame_size);
    // Tagged only now, since the encoder must be open first.
    tag_encoder(ctx, ost);
    // A value under 1000 is most likely kbit/s typed as bit/s; codec2 is exempt from the warning.
    if (enc->bit_rate && enc->bit_rate < 1000 && enc->codec_id != AV_CODEC_ID_CODEC2)
        av_log(nullptr, AV_LOG_WARNING,
               "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");

    // Parameters are copied from the opened encoder, so the muxer sees everything the open step
    // filled in before the header is written.
    ret = avcodec_parameters_from_context(ost->st->codecpar, enc);
    if (ret < 0) return ret;
    ost->st->time_base = enc->time_base;
    // fr is set only on the video path, so audio and subtitle streams keep the frame rate they
    // already had.
    if (fr.num) ost->st->avg_frame_rate = fr;
    if (enc->nb_coded_side_data) {
        // Each packet side data the encoder produced is copied onto the stream; a failed
        // allocation ends the set-up with ENOMEM.
        for (int i = 0; i < enc->nb_coded_side_data; i++) {
            const AVPacketSideData* sd = &enc->coded_side_data[i];
            uint8_t* dst = av_stream_new_side_data(ost->st, sd->type, sd->size);
            if (!dst) return AVERROR(ENOMEM);
            memcpy(dst, sd->data, sd->size);
        }
    }
    return 0;
}

// Sets up a stream that is copied without re-encoding, taking its parameters, time base, rates,
// aspect and side data from the input stream.
int init_stream_copy(CTranscodeRun& run, OutputStream* ost)
{
    CToolContext* ctx = run.ctx;
    if (ost->source_index < 0) return 0;  // attachments carry their own parameters
    InputStream* ist = ctx->input_streams[ost->source_index].get();
    AVFormatContext* oc = ctx->output_files[ost->file_index]->ctx;
    // A tag given for the stream through its encoder context is kept over the copied one.
    uint32_t tag = ost->enc_ctx ? ost->enc_ctx->codec_tag : 0;
    int ret = avcodec_parameters_copy(ost->st->codecpar, ist->st->codecpar);
    if (ret < 0) return ret;
    if (!tag) {
        unsigned int codec_tag_tmp = 0;
        const uint32_t in_tag = ist->st->codecpar->codec_tag;
        // The input tag is kept when the muxer has no tag table, when the table maps that tag to
        // the same codec, or when the table has no tag for the codec; otherwise the tag stays 0
        // and the muxer chooses.
        if (!oc->oformat->codec_tag ||
            av_codec_get_id(oc->oformat->codec_tag, in_tag) == ist->st->codecpar->codec_id ||
            !av_codec_get_tag2(oc->oformat->codec_tag, ist->st->codecpar->codec_id, &codec_tag_tmp))
            tag = in_tag;
    }
    ost->st->codecpar->codec_tag = tag;
    ost->st->time_base = ist->st->time_base;
    // AVI and SWF take the frame rate from the time base: a fine one (of a
    // NUT or Matroska input) gives way to the picture's frame rate.
    const AVRational rate = ist->st->r_frame_rate;
    // Example: an input time base of 1/1000 (finer than 1/500) with r_frame_rate 25/1, written to
    // AVI, gives a time base of 1/25.
    if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0 &&
        av_q2d(ist->st->time_base) < 1.0 / 500 &&
        (!strcmp(oc->oformat->name, "avi") || !strcmp(oc->oformat->name, "swf")))
        ost->st->time_base = av_inv_q(rate);
    ost->st->avg_frame_rate = ist->st->avg_frame_rate;
    ost->st->r_frame_rate = ist->st->r_frame_rate;
    // The muxer wants the stream's and the picture's aspect alike.
    ost->st->sample_aspect_ratio = ist->st->sample_aspect_ratio.num ? ist->st->sample_aspect_ratio
                                                                    : ist->st->codecpar->sample_aspect_ratio;
    ost->st->codecpar->sample_aspect_ratio = ost->st->sample_aspect_ratio;
    ost->st->disposition = ist->st->disposition;
    // A display aspect from the user overrides the copied one; the width test keeps a zero width
    // out of the denominator.
    if (ost->frame_aspect_ratio.num && ost->st->codecpar->width) {
        AVRational sar = av_mul_q(ost->frame_aspect_ratio,
                                  AVRational{ost->st->codecpar->height, ost->st->codecpar->width});
        ost->st->sample_aspect_ratio = ost->st->codecpar->sample_aspect_ratio = sar;
    }
    // Stream side data is copied item by item; a failed allocation returns ENOMEM and leaves the
    // items already copied.
    for (int i = 0; i < ist->st->nb_side_data; i++) {
        const AVPacketSideData* sd = &ist->st->side_data[i];
        uint8_t* dst = av_stream_new_side_data(ost->st, sd->type, sd->size);
        if (!dst) return AVERROR(ENOMEM);
        memcpy(dst, sd->data, sd->size);
    }
    return 0;
}

}  // namespace

// Runs the whole set-up in a fixed order: open the decoders, open a burn-in subtitle, configure
// the filter graphs, set up each output stream, then write each output file's header; the first
// error stops it and is returned.
int transcode_init(CTranscodeRun& run)
{
    CToolContext* ctx = run.ctx;
    int ret;

    start_at_streams_in_use(run);
    // Only streams that need decoding get a decoder; copied streams are skipped.
    for (auto& ip : ctx->input_streams) {
        InputStream* ist = ip.get();
        if (!ist->decoding_needed) continue;
        if ((ret = init_input_stream(run, ist)) < 0) return ret;
    }

    // The subtitle stream to burn in, when "sst" names one of input file 0.
    if (ctx->wanted_stream[AVMEDIA_TYPE_SUBTITLE] != -1 && !ctx->input_files.empty()) {
        InputFile* f = ctx->input_files[0].get();
        // The first stream of input file 0 that matches is opened; the break leaves any later
        // matches unused.
        for (unsigned i = 0; i < f->ctx->nb_streams; i++) {
            AVStream* st = f->ctx->streams[i];
            if (!burn_in_matches(run, st)) continue;
            // A file's streams follow its ist_index in the global input list, so stream i of the
            // file is at ist_index + i.
            InputStream* ist = ctx->input_streams[f->ist_index + i].get();
            if ((ret = burn_in_open(run, st, ist)) < 0) return ret;
            break;
        }
    }

    for (auto& fg : ctx->filtergraphs) {
        // Any graph that fails to configure stops the set-up; encoders read their sinks, so no
        // encoder can open before this.
        if ((ret = configure_filtergraph(fg.get(), ctx)) < 0) {
            av_log(nullptr, AV_LOG_FATAL, "Error opening filters!\n");
            return ret;
        }
    }

    for (auto& op : ctx->output_streams) {
        OutputStream* ost = op.get();
        if (ost->encoding_needed)
            ret = init_encoder(run, ost);
        else
            ret = init_stream_copy(run, ost);
        if (ret < 0) return ret;
        // Bitstream filters are set up after the stream's parameters are set above, and
        // initialized is marked only once both steps succeed.
        if ((ret = init_output_bsfs(run, ost)) < 0) return ret;
        run_of(run, ost).initialized = true;
    }

    // Headers are written only after every output stream is set up, because the muxer needs each
    // stream's parameters.
    for (size_t i = 0; i < ctx->output_files.size(); i++) {
        OutputFile* of = ctx->output_files[i].get();
        // Options the muxer uses are taken out of of->opts, and the rest stay there.
        ret = avformat_write_header(of->ctx, &of->opts);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Could not write header for output file #%zu (incorrect codec parameters ?): %s\n", i,
                   err2str(ret).c_str());
            ctx->NoteWriteError(ret);
            return ret;
        }
        // header_written marks that this file has a header; a failure in a later file leaves
        // earlier files marked.
        of->header_written = 1;
        // The last argument 1 prints the file as an output.
        av_dump_format(of->ctx, static_cast<int>(i), of->ctx->url, 1);
    }
    return 0;
}
