// How a subtitle codec reaches the picture: text is cut into an ASS file the
// subtitle filter draws, pictures are decoded by the transcoder ("-sst").
#pragma once

enum class ESubtitleDrawing { Text, Picture, None };
ESubtitleDrawing SubtitleDrawingOf(int codec);
