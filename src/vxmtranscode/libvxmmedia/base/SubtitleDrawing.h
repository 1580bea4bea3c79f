// How a subtitle codec reaches the picture: text is cut into an ASS file the
// subtitle filter draws, pictures are decoded by the transcoder ("-sst").
#pragma once

enum class ESubtitleDrawing { Text, Picture, None };
ESubtitleDrawing SubtitleDrawingOf(int codec);
// True for teletext, whose pages the decoder gives as text only when told.
bool IsTeletext(int codec);
// True when the codec's packets are lines of text, which a code page may
// read (not records such as MP4 text, captions or teletext pages).
bool IsPlainTextSubtitle(int codec);
// True when an MKV file can hold a track of the codec as it is.
bool MatroskaHolds(int codec);
