#include "matroska_length.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AvHandles.h"

namespace {

constexpr uint32_t kCluster = 0x1F43B675;
// Elements of the segment's own level: a cluster of no stated size ends where one begins.
constexpr uint32_t kSegmentChildren[] = {kCluster,   0x1C53BB6B, 0x1254C367, 0x1043A770,
                                         0x1941A469, 0x114D9B74, 0x1549A966, 0x1654AE6B};
constexpr uint32_t kTimecode = 0xE7, kSimpleBlock = 0xA3, kBlockGroup = 0xA0, kBlock = 0xA1, kBlockDuration = 0x9B;
// What else a cluster holds (position, previous size, checksum, padding, silent tracks, encrypted block).
constexpr uint32_t kOtherClusterChildren[] = {0xA7, 0xAB, 0xBF, 0xEC, 0x5854, 0xAF};
// Times past this (in the segment's time base) are damage, not a recording.
constexpr uint64_t kLatestTime = uint64_t{1} << 52;
// Bytes read from the end: a last cluster larger than the last of these is not looked for.
constexpr int64_t kTails[] = {1 << 20, 8 << 20, 32 << 20};

struct CBytes {
    const uint8_t* at;
    const uint8_t* end;
};

// An EBML number of 1 to 8 bytes; an id keeps its length marker, a size loses
// it (all ones: a size not stated, -1).
bool ReadNumber(CBytes& b, bool id, int64_t& value)
{
    if (b.at >= b.end || *b.at == 0) return false;
    const int length = 1 + __builtin_clz(static_cast<unsigned>(*b.at)) - 24;
    if ((id && length > 4) || b.end - b.at < length) return false;
    uint64_t v = id ? *b.at : *b.at & (0xFFu >> length);
    bool allOnes = v == (0xFFu >> length);
    for (int i = 1; i < length; i++) {
        allOnes = allOnes && b.at[i] == 0xFF;
        v = (v << 8) | b.at[i];
    }
    b.at += length;
    value = !id && allOnes ? -1 : static_cast<int64_t>(v);
    return true;
}

uint64_t ReadUnsigned(const uint8_t* at, int64_t size)
{
    uint64_t v = 0;
    for (int64_t i = 0; i < size && i < 8; i++) v = (v << 8) | at[i];
    return v;
}

struct CBlockTime {
    int64_t track = 0, time = 0, duration = 0;  // the time and length in the segment's time base
};

// The track and time of a block whose header starts at `b` (its frames may be cut off).
bool ReadBlockHeader(CBytes b, int64_t clusterTime, CBlockTime& block)
{
    if (!ReadNumber(b, false, block.track) || block.track <= 0 || b.end - b.at < 2) return false;
    block.time = clusterTime + static_cast<int16_t>((b.at[0] << 8) | b.at[1]);
    return true;
}

// The blocks of the cluster at `b` to its end or the end of the bytes; false
// when these bytes are no cluster (an id found inside a frame).
bool ReadCluster(CBytes b, std::vector<CBlockTime>& blocks)
{
    int64_t id = 0, clusterSize = 0, size = 0;
    if (!ReadNumber(b, true, id) || id != kCluster || !ReadNumber(b, false, clusterSize)) return false;
    if (clusterSize >= 0 && clusterSize < b.end - b.at) b.end = b.at + clusterSize;
    int64_t clusterTime = -1;
    while (b.at < b.end) {
        CBytes child = b;
        if (!ReadNumber(child, true, id)) return false;
        if (clusterSize < 0 && std::find(std::begin(kSegmentChildren), std::end(kSegmentChildren), id) != std::end(kSegmentChildren))
            break;
        if (!ReadNumber(child, false, size) || size < 0) return false;
        CBytes body{child.at, child.at + std::min<int64_t>(size, child.end - child.at)};
        if (id == kTimecode) {
            const uint64_t time = ReadUnsigned(body.at, body.end - body.at);
            if (time > kLatestTime) return false;
            clusterTime = static_cast<int64_t>(time);
        } else if (id == kSimpleBlock || id == kBlockGroup) {
            CBlockTime block;
            if (clusterTime < 0) return false;
            if (id == kSimpleBlock && ReadBlockHeader(body, clusterTime, block)) blocks.push_back(block);
            for (CBytes group = body; id == kBlockGroup && group.at < group.end;) {
                int64_t inner = 0, innerSize = 0;
                if (!ReadNumber(group, true, inner) || !ReadNumber(group, false, innerSize) || innerSize < 0) break;
                if (inner == kBlock) ReadBlockHeader(CBytes{group.at, group.end}, clusterTime, block);
                if (inner == kBlockDuration && innerSize <= group.end - group.at)
                    block.duration = static_cast<int64_t>(std::min(ReadUnsigned(group.at, innerSize), kLatestTime));
                group.at += std::min<int64_t>(innerSize, group.end - group.at);
            }
            if (id == kBlockGroup && block.track > 0) blocks.push_back(block);
        } else if (std::find(std::begin(kOtherClusterChildren), std::end(kOtherClusterChildren), id) ==
                   std::end(kOtherClusterChildren)) {
            return false;
        }
        b.at = body.end;
    }
    return true;
}

// The blocks of the last cluster within the last `tail` bytes of the file; empty when none is found.
std::vector<CBlockTime> LastClusterBlocks(AVIOContext* pb, int64_t fileSize, int64_t tail)
{
    const int64_t from = std::max<int64_t>(0, fileSize - tail);
    std::vector<uint8_t> data(static_cast<size_t>(fileSize - from));
    if (avio_seek(pb, from, SEEK_SET) < 0) return {};
    const int got = avio_read(pb, data.data(), static_cast<int>(data.size()));
    if (got <= 0) return {};
    data.resize(static_cast<size_t>(got));
    const uint8_t id[4] = {0x1F, 0x43, 0xB6, 0x75};
    for (size_t at = data.size() >= 4 ? data.size() - 3 : 0; at-- > 0;) {
        if (memcmp(&data[at], id, 4) != 0) continue;
        std::vector<CBlockTime> blocks;
        if (ReadCluster(CBytes{&data[at], data.data() + data.size()}, blocks) && !blocks.empty()) return blocks;
    }
    return {};
}

// A frame's length in the stream's time base, for a block that states none.
int64_t FrameLength(const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        return av_rescale_q(1, av_inv_q(st->avg_frame_rate), st->time_base);
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->frame_size > 0 && par->sample_rate > 0)
        return av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, st->time_base);
    return 0;
}

