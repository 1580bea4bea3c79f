/*
 * Walks the top-level chunks of a RIFF/WAVE or FORM/AIFF file through a TagLib stream. FormOf
 * reads the 12-byte form header and picks the byte order and the id of the sound chunk, and
 * WalkChunks steps from there over each header and padded body. FindSoundSpan, FindId3v2Chunk and
 * ReadRiffForm visit that walk. ChunksEndSound reads the sound itself backward, and CloseSoundSpan
 * writes a span's real size into its chunk.
 */
#include "SoundChunks.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

using TagLib::ByteVector;

namespace {

struct CChunkForm {
    bool found = false;
    bool bigEndian = false;  // AIFF
    const char* soundId = nullptr;
    std::uint64_t end = 0;
};

CChunkForm FormOf(TagLib::IOStream& stream)
{
    stream.seek(0);
    const ByteVector head = stream.readBlock(12);
    CChunkForm form;
    if (head.size() < 12) return form;
    if (head.startsWith("RIFF") && head.containsAt("WAVE", 8)) {
        form = {true, false, "data"};
    } else if (head.startsWith("FORM") && (head.containsAt("AIFF", 8) || head.containsAt("AIFC", 8))) {
        form = {true, true, "SSND"};
    }
    // The form's size counts what follows its 8-byte header, so a stated size of 1000 gives an end
    // of 1008.
    form.end = 8 + std::uint64_t{head.toUInt(4U, form.bigEndian)};
    return form;
}

// Each of the four bytes must be printable ASCII (32 to 126); the caller must have four bytes
// readable at id.
bool IsChunkId(const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(id[i]) < 32 || static_cast<unsigned char>(id[i]) > 126) return false;
    return true;
}

bool IsChunkId(const ByteVector& id)
{
    return id.size() == 4 && IsChunkId(id.data());
}

// Calls `visit` with each chunk's id, its header's offset and its size,
// until it returns false or the chunks end.
void WalkChunks(TagLib::IOStream& stream, const CChunkForm& form,
                const std::function<bool(const ByteVector&, std::uint64_t, std::uint32_t)>& visit)
{
    const std::uint64_t length = static_cast<std::uint64_t>(stream.length());
    std::uint64_t at = 12;
    while (at + 8 <= length) {
        stream.seek(static_cast<long>(at));
        const ByteVector header = stream.readBlock(8);
        // A short read or a non-printable id ends the walk, so a zero-filled or garbage tail is
        // not taken for chunks.
        if (header.size() < 8 || !IsChunkId(header.mid(0, 4))) return;
        const std::uint32_t size = header.toUInt(4U, form.bigEndian);
        if (!visit(header.mid(0, 4), at, size)) return;
        // Odd-sized bodies are followed by a pad byte: a chunk at 12 of size 5 puts the next
        // header at 12 + 8 + 5 + 1 = 26.
        at += 8 + std::uint64_t{size} + (size & 1);
    }
}

}  // namespace

CSoundSpan FindSoundSpan(TagLib::IOStream& stream)
{
    CSoundSpan span;
    const CChunkForm form = FormOf(stream);
    if (!form.found) return span;
    const std::uint64_t length = static_cast<std::uint64_t>(stream.length());
    WalkChunks(stream, form, [&](const ByteVector& id, std::uint64_t at, std::uint32_t size) {
        // Only the first sound chunk counts; returning false stops the walk there.
        if (id != form.soundId) return true;
        span.found = true;
        span.formEnd = form.end;
        span.sizeField = at + 4;
        span.begin = at + 8;
        span.end = span.begin + size;
        // Players take an unstated length to the end of the file.
        span.openEnded = !form.bigEndian && (size == 0 || size == 0xFFFFFFFFu || span.end > length);
        // Example: a data header at 36 stating size 0 gives begin 44, and its end is moved to the
        // file's length.
        if (span.openEnded || span.end > length) span.end = length;
        return false;
    });
    return span;
}

bool ChunksEndSound(TagLib::IOStream& stream, const CSoundSpan& span)
{
    // At least 8 sound bytes are needed to hold one chunk header.
    if (!span.found || !span.openEnded || span.end < span.begin + 8) return false;
    // Where chunks start that run back to back to the end (a last chunk of
    // odd size may lack its pad byte there).
    std::unordered_set<std::uint64_t> starts = {span.end};
    const std::uint64_t kBlock = 1 << 16;
    ByteVector after;  // the 7 bytes that follow the block, for a header across its end
    // Reads back from the end in 64 KiB blocks, testing positions from high to low; a chunk always
    // ends after it starts, so every start it could reach is already known when it is tested.
    for (std::uint64_t to = span.end; to > span.begin;) {
        const std::uint64_t from = to - std::min(kBlock, to - span.begin);
        stream.seek(static_cast<long>(from));
        ByteVector block = stream.readBlock(static_cast<unsigned long>(to - from));
        if (block.size() != to - from) return false;
        const unsigned size = block.size();
        block.append(after);
        for (unsigned i = size; i-- > 0;) {
            const std::uint64_t at = from + i;
            // A header must fit whole before span.end; sizes are read little-endian, as only WAV
            // spans are open-ended.
            if (at + 8 > span.end || !IsChunkId(block.data() + i)) continue;
            const unsigned chunk = block.toUInt(i + 4, false);
            const std::uint64_t end = at + 8 + chunk;
            // Example: with span.end 1000, a chunk at 980 of size 12 ends at 1000 and is added;
            // one at 960 of size 11 ends at 979 and reaches 980 through its pad byte.
            if (starts.count(end) || ((chunk & 1) && starts.count(end + 1))) starts.insert(at);
        }
        after = block.mid(0, 7);
        to = from;
    }
    // span.end is the one seed entry, so any other entry is a chunk chain.
    return starts.size() > 1;
}

bool CloseSoundSpan(TagLib::IOStream& stream, const CSoundSpan& span)
{
    // A span with nothing to close counts as success.
    if (!span.found || !span.openEnded) return true;
    const std::uint64_t size = span.end - span.begin;
    // 0xFFFFFFFF is itself read as open-ended, so neither it nor a larger size can be stated.
    if (size >= 0xFFFFFFFFu) return false;
    stream.seek(static_cast<long>(span.sizeField));
    stream.writeBlock(ByteVector::fromUInt(static_cast<unsigned int>(size), false));
    stream.seek(static_cast<long>(span.sizeField));
    // Reading the field back makes a write the stream did not take return false; begin 44 in a
    // file of 10044 bytes writes 10000.
    return stream.readBlock(4) == ByteVector::fromUInt(static_cast<unsigned int>(size), false);
}

long FindId3v2Chunk(TagLib::IOStream& stream)
{
    const CChunkForm form = FormOf(stream);
    long found = -1;
    if (!form.found) return found;
    WalkChunks(stream, form, [&](const ByteVector& id, std::uint64_t at, std::uint32_t) {
        if (id != "ID3 " && id != "id3 ") return true;
        // The first chunk named ID3 in either case wins; its body starts past the 8-byte header.
        found = static_cast<long>(at + 8);
        return false;
    });
    return found;
}

CRiffForm ReadRiffForm(TagLib::IOStream& stream)
{
    CRiffForm riff;
    const CChunkForm form = FormOf(stream);
    if (!form.found) return riff;
    riff.found = true;
    riff.bigEndian = form.bigEndian;
    WalkChunks(stream, form, [&](const ByteVector& id, std::uint64_t at, std::uint32_t size) {
        riff.chunks.push_back({id, at, size});
        return true;
    });
    return riff;
}
