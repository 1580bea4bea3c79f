/*
 * Copies media streams between containers with libavformat without re-encoding: RemuxInputs puts
 * the streams of several inputs side by side in one output, and JoinInputs writes files one after
 * another as one timeline. Both follow the same order: open the inputs with OpenInput, allocate
 * the output with OpenOutput, add every output stream with AddStreamCopy, then WriteHeader, then
 * packets through WritePacket, then av_write_trailer. No stream may be added after the header is
 * written. Any failing step stops the work and leaves a readable reason in `error`, and the
 * contexts and packets are held in the pointer types from AvHandles.h.
 */
#include "MuxOps.h"

#include "AvHandles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// False, with "<name>: <reason>" in `error`, when `rc` is an error.
bool Succeeded(int rc, const std::string& name, std::string& error)
{
    if (rc >= 0)
        return true;
    error = name + ": " + AvErrorText(rc);
    return false;
}

bool OpenInput(const MuxInput& in, CAvInputPtr& out, std::string& error)
{
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    // Given only when the caller set a rate; raw inputs read this demuxer option, and options a
    // demuxer does not take stay in `opts` and are freed just below.
    if (!in.frameRate.empty())
        av_dict_set(&opts, "framerate", in.frameRate.c_str(), 0);
    int rc = avformat_open_input(&ctx, in.path.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        error = in.path + ": " + AvErrorText(rc);
        return false;
    }
    // The handle takes the context before the stream probe, so a failing probe still leaves the
    // context owned by `out`.
    out.reset(ctx);
    // Reads ahead to fill codec parameters and r_frame_rate, which CTimedReader uses for inputs
    // without timestamps.
    rc = avformat_find_stream_info(ctx, nullptr);
    if (rc < 0) {
        error = in.path + ": " + AvErrorText(rc);
        return false;
    }
    return true;
}

bool OpenOutput(const std::string& output, const char* formatName, CAvOutputPtr& out, std::string& error)
{
    AVFormatContext* ctx = nullptr;
    // A null formatName lets libavformat pick the container from the output file name.
    int rc = avformat_alloc_output_context2(&ctx, nullptr, formatName, output.c_str());
    if (rc < 0 || !ctx) {
        error = output + ": " + AvErrorText(rc);
        return false;
    }
    out.reset(ctx);
    return true;
}

bool AddStreamCopy(AVFormatContext* oc, const AVStream* in, std::string& error)
{
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, in->codecpar) < 0) {
        error = "cannot add stream";
        return false;
    }
    // A zero tag lets the muxer choose one valid in its own container; the input's tag may not be.
    st->codecpar->codec_tag = 0;
    // Only a hint: the muxer may pick another time base in avformat_write_header, so packets are
    // rescaled to oc->streams[...]->time_base read after the header.
    st->time_base = in->time_base;
    return true;
}

bool WriteHeader(AVFormatContext* oc, const std::string& output, bool faststart, std::string& error)
{
    // Formats flagged AVFMT_NOFILE do their own I/O and need no pb.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        int rc = avio_open(&oc->pb, output.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            error = output + ": " + AvErrorText(rc);
            return false;
        }
    }
    AVDictionary* opts = nullptr;
    // The mov/mp4 muxer's flag that moves the index to the file's start when the trailer is
    // written.
    if (faststart)
        av_dict_set(&opts, "movflags", "+faststart", 0);
    int rc = avformat_write_header(oc, &opts);
    av_dict_free(&opts);
    return Succeeded(rc, output, error);
}

// Writes one packet, its byte position dropped.
bool WritePacket(AVFormatContext* oc, AVPacket* pkt, const std::string& output, std::string& error)
{
    // The input's byte offset means nothing in the output file.
    pkt->pos = -1;
    return Succeeded(av_interleaved_write_frame(oc, pkt), output, error);
}

