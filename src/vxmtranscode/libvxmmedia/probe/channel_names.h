// The names a broadcast capture gives its channels (programs).
#pragma once

class CVXMMediaBase;
struct AVFormatContext;

// A sound of a capture of several channels that has no title of its own is
// named after its channel ("One", "Das Erste"), so that the sounds of the
// channels can be told apart.
void NameSoundsByChannel(const AVFormatContext* ic, CVXMMediaBase* media);
