// The audio of a Musepack file as players walk it: the packets of an SV8
// stream, the frames of an SV7 one. A tag goes after the sound: where the
// last packet runs past the end (a download cut short), the tag would fill
// it and be decoded as sound.
#pragma once
#include <taglib/tiostream.h>

// True when the last audio packet (SV8) or frame (SV7) of the file runs past
// where its sound ends (the file's end, or the APEv2 or ID3v1 tag after it).
// False for a whole stream, and for one of a layout not known here.
bool MusepackSoundCut(TagLib::IOStream& stream);