// Packets of one input in its order, timed: raw streams get one frame per
// rate step, and no stream's decoding time goes back.
class CTimedReader {
public:
    // m_map gives, per input stream, its output stream index or -1 for a dropped stream; m_count
    // counts packets returned per stream, and m_lastDts holds the last decoding time given out per
    // stream.
    CTimedReader(AVFormatContext* input, std::vector<int> map)
        : m_input(input), m_map(std::move(map)), m_count(input->nb_streams, 0),
          m_lastDts(input->nb_streams, AV_NOPTS_VALUE)
    {
    }
    // The next packet of a stream that is written; false at the end, with
    // the reading's result (AVERROR_EOF at a clean end).
    bool Next(AVPacket* pkt, int& rc)
    {
        // Packets of dropped streams are unreferenced and skipped, so only mapped packets come
        // back.
        while ((rc = av_read_frame(m_input, pkt)) >= 0) {
            if (m_map[pkt->stream_index] >= 0)
                break;
            av_packet_unref(pkt);
        }
        if (rc < 0)
            return false;
        const AVStream* ist = m_input->streams[pkt->stream_index];
        if (pkt->dts == AV_NOPTS_VALUE && pkt->pts == AV_NOPTS_VALUE) {
            // With no time at all, the time is count / rate: at 25/1 and a 1/90000 time base, the
            // fourth packet (count 3) gets 3 * 90000 / 25 = 10800. A stream with no r_frame_rate
            // is taken as 25 fps.
            const AVRational rate = ist->r_frame_rate.num ? ist->r_frame_rate : AVRational{25, 1};
            pkt->pts = pkt->dts = av_rescale_q(m_count[pkt->stream_index], av_inv_q(rate), ist->time_base);
        } else if (pkt->dts == AV_NOPTS_VALUE) {
            pkt->dts = pkt->pts;
        } else if (pkt->pts == AV_NOPTS_VALUE) {
            pkt->pts = pkt->dts;
        }
        int64_t& last = m_lastDts[pkt->stream_index];
        // Muxers refuse a decoding time that does not increase, so a repeat is pushed just past
        // the last: last 100, dts 100 gives dts 101, and pts is raised to keep pts >= dts.
        if (last != AV_NOPTS_VALUE && pkt->dts <= last) {
            pkt->dts = last + 1;
            if (pkt->pts < pkt->dts)
                pkt->pts = pkt->dts;
        }
        last = pkt->dts;
        ++m_count[pkt->stream_index];
        return true;
    }
    // Reads the input stream by the packet's stream_index, so it must be called before that index
    // is rewritten to the output's.
    AVRational TimeBase(const AVPacket* pkt) const { return m_input->streams[pkt->stream_index]->time_base; }
    int Target(const AVPacket* pkt) const { return m_map[pkt->stream_index]; }

private:
    AVFormatContext* m_input;
    std::vector<int> m_map;
    std::vector<int64_t> m_count;
    std::vector<int64_t> m_lastDts;
};

}  // namespace

bool RemuxInputs(const std::vector<MuxInput>& inputs, const std::string& output, const char* formatName,
                 bool faststart, std::string& error)
{
    // Both vectors are indexed by input; map[i][s] is the output stream of input i's stream s.
    std::vector<CAvInputPtr> ins(inputs.size());
    std::vector<std::vector<int>> map(inputs.size());
    CAvOutputPtr oc;
    if (!OpenOutput(output, formatName, oc, error))
        return false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!OpenInput(inputs[i], ins[i], error))
            return false;
        for (unsigned s = 0; s < ins[i]->nb_streams; ++s) {
            const AVStream* st = ins[i]->streams[s];
            AVMediaType type = st->codecpar->codec_type;
            if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE) {
                map[i].push_back(-1);
                continue;
            }
            // The index the next new stream will get, taken before AddStreamCopy adds it; data and
            // attachment streams get -1 above and are dropped.
            map[i].push_back(static_cast<int>(oc->nb_streams));
            if (!AddStreamCopy(oc.get(), st, error))
                return false;
        }
    }
    if (oc->nb_streams == 0) {
        error = "no streams to write";
        return false;
    }
    if (!WriteHeader(oc.get(), output, faststart, error))
        return false;

    // The inputs' packets go out in the order of their times, as a muxer
    // interleaves them: a player reads each stream from the file's start.
    std::vector<CTimedReader> readers;
    std::vector<CAvPacketPtr> next;
    // Each input gets its own reader and one packet buffer holding its next packet.
    for (size_t i = 0; i < ins.size(); ++i) {
        readers.emplace_back(ins[i].get(), map[i]);
        next.emplace_back(av_packet_alloc());
        if (!next.back()) {
            error = "out of memory";
            return false;
        }
    }
    std::vector<bool> pending(ins.size(), false);
    // Loads input i's next packet; pending[i] turns false at the input's end. Only a read error
    // other than AVERROR_EOF returns false, with the reason in `error`.
    auto refill = [&](size_t i) {
        int rc = 0;
        pending[i] = readers[i].Next(next[i].get(), rc);
        if (!pending[i] && rc != AVERROR_EOF)
            error = inputs[i].path + ": " + AvErrorText(rc);
        return pending[i] || rc == AVERROR_EOF;
    };
    for (size_t i = 0; i < ins.size(); ++i)
        if (!refill(i))
            return false;
    for (;;) {
        std::size_t first = ins.size();
        // Picks the pending packet with the smallest dts, compared across time bases; ties keep
        // the lower input. Example: dts 3600 at 1/90000 (0.04 s) against 1024 at 1/44100 (about
        // 0.023 s) writes the audio first.
        for (size_t i = 0; i < ins.size(); ++i)
            if (pending[i] && (first == ins.size() ||
                               av_compare_ts(next[i]->dts, readers[i].TimeBase(next[i].get()), next[first]->dts,
                                             readers[first].TimeBase(next[first].get())) < 0))
                first = i;
        // No input has a packet left.
        if (first == ins.size())
            break;
        AVPacket* pkt = next[first].get();
        const int target = readers[first].Target(pkt);
        // Rescaled while stream_index still names the input stream that TimeBase reads.
        av_packet_rescale_ts(pkt, readers[first].TimeBase(pkt), oc->streams[target]->time_base);
        pkt->stream_index = target;
        // av_interleaved_write_frame takes the packet's data and resets it, so refill can reuse
        // the same buffer.
        if (!WritePacket(oc.get(), pkt, output, error) || !refill(first))
            return false;
    }
    return Succeeded(av_write_trailer(oc.get()), output, error);
}

