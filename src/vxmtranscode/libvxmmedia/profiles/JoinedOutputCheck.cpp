/*
 * Reads a joined file back packet by packet and checks it against the join's plan of parts.
 * ReadHeld gathers the millisecond spans where picture and sound packets lie, counted from the
 * file's first packet. CheckJoinedOutput then walks the measured parts in order and returns the
 * first one the file is too short for, or whose middle lacks a kind the file holds elsewhere.
 */
#include "JoinedOutputCheck.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "AvHandles.h"
#include "EngineLog.h"
#include "IVXMMedia.h"
#include "MediaFileOpen.h"

namespace {

constexpr const char* kLogCategory = "JoinCheck";
// What a join may lose without a part being called missing (ms).
constexpr int kSlackMs = 500;

// Where packets of one kind lie in a file (ms from its start), added in
// order: gaps up to the slack are bridged.
struct COVERAGE {
    std::vector<std::pair<long long, long long>> spans;
    // Spans must arrive sorted by start: one starting within the slack of the last span's end
    // extends it, so 0–1000 then 1400–2000 becomes 0–2000, while 1600–2000 opens a new span.
    void Add(long long from, long long to)
    {
        if (!spans.empty() && from <= spans.back().second + kSlackMs)
            spans.back().second = std::max(spans.back().second, to);
        else
            spans.push_back({from, to});
    }
    // True when any span overlaps or touches [from, to].
    bool Meets(long long from, long long to) const
    {
        return std::any_of(spans.begin(), spans.end(),
                           [&](const auto& s) { return s.first <= to && s.second >= from; });
    }
};

struct HELD {
    COVERAGE picture, sound;
    // Starts inverted so the first timed packet sets both; it stays inverted when no packet
    // counts.
    long long start = LLONG_MAX, end = LLONG_MIN;
};

// The file's pictures and sounds, read packet by packet (nothing decoded).
bool ReadHeld(const std::wstring& path, HELD& held)
{
    const CAvInputPtr input = OpenMediaFile(path);
    if (!input)
        return false;
    struct TIMED {
        long long from, to;
        bool picture;
    };
    std::vector<TIMED> packets;
    const CAvPacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* st = input->streams[packet->stream_index];
        const AVMediaType type = st->codecpar->codec_type;
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Attached pictures (cover art) are not counted as picture; other kinds of stream are
        // skipped.
        if ((type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
            type == AVMEDIA_TYPE_AUDIO) {
            if (at != AV_NOPTS_VALUE) {
                const int64_t end = at + std::max<int64_t>(packet->duration, 0);
                const long long from = av_rescale_q(at, st->time_base, {1, 1000});
                const long long to = av_rescale_q(end, st->time_base, {1, 1000});
                packets.push_back({from, to, type == AVMEDIA_TYPE_VIDEO});
                held.start = std::min(held.start, from);
                held.end = std::max(held.end, to);
            }
        }
        av_packet_unref(packet.get());
    }
    // Pictures come in decoding order: they are placed in showing order.
    std::stable_sort(packets.begin(), packets.end(), [](const TIMED& a, const TIMED& b) { return a.from < b.from; });
    // Offsets from the file's first packet, so a file whose first stamp is 1400 ms places that
    // packet at 0.
    for (const TIMED& p : packets)
        (p.picture ? held.picture : held.sound).Add(p.from - held.start, p.to - held.start);
    // False when no timed picture or sound packet was found.
    return held.start <= held.end;
}

}  // namespace

VXM_OUTPUT_FAULT CheckJoinedOutput(const std::wstring& output, VXM_JOIN_DECISION decision)
{
    if (decision.parts.empty())
        return {};
    // Measures only this copy; the caller's decision is left as it was.
    MeasureJoinedParts(decision);
    HELD held;
    if (!ReadHeld(output, held)) {
        LogMessageW(kLogCategory, L"the joined file %s cannot be read back", output.c_str());
        return {VXM_FAULT_JOIN_PART_MISSING, decision.parts.front().source};
    }
    const long long length = held.end - held.start;
    LogMessageW(kLogCategory, L"the joined file %s lasts %lld ms of %d ms", output.c_str(), length, decision.lengthMs);
    for (const VXM_JOIN_PART& part : decision.parts) {
        // The file must reach each part's end, capped at the whole join's length, within the
        // slack: with lengthMs 30000 and a 29400 ms file, a part ending at 30000 fails, since
        // 29900 < 30000.
        if (length + kSlackMs < std::min<long long>(decision.lengthMs, part.startMs + part.lengthMs))
            return {VXM_FAULT_JOIN_PART_MISSING, part.source};
        // The middle of the part, away from what the parts beside it may reach into.
        const long long margin = std::min(kSlackMs, part.lengthMs / 4);
        const long long from = part.startMs + margin, to = part.startMs + part.lengthMs - margin;
        // A kind the file lacks everywhere is not blamed on a part; a part at 10000 lasting 1200
        // ms gets a margin of 300 and is checked over 10300–10900.
        if (part.picture && !held.picture.spans.empty() && !held.picture.Meets(from, to))
            return {VXM_FAULT_JOIN_NO_PICTURE, part.source};
        if (part.sound && !held.sound.spans.empty() && !held.sound.Meets(from, to))
            return {VXM_FAULT_JOIN_NO_SOUND, part.source};
    }
    return {};
}
