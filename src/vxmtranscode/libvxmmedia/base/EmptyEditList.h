// An MP4 whose edit list leaves none of the samples its track holds (its one
// entry empty: no length, no media time) is read with its edit lists
// ignored, as players read it, not taken for a file of no samples.
#pragma once

struct AVDictionary;
struct AVFormatContext;
struct AVInputFormat;

// avformat_open_input, and such an MP4 opened again with its edit lists
// ignored. `*ic` may hold a context made beforehand: its interrupt callback,
// flags and forced codecs carry over to the second open. Same results.
int OpenInputWhole(AVFormatContext** ic, const char* url, const AVInputFormat* fmt, AVDictionary** options);
