/*
 * Turns a CD track and the user's start and length into a range in AV_TIME_BASE units, and tells
 * when a packet has reached that range's end. take_cd_input_arguments rewrites the player's
 * arguments and records the track. cd_player_range passes that track to cd_input_range. Each read
 * packet is then tested against read_end with cd_packet_reaches. Without the recorded track,
 * cd_player_range uses -1 and so the whole disc.
 */
#include "cd_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ffmpeg_state.h"

namespace {

// With the microsecond AV_TIME_BASE this is 1000 units.
constexpr int64_t kSnap = AV_TIME_BASE / 1000;  // one millisecond

int64_t Us(int64_t value, AVRational tb)
{
    return av_rescale_q(value, tb, AV_TIME_BASE_Q);
}

// The end of the disc: the last chapter's end, else the stream's length.
int64_t DiscEnd(const AVFormatContext* ic)
{
    if (ic->nb_chapters > 0) {
        const AVChapter* last = ic->chapters[ic->nb_chapters - 1];
        return Us(last->end, last->time_base);
    }
    if (ic->nb_streams > 0 && ic->streams[0]->duration > 0)
        return Us(ic->streams[0]->duration, ic->streams[0]->time_base);
    if (ic->duration > 0)
        return ic->duration;
    // INT64_MAX stands for no known end and is treated as unbounded below.
    return INT64_MAX;
}

int64_t Snap(int64_t value, int64_t bound)
{
    // A start of 12000400 against a bound of 12000000 differs by 400, under 1000, and becomes
    // 12000000; 12001000 stays.
    return value != bound && std::llabs(value - bound) < kSnap ? bound : value;
}

}  // namespace

bool is_cd_input(const AVFormatContext* ic)
{
    return ic && ic->iformat && ic->iformat->name && !strcmp(ic->iformat->name, "libcdio");
}

int cd_input_range(const AVFormatContext* ic, int track, int64_t& start_time, int64_t& recording_time,
                   int64_t& read_end)
{
    int64_t first = 0, last = DiscEnd(ic);
    if (track > 0) {
        // track is 1-based, so track == nb_chapters is the last chapter.
        if (track > static_cast<int>(ic->nb_chapters))
            return AVERROR(EINVAL);
        const AVChapter* ch = ic->chapters[track - 1];
        first = Us(ch->start, ch->time_base);
        last = Us(ch->end, ch->time_base);
    }
    int64_t start = start_time == AV_NOPTS_VALUE ? first : Snap(start_time, first);
    // Only a track clamps the start; on the whole disc a start past the end is kept.
    if (track > 0)
        start = std::clamp(start, first, last);
    int64_t end = last;
    // A length reaching the bound or beyond leaves end at last. Track from 180 s to 420 s, start
    // 200 s, -t 300 s: 300 >= 220, so end is 420 s.
    if (recording_time != INT64_MAX && recording_time < last - start)
        end = Snap(start + recording_time, last);
    // With no start asked and a range beginning at 0, start_time stays AV_NOPTS_VALUE.
    if (start != 0 || start_time != AV_NOPTS_VALUE)
        start_time = start;
    // A whole-disc read without -t keeps INT64_MAX; max keeps the length at 0 or more.
    if (end != INT64_MAX && (recording_time != INT64_MAX || track > 0))
        recording_time = std::max<int64_t>(0, end - start);
    read_end = end;
    return 0;
}

int cd_player_range(const CToolContext* ctx, const AVFormatContext* ic, int64_t& start_time, int64_t& duration,
                    int64_t& read_end)
{
    int track = -1;
    // When several requests match, the last one wins.
    for (const LegacyInputRequest& r : ctx->legacy_inputs)
        if (r.input_index == 0 && r.cd_track > 0)
            track = r.cd_track;
    // Maps the player's AV_NOPTS_VALUE to the INT64_MAX that cd_input_range expects, and back
    // afterwards.
    int64_t length = duration == AV_NOPTS_VALUE ? INT64_MAX : duration;
    const int err = cd_input_range(ic, track, start_time, length, read_end);
    if (err < 0)
        return err;
    duration = length == INT64_MAX ? AV_NOPTS_VALUE : length;
    return 0;
}

bool cd_packet_reaches(const AVFormatContext* ic, const AVPacket* pkt, int64_t read_end)
{
    if (read_end == INT64_MAX || pkt->stream_index < 0 || pkt->stream_index >= static_cast<int>(ic->nb_streams))
        return false;
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE)
        return false;
    // The packet's end is its timestamp plus its duration, a negative duration counting as 0.
    const AVRational tb = ic->streams[pkt->stream_index]->time_base;
    // Both ends are rounded from the same sector counts: allow for one unit.
    return Us(ts + std::max<int64_t>(pkt->duration, 0), tb) >= read_end - 1;
}

void take_cd_input_arguments(CToolContext* ctx)
{
    if (!ctx)
        return;
    std::vector<std::string>& args = ctx->argv_storage;
    bool cd = false;
    // "-f libcdio" counts anywhere after argv[0].
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "-f" && args[i + 1] == "libcdio")
            cd = true;
    if (!cd)
        return;

    LegacyInputRequest req;
    std::vector<std::string> out;
    out.push_back(args[0]);
    bool afterInputOption = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "-track" and its value are dropped; atoi gives 0 for a non-number, and 0 records no
        // request.
        if (a == "-track" && i + 1 < args.size()) {
            req.cd_track = std::atoi(args[++i].c_str());
            continue;
        }
        // Only an empty argument directly after "-i" becomes the drive path.
        if (a.empty() && afterInputOption)
            out.push_back(ctx->CdDrivePath());
        else
            out.push_back(a);
        afterInputOption = a == "-i";
    }
    args = std::move(out);
    // argv_ptrs points into the moved strings, so it is rebuilt and ends with a null like argv.
    ctx->argv_ptrs.clear();
    for (auto& a : args)
        ctx->argv_ptrs.push_back(a.data());
    ctx->argv_ptrs.push_back(nullptr);
    ctx->argc = static_cast<int>(args.size());
    if (req.cd_track > 0) {
        req.input_index = 0;
        ctx->legacy_inputs.push_back(req);
    }
}
