// MPEG streams as the engine reads their bytes itself: where the packets of
// a transport stream lie, and the 90 kHz stamps of their picture and sound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the packets of a transport stream start (188 bytes, 192 with a time
// code first, 204 with a checksum after): the stride and first sync byte;
// false when no eight packets in a row are found.
bool FindTransportPackets(const std::vector<uint8_t>& data, size_t& stride, size_t& first);

// The PID of the transport stream packet at `p`.
inline int TransportPid(const uint8_t* p)
{
    return (p[1] & 0x1f) << 8 | p[2];
}

// A presentation (or decoding) stamp in its five bytes of a PES header:
// 33 bits of the 90 kHz clock, marker bits passed over.
inline int64_t PesStamp(const uint8_t* p)
{
    return (int64_t(p[0] >> 1 & 7) << 30) | (int64_t(p[1]) << 22) | (int64_t(p[2] >> 1) << 15) |
           (int64_t(p[3]) << 7) | (p[4] >> 1);
}
