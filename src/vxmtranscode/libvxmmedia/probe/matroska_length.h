// The length of a Matroska or WebM file written without one (what live
// recorders, pipes and browsers leave: no Duration in its header, no index).
#pragma once

#include <cstdint>

struct AVFormatContext;

// Microseconds of such a file in an opened input: from its start to the end
// of its last block of picture or sound, read from the last cluster at the
// end of the file (never the whole file). -1 for any other input, a file
// that states its length, or when no cluster is found near the end. The
// read position is kept.
int64_t CountedMatroskaLength(AVFormatContext* ic);
