/*
 * Opens an input once. When it is an MP4-family file read by the mov demuxer, and a video or audio
 * track declares frames but has no index entries, the input is closed and opened again with the
 * demuxer's ignore_editlist option.
 */
#include "EmptyEditList.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// A track of samples whose edit lists left it none (the demuxer's index
// holds what the edit lists keep).
bool LeftWithoutSamples(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && st->nb_frames > 0 &&
           avformat_index_get_entries_count(st) == 0;
}

bool EditListLeavesNothing(const AVFormatContext* ic)
{
    // The mov demuxer's name list begins with "mov,"; inputs on custom I/O are left as first
    // opened.
    if (!ic->iformat || strncmp(ic->iformat->name, "mov,", 4) != 0 || (ic->flags & AVFMT_FLAG_CUSTOM_IO)) return false;
    for (unsigned i = 0; i < ic->nb_streams; i++)
        if (LeftWithoutSamples(ic->streams[i])) return true;
    return false;
}

}  // namespace

int OpenInputWhole(AVFormatContext** ic, const char* url, const AVInputFormat* fmt, AVDictionary** options)
{
    AVDictionary* again = nullptr;
    // avformat_open_input consumes the options it recognises, so a copy of the caller's dictionary
    // is kept for the second open.
    if (options) av_dict_copy(&again, *options, 0);
    int err = avformat_open_input(ic, url, fmt, options);
    if (err < 0 || !EditListLeavesNothing(*ic)) {
        av_dict_free(&again);
        return err;
    }
    av_log(nullptr, AV_LOG_WARNING, "%s: its edit list leaves none of its samples; edit lists are ignored\n", url);
    AVFormatContext* fresh = avformat_alloc_context();
    if (!fresh) {
        av_dict_free(&again);
        avformat_close_input(ic);
        return AVERROR(ENOMEM);
    }
    // These settings are copied before avformat_close_input frees the first context.
    fresh->interrupt_callback = (*ic)->interrupt_callback;
    fresh->flags = (*ic)->flags;
    fresh->video_codec_id = (*ic)->video_codec_id;
    fresh->audio_codec_id = (*ic)->audio_codec_id;
    fresh->subtitle_codec_id = (*ic)->subtitle_codec_id;
    avformat_close_input(ic);
    av_dict_set(&again, "ignore_editlist", "1", 0);
    err = avformat_open_input(&fresh, url, fmt, &again);
    *ic = fresh;  // null when the open failed
    // The caller's dictionary is replaced by what the second open left of the copy.
    if (options) {
        av_dict_free(options);
        *options = again;
    } else {
        av_dict_free(&again);
    }
    return err;
}
