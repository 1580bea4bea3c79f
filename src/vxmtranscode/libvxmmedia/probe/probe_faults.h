// What the probe finds that no conversion of a source gets past, from what
// libavformat reports of it: encrypted streams (MP4 Common Encryption on the
// samples, Matroska content encryption, scrambled transport-stream packets
// stream by stream) and an MP4 that is a stream's header alone; and sound no
// decoder reads.
#pragma once
#include <vector>

class CVXMMediaBase;
struct AVFormatContext;
struct AVStream;
struct VXM_AUDIO_TRACK;

// Per stream of an opened transport stream, whether its packets are
// scrambled (pay TV), from their headers in the first half megabyte; all
// false for another format. The read position is kept.
std::vector<bool> ScrambledStreams(AVFormatContext* ic);

// Notes in `media` what fails every conversion of the opened input whose
// stream information was read (m_nSourceFault): an encrypted source (or its
// sound, `scrambled` as ScrambledStreams gives it, with the probed records)
// is protected, one of no samples has no length. `video` and `audio`: the
// streams a conversion takes (-1 for none; with neither, every audio and
// video stream counts). Reads the first packets of an MP4. The fault noted.
int NoteSourceFault(AVFormatContext* ic, CVXMMediaBase* media, int video, int audio,
                    const std::vector<bool>& scrambled);

// Marks the probed track of `st` when no decoder here reads its sound.
void MarkUnsupportedSound(VXM_AUDIO_TRACK& track, const AVStream* st);
