// Sound formats no decoder here reads, named as their containers name them:
// the probe marks their tracks and the transcoder says why it cannot take them.
#pragma once

#include <string>

struct AVCodecParameters;

// True for a sound no decoder of this FFmpeg reads: a codec without a decoder
// (AC-4), or a kind of one its decoder does not implement (xHE-AAC). `name`
// (when given) gets its format's name, empty when the file names none.
bool IsUnsupportedSound(const AVCodecParameters* par, std::string* name = nullptr);