bool JoinInputs(const std::vector<std::string>& inputs, const std::string& output, std::string& error)
{
    // An empty list fails before anything is opened.
    if (inputs.empty()) {
        error = "nothing to join";
        return false;
    }
    std::vector<CAvInputPtr> ins(inputs.size());
    // Every input is opened and probed before the output is allocated, so a bad input fails before
    // any output exists.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!OpenInput(MuxInput{inputs[i], {}}, ins[i], error))
            return false;
    CAvOutputPtr oc;
    if (!OpenOutput(output, nullptr, oc, error))
        return false;
    // The output's streams copy only the first file's; later files are matched to them by stream
    // index.
    for (unsigned s = 0; s < ins[0]->nb_streams; ++s)
        if (!AddStreamCopy(oc.get(), ins[0]->streams[s], error))
            return false;
    if (!WriteHeader(oc.get(), output, false, error))
        return false;

    // offset is where the current file starts per stream, endTs the furthest pts plus duration
    // written, baseUs the current file's start in AV_TIME_BASE units, and lastDts the last
    // decoding time per output stream.
    const unsigned streams = oc->nb_streams;
    std::vector<int64_t> offset(streams, 0);  // in the output time base
    std::vector<int64_t> endTs(streams, 0);
    int64_t baseUs = 0;
    std::vector<int64_t> lastDts(streams, AV_NOPTS_VALUE);
    CAvPacketPtr pkt(av_packet_alloc());
    for (size_t i = 0; i < ins.size(); ++i) {
        AVFormatContext* ic = ins[i].get();
        std::vector<int64_t> firstTs(ic->nb_streams, AV_NOPTS_VALUE);
        int rc;
        while ((rc = av_read_frame(ic, pkt.get())) >= 0) {
            unsigned s = static_cast<unsigned>(pkt->stream_index);
            // Streams beyond the first file's count, or of another media type at the same index,
            // are dropped.
            if (s >= streams || ic->streams[s]->codecpar->codec_type != oc->streams[s]->codecpar->codec_type) {
                av_packet_unref(pkt.get());
                continue;
            }
            AVStream* ost = oc->streams[s];
            if (pkt->dts == AV_NOPTS_VALUE)
                pkt->dts = pkt->pts;
            if (pkt->pts == AV_NOPTS_VALUE)
                pkt->pts = pkt->dts;
            av_packet_rescale_ts(pkt.get(), ic->streams[s]->time_base, ost->time_base);
            // The first time of each stream in this file, so each file's times are shifted to
            // start at offset: offset 10000 and first dts 500 turn dts 540 into 10040.
            if (firstTs[s] == AV_NOPTS_VALUE)
                firstTs[s] = pkt->dts == AV_NOPTS_VALUE ? 0 : pkt->dts;
            if (pkt->dts != AV_NOPTS_VALUE) {
                pkt->dts += offset[s] - firstTs[s];
                pkt->pts += offset[s] - firstTs[s];
                // As in CTimedReader: a time that does not increase is pushed to one past the
                // last, pts moving with it.
                if (lastDts[s] != AV_NOPTS_VALUE && pkt->dts <= lastDts[s]) {
                    int64_t shift = lastDts[s] + 1 - pkt->dts;
                    pkt->dts += shift;
                    pkt->pts += shift;
                }
                lastDts[s] = pkt->dts;
                // endTs is only used when the container gives no duration.
                int64_t end = pkt->pts + (pkt->duration > 0 ? pkt->duration : 0);
                if (end > endTs[s])
                    endTs[s] = end;
            }
            if (!WritePacket(oc.get(), pkt.get(), output, error))
                return false;
        }
        // Any end but AVERROR_EOF is a read error and stops the join.
        if (rc != AVERROR_EOF) {
            error = inputs[i] + ": " + AvErrorText(rc);
            return false;
        }
        // The next file starts where this one ended.
        int64_t endUs = baseUs;
        // The container's duration is in AV_TIME_BASE units; without it, the furthest stream end
        // in microseconds is used. Example: base 10,000,000 and duration 5,000,000 give
        // 15,000,000, and a stream at 1/90000 gets offset 1,350,000.
        if (ic->duration > 0)
            endUs = baseUs + ic->duration;
        else
            for (unsigned s = 0; s < streams; ++s)
                endUs = std::max(endUs, av_rescale_q(endTs[s], oc->streams[s]->time_base, AV_TIME_BASE_Q));
        baseUs = endUs;
        for (unsigned s = 0; s < streams; ++s)
            offset[s] = av_rescale_q(baseUs, AV_TIME_BASE_Q, oc->streams[s]->time_base);
    }
    return Succeeded(av_write_trailer(oc.get()), output, error);
}
