#include "MpegSplitScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "MpegPackets.h"
#include "platform/paths.h"

namespace {

constexpr std::int64_t kClockWrap = std::int64_t(1) << 33;
// The head holds a transport stream's tables (repeated every tenth of a
// second) and a program stream's every picture and sound; the tail its last
// stamps.
constexpr std::streamoff kHeadBytes = 1 << 20;
// What tells a transport stream (eight packets) or a program stream first.
constexpr std::streamoff kSniffBytes = 8 * 204;
constexpr std::streamoff kTailBytes = 192 * 1024;

using BYTES = std::vector<unsigned char>;

// The stamps of a stretch of the stream: the earliest and latest, each told
// from the piece's first stamp so that a wrap of the clock does not matter.
struct STAMPS {
    std::optional<std::int64_t> reference;
    std::int64_t earliest = 0, latest = 0;
    void Add(std::int64_t stamp)
    {
        if (!reference)
            reference = stamp;
        const std::int64_t d = ClockDelta(*reference, stamp);
        earliest = std::min(earliest, d);
        latest = std::max(latest, d);
    }
};

// A presentation stamp in its five bytes, or none when its marker bits are wrong.
std::optional<std::int64_t> ReadStamp(const unsigned char* p)
{
    if (!(p[0] & 1) || !(p[2] & 1) || !(p[4] & 1))
        return std::nullopt;
    return PesStamp(p);
}

bool MediaStreamId(int id)
{
    return id == 0xBD || (id >= 0xC0 && id <= 0xEF);
}

// The header of a PES packet of a picture or sound at `p` (`size` bytes
// readable): its stamp, and where its payload starts.
struct PES_HEAD {
    std::optional<std::int64_t> stamp;
    std::size_t payload = 0;
};
std::optional<PES_HEAD> ReadPesHead(const unsigned char* p, std::size_t size)
{
    if (size < 9 || p[0] != 0 || p[1] != 0 || p[2] != 1 || !MediaStreamId(p[3]))
        return std::nullopt;
    PES_HEAD head;
    if ((p[6] & 0xC0) == 0x80) {  // MPEG-2
        head.payload = 9 + p[8];
        if ((p[7] & 0x80) && size >= 14)
            head.stamp = ReadStamp(p + 9);
        return head;
    }
    std::size_t at = 6;  // MPEG-1: stuffing, buffer size, then the stamps
    while (at < size && at < 6 + 16 && p[at] == 0xFF)
        ++at;
    if (at + 2 < size && (p[at] & 0xC0) == 0x40)
        at += 2;
    if (at >= size)
        return std::nullopt;
    if ((p[at] & 0xE0) == 0x20 && at + 5 <= size)
        head.stamp = ReadStamp(p + at);
    head.payload = at + ((p[at] & 0xF0) == 0x30 ? 10 : (p[at] & 0xF0) == 0x20 ? 5 : 1);
    return head;
}

bool ReadRange(std::ifstream& in, std::streamoff from, std::streamoff size, BYTES& out)
{
    out.resize(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
    in.clear();
    return in.seekg(from) && in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// ---- transport stream ----

// The section a packet starts, or null; `length` is its size in the packet.
const unsigned char* SectionStart(const unsigned char* p, std::size_t& length)
{
    if (p[0] != 0x47 || !(p[1] & 0x40) || !((p[3] >> 4) & 1))
        return nullptr;
    const std::size_t at = 4 + (((p[3] >> 4) & 2) ? 1 + p[4] : 0);
    if (at >= 188 || at + 1 + p[at] >= 188)
        return nullptr;
    const std::size_t start = at + 1 + p[at];
    const unsigned char* s = p + start;
    if (start + 3 > 188)
        return nullptr;
    const std::size_t whole = 3 + ((s[1] & 0x0F) << 8 | s[2]);
    if (start + whole > 188 || whole < 12)
        return nullptr;  // a table longer than its packet is not read
    length = whole;
    return s;
}

// The program tables' PIDs the association table names.
void ReadPat(const unsigned char* s, std::size_t length, std::set<int>& tables)
{
    if (s[0] != 0x00)
        return;
    for (std::size_t at = 8; at + 4 <= length - 4; at += 4)
        if ((s[at] << 8 | s[at + 1]) != 0)
            tables.insert((s[at + 2] & 0x1F) << 8 | s[at + 3]);
}

void ReadPmt(const unsigned char* s, std::size_t length, std::set<std::pair<int, int>>& streams)
{
    if (s[0] != 0x02)
        return;
    std::size_t at = 12 + ((s[10] & 0x0F) << 8 | s[11]);
    while (at + 5 <= length - 4) {
        streams.insert({(s[at + 1] & 0x1F) << 8 | s[at + 2], s[at]});
        at += 5 + ((s[at + 3] & 0x0F) << 8 | s[at + 4]);
    }
}

// Packets of 188 bytes, or of 192 with a time code before each, from the
// piece's first byte; 0 for none.
int TransportPacketSize(const BYTES& head)
{
    std::size_t stride = 0, first = 0;
    return FindTransportPackets(head, stride, first) && first + 188 == stride ? static_cast<int>(stride) : 0;
}

void WalkTransport(const BYTES& bytes, int size, STAMPS& stamps, std::set<int>* tables,
                   std::set<std::pair<int, int>>* streams)
{
    std::set<int> read;  // tables already read: the first of each counts
    for (std::size_t at = size - 188; at + 188 <= bytes.size(); at += size) {
        const unsigned char* p = &bytes[at];
        std::size_t length = 0;
        if (tables && streams && TransportPid(p) == 0) {
            if (const unsigned char* s = SectionStart(p, length))
                ReadPat(s, length, *tables);
        } else if (tables && streams && tables->count(TransportPid(p)) && !read.count(TransportPid(p))) {
            if (const unsigned char* s = SectionStart(p, length); s && s[0] == 0x02) {
                ReadPmt(s, length, *streams);
                read.insert(TransportPid(p));
            }
        }
        if (p[0] != 0x47 || !(p[1] & 0x40) || !((p[3] >> 4) & 1))
            continue;
        const std::size_t from = 4 + (((p[3] >> 4) & 2) ? 1 + p[4] : 0);
        if (from < 188)
            if (const auto pes = ReadPesHead(p + from, 188 - from); pes && pes->stamp)
                stamps.Add(*pes->stamp);
    }
}

// ---- program stream ----

// Walks the packs; a break in them is passed over to the next start code.
void WalkProgram(const BYTES& b, STAMPS& stamps, std::set<std::pair<int, int>>* streams)
{
    std::size_t at = 0;
    while (at + 6 <= b.size()) {
        if (b[at] != 0 || b[at + 1] != 0 || b[at + 2] != 1) {
            ++at;
            continue;
        }
        const int code = b[at + 3];
        if (code == 0xBA) {
            if ((b[at + 4] & 0xC0) == 0x40 && at + 14 <= b.size())
                at += 14 + (b[at + 13] & 7);
            else if ((b[at + 4] & 0xF0) == 0x20)
                at += 12;
            else
                ++at;
            continue;
        }
        if (code < 0xBB) {
            ++at;
            continue;
        }
        const std::size_t length = 6 + (b[at + 4] << 8 | b[at + 5]);
        if (MediaStreamId(code)) {
            const std::size_t readable = std::min(length, b.size() - at);
            if (const auto pes = ReadPesHead(&b[at], readable)) {
                if (pes->stamp)
                    stamps.Add(*pes->stamp);
                const int sub = code == 0xBD && pes->payload < readable ? b[at + pes->payload] : 0;
                // Of private stream 1 only the sounds (AC-3, DTS, PCM): no subpictures.
                if (streams && (code != 0xBD || (sub >= 0x80 && sub <= 0xBF)))
                    streams->insert({code, sub});
            }
        }
        at += length;
    }
}

bool StartsWithPack(const BYTES& head)
{
    return head.size() >= 14 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA;
}

}  // namespace

std::int64_t ClockDelta(std::int64_t a, std::int64_t b)
{
    std::int64_t d = (b - a) % kClockWrap;
    if (d >= kClockWrap / 2)
        d -= kClockWrap;
    else if (d < -kClockWrap / 2)
        d += kClockWrap;
    return d;
}

namespace {

std::optional<VXM_MPEG_PIECE> ScanFile(const std::wstring& path)
{
    std::ifstream in(PathFromWide(path), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    BYTES head, tail;
    // What it starts with first: most files are neither.
    if (size < kSniffBytes || !ReadRange(in, 0, kSniffBytes, head))
        return std::nullopt;
    VXM_MPEG_PIECE piece;
    piece.packetSize = TransportPacketSize(head);
    if ((!piece.packetSize && !StartsWithPack(head)) || !ReadRange(in, 0, std::min(size, kHeadBytes), head))
        return std::nullopt;
    STAMPS stamps;
    std::set<int> tables;
    if (piece.packetSize)
        WalkTransport(head, piece.packetSize, stamps, &tables, &piece.streams);
    else
        WalkProgram(head, stamps, &piece.streams);
    // The tail from a packet's start (a program stream finds its next pack).
    const std::streamoff unit = piece.packetSize ? piece.packetSize : 1;
    const std::streamoff from = std::max<std::streamoff>(0, (size - kTailBytes) / unit * unit);
    if (piece.streams.empty() || !stamps.reference || !ReadRange(in, from, size - from, tail))
        return std::nullopt;
    stamps.latest = 0;
    if (piece.packetSize)
        WalkTransport(tail, piece.packetSize, stamps, nullptr, nullptr);
    else
        WalkProgram(tail, stamps, nullptr);
    piece.first = (*stamps.reference + stamps.earliest + kClockWrap) % kClockWrap;
    piece.last = (*stamps.reference + stamps.latest) % kClockWrap;
    return piece;
}

// A file as last scanned: its size and time of writing tell whether it is
// still the one the scan read.
struct SCANNED {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::optional<VXM_MPEG_PIECE> piece;
};

}  // namespace

// The rows' joined length asks again at every change of the list: a file not
// changed since is not read again.
std::optional<VXM_MPEG_PIECE> ScanMpegPiece(const std::wstring& path)
{
    constexpr std::size_t kKept = 4096;
    static std::mutex guard;
    static std::map<std::wstring, SCANNED> scanned;
    std::error_code error;
    const std::filesystem::path file = PathFromWide(path);
    // A pipe or a device is not read: what is read from it is gone for the join.
    if (const auto status = std::filesystem::status(file, error); !error && !std::filesystem::is_regular_file(status))
        return std::nullopt;
    SCANNED now{std::filesystem::file_size(file, error), {}, std::nullopt};
    if (!error)
        now.written = std::filesystem::last_write_time(file, error);
    if (error)
        return ScanFile(path);
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto known = scanned.find(path);
        if (known != scanned.end() && known->second.size == now.size && known->second.written == now.written)
            return known->second.piece;
    }
    now.piece = ScanFile(path);
    const std::lock_guard<std::mutex> lock(guard);
    if (scanned.size() >= kKept)
        scanned.clear();
    scanned[path] = now;
    return now.piece;
}