// The picture and sound streams: a block of theirs ends where the file's length does.
std::vector<const AVStream*> MovingStreams(const AVFormatContext* ic)
{
    std::vector<const AVStream*> streams;
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        const AVStream* st = ic->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if ((type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
            type == AVMEDIA_TYPE_AUDIO)
            streams.push_back(st);
    }
    return streams;
}

}  // namespace

int64_t CountedMatroskaLength(AVFormatContext* ic)
{
    if (!ic || !ic->iformat || !ic->pb || strncmp(ic->iformat->name, "matroska", 8) != 0 ||
        !(ic->pb->seekable & AVIO_SEEKABLE_NORMAL) ||
        (ic->duration != AV_NOPTS_VALUE && ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE))
        return -1;
    AVIOContext* pb = ic->pb;
    const int64_t back = avio_tell(pb), fileSize = avio_size(pb);
    if (back < 0 || fileSize <= 0) return -1;
    std::vector<CBlockTime> blocks;
    for (const int64_t tail : kTails) {
        blocks = LastClusterBlocks(pb, fileSize, tail);
        if (!blocks.empty() || tail >= fileSize) break;
    }
    avio_seek(pb, back, SEEK_SET);
    // Every track counts in the segment's time base; a block that states no
    // length of its own lasts at least the shortest frame of the file.
    const std::vector<const AVStream*> streams = MovingStreams(ic);
    if (streams.empty() || blocks.empty()) return -1;
    const AVRational timeBase = streams.front()->time_base;
    int64_t frame = INT64_MAX;
    for (const AVStream* st : streams)
        if (const int64_t length = FrameLength(st); length > 0) frame = std::min(frame, av_rescale_q(length, st->time_base, timeBase));
    int64_t last = INT64_MIN;
    for (const CBlockTime& block : blocks)
        last = std::max(last, block.time + (block.duration > 0 ? block.duration : frame == INT64_MAX ? 0 : frame));
    const int64_t end = av_rescale_q(last, timeBase, AV_TIME_BASE_Q);
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    return end > start ? end - start : -1;
}
