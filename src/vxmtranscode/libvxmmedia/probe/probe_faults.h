// What the probe finds that no conversion of a source gets past, from what
// libavformat reports of it: encrypted streams (MP4 Common Encryption on the
// samples, Matroska content encryption, scrambled transport-stream packets)
// and an MP4 that is a stream's header alone; and sound no decoder reads.
#pragma once

class CVXMMediaBase;
struct AVFormatContext;
struct AVStream;
struct VXM_AUDIO_TRACK;

// Notes in `media` what fails every conversion of the opened input whose
// stream information was read (m_nSourceFault): an encrypted source is
// protected, one of no samples has no length. `video` and `audio`: the
// streams a conversion takes (-1 for none; with neither, every audio and
// video stream counts). Reads the first packets of an MP4. The fault noted.
int NoteSourceFault(AVFormatContext* ic, CVXMMediaBase* media, int video, int audio);

// Marks the probed track of `st` when no decoder here reads its sound.
void MarkUnsupportedSound(VXM_AUDIO_TRACK& track, const AVStream* st);
