// How a row names the tracks of its media, in the user's language, as
// players list them: name, languages, kind and flags, then the title the file
// gives ("Subtitle 2 (eng, DVB subtitles, hearing impaired) – Director").
#pragma once
#include "IVXMMedia.h"

#include <string>

std::wstring AudioTrackName(const IVXMAudio& audio);
// The subtitle at list position `index`; empty when there is none.
std::wstring SubtitleTrackName(IVXMMedia* media, int index);
