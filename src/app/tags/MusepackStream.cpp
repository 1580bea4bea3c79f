#include "MusepackStream.h"

#include <cstdint>

#include "TagApe.h"
#include "TagId3v1.h"
#include "TagId3v2Frames.h"

using TagLib::ByteVector;
using TagLib::IOStream;

namespace {

// SV8: packets of a key of two capitals and a size (key and size field
// included) of 7 bits a byte, the high bit set on all but the last; the
// stream ends at an "SE" packet.
bool Sv8Cut(IOStream& stream, std::uint64_t at, std::uint64_t end)
{
    const unsigned kLongestHeader = 2 + 9;
    while (at < end) {
        stream.seek(static_cast<long>(at));
        const ByteVector head = stream.readBlock(kLongestHeader);
        if (head.size() < 3) return true;
        if (head[0] < 'A' || head[0] > 'Z' || head[1] < 'A' || head[1] > 'Z') return false;
        std::uint64_t size = 0;
        unsigned used = 2;
        for (bool more = true; more;) {
            // The file ends inside the size, or a size longer than any is no packet.
            if (used == head.size()) return head.size() < kLongestHeader;
            const unsigned char c = static_cast<unsigned char>(head[used++]);
            size = (size << 7) | (c & 0x7F);
            more = (c & 0x80) != 0;
        }
        if (size < used) return false;
        if (head.startsWith("SE")) return false;
        if (size > end - at) return true;
        at += size;
    }
    return false;
}

// SV7: after a header of 24 bytes, the frames run on as 32-bit little-endian
// words read from their high bit (the first 8 bits are the header's last
// byte); each frame starts with its length in bits, in 20 bits. Players
// read a frame in whole words.
bool Sv7Cut(IOStream& stream, std::uint64_t at, std::uint64_t end)
{
    stream.seek(static_cast<long>(at));
    const ByteVector head = stream.readBlock(24);
    if (head.size() < 24) return true;
    const unsigned frames = head.toUInt(4U, false);
    const std::uint64_t words = at + 24;
    auto bytesTo = [&](std::uint64_t bit) { return words + (bit + 31) / 32 * 4; };
    std::uint64_t bit = 8;
    for (unsigned frame = 0; frame < frames; ++frame) {
        if (bytesTo(bit + 20) > end) return true;
        stream.seek(static_cast<long>(words + bit / 32 * 4));
        const ByteVector pair = stream.readBlock(8);
        const std::uint64_t both = (std::uint64_t{pair.toUInt(0U, false)} << 32) |
                                   (pair.size() == 8 ? pair.toUInt(4U, false) : 0u);
        bit += 20 + ((both >> (64 - 20 - bit % 32)) & 0xFFFFF);
        if (bytesTo(bit) > end) return true;
    }
    return false;
}

}  // namespace

bool MusepackSoundCut(IOStream& stream)
{
    const CApeTag ape = ReadApeTag(stream);
    const long end = ape.found && ape.offset > 0 ? ape.offset : stream.length() - (HasId3v1Tag(stream) ? 128 : 0);
    const long at = Id3v2TagSize(stream, 0);
    if (end <= at) return false;
    stream.seek(at);
    const ByteVector magic = stream.readBlock(4);
    if (magic == "MPCK") return Sv8Cut(stream, static_cast<std::uint64_t>(at) + 4, static_cast<std::uint64_t>(end));
    if (magic.size() == 4 && magic.startsWith("MP+") && (magic[3] == 0x07 || magic[3] == 0x17))
        return Sv7Cut(stream, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(end));
    return false;
}
