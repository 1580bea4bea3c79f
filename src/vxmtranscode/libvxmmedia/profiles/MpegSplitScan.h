// What a piece of an MPEG transport or program stream holds, read from its
// bytes: the streams it carries and the stretch of the stream's 90 kHz clock
// it covers. Pieces that a camera, a disc or a player split off one stream
// carry the same streams and go on where the piece before ended.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

struct VXM_MPEG_PIECE {
    // Transport stream packets of 188 bytes, or of 192 with a time code
    // before each; 0 for a program stream (packs).
    int packetSize = 0;
    // Transport stream: (PID, stream type) of its programs' tables; program
    // stream: (stream id, sub-stream id) of its pictures and sounds.
    std::set<std::pair<int, int>> streams;
    // Earliest stamp of its head and latest of its tail (33 bits).
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// None when the file does not start as such a stream, names no streams or
// holds no stamps.
std::optional<VXM_MPEG_PIECE> ScanMpegPiece(const std::wstring& path);

// b - a on the 33-bit clock, the short way round (90 kHz ticks).
std::int64_t ClockDelta(std::int64_t a, std::int64_t b);
constexpr std::int64_t kMpegClockRate = 90000;
