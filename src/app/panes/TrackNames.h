// How a row names the tracks of its media, in the user's language, as
// players list them: name, languages, kind and flags, then the title the file
// gives ("Subtitle 2 (eng, DVB subtitles, hearing impaired) – Director");
// a scrambled track says so ("MP3 (deu, encrypted)").
#pragma once
#include "IVXMMedia.h"

#include <string>

// The title is put on one line (line breaks and tabs become spaces, other
// control characters go) and a long one is cut with an ellipsis, unless
// `wholeTitle` (a tooltip's) is set.
std::wstring AudioTrackName(const IVXMAudio& audio, bool wholeTitle = false);
// The subtitle at list position `index`; empty when there is none.
std::wstring SubtitleTrackName(IVXMMedia* media, int index, bool wholeTitle = false);
// A track of a broadcast capture whose packets are scrambled: named so, and
// never to be chosen.
bool IsScrambled(const IVXMAudio& audio);
bool IsScrambled(const IVXMSubtitle& subtitle);
