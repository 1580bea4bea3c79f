// The length of a stream with no container around it: an elementary video
// stream (H.264, HEVC, MPEG-4 part 2, AV1 OBUs, ...), for which FFmpeg gives
// none, or raw audio (ADTS AAC, MP3 without a frame count), whose length it
// only guesses from the first frames' bit rate.
#pragma once

#include <cstdint>

struct AVFormatContext;

// Microseconds of such a stream in an opened input, counted as a conversion
// reads it: the packets' lengths to the end of the file, nothing decoded.
// -1 for any other input, or when the count was stopped or found nothing.
// Reads the rest of the input.
int64_t CountedRawLength(AVFormatContext* ic);
