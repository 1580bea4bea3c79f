#include "probe_faults.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "AvHandles.h"
#include "EngineLog.h"
#include "MpegPackets.h"
#include "UnsupportedSound.h"
#include "VXMMediaBase.h"
#include "VXMUtils.h"

extern "C" {
#include <libavutil/encryption_info.h>
}

namespace {

constexpr const char* kLogCategory = "probe_media";

// Packets of an MP4 read for their encryption: the first of each stream
// taken comes within them.
constexpr int kPacketsLooked = 64;
// Bytes of a transport stream read for their scrambling bits.
constexpr int kTransportBytesLooked = 512 * 1024;

std::vector<int> TakenStreams(const AVFormatContext* ic, int video, int audio)
{
    std::vector<int> streams;
    for (const int index : {video, audio})
        if (index >= 0) streams.push_back(index);
    for (unsigned i = 0; streams.empty() && i < ic->nb_streams; i++) {
        const AVMediaType type = ic->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) streams.push_back(static_cast<int>(i));
    }
    return streams;
}

bool Holds(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The sample's encryption info protects some of its bytes (a sample of a
// protected track without one, or with clear parts alone, is clear).
bool ProtectsBytes(const AVPacket* pkt)
{
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(pkt, AV_PKT_DATA_ENCRYPTION_INFO, &size);
    if (!data) return false;
    AVEncryptionInfo* info = av_encryption_info_get_side_data(data, size);
    if (!info) return true;  // encrypted in a way not read here
    bool protectedBytes = info->subsample_count == 0;  // the whole sample
    for (uint32_t i = 0; i < info->subsample_count; i++)
        protectedBytes = protectedBytes || info->subsamples[i].bytes_of_protected_data > 0;
    av_encryption_info_free(info);
    return protectedBytes;
}

// MP4: Common Encryption shows on the samples; an input that gives no sample
// at all is an initialisation segment.
int Mp4Fault(AVFormatContext* ic, const std::vector<int>& streams)
{
    CAvPacketPtr pkt(av_packet_alloc());
    std::vector<int> waiting = streams;
    int read = 0, err = 0;
    while (pkt && read < kPacketsLooked && !waiting.empty() && (err = av_read_frame(ic, pkt.get())) >= 0) {
        read++;
        const int index = pkt->stream_index;
        const bool encrypted = Holds(streams, index) && ProtectsBytes(pkt.get());
        av_packet_unref(pkt.get());
        if (encrypted) return VXM_FAULT_ENCRYPTED;
        std::erase(waiting, index);
    }
    return read == 0 && err == AVERROR_EOF ? VXM_FAULT_NO_SAMPLES : VXM_FAULT_NONE;
}

// Matroska: the demuxer names the key of a track's content encryption.
bool MatroskaEncrypted(const AVFormatContext* ic, const std::vector<int>& streams)
{
    return std::any_of(streams.begin(), streams.end(), [ic](int index) {
        return av_dict_get(ic->streams[index]->metadata, "enc_key_id", nullptr, 0) != nullptr;
    });
}

int SourceFaultOf(AVFormatContext* ic, int video, int audio)
{
    const std::vector<int> streams = TakenStreams(ic, video, audio);
    const char* format = ic->iformat ? ic->iformat->name : "";
    if (strncmp(format, "mov,", 4) == 0) return Mp4Fault(ic, streams);
    const bool encrypted = strncmp(format, "matroska", 8) == 0 && MatroskaEncrypted(ic, streams);
    return encrypted ? VXM_FAULT_ENCRYPTED : VXM_FAULT_NONE;
}

// A capture with scrambled streams: encrypted when every picture is; its
// sound alone when the sound taken is scrambled beside a clear picture (the
// whole file, without one).
int ScrambledFault(const AVFormatContext* ic, const CVXMMediaBase* media, const std::vector<bool>& scrambled)
{
    bool picture = false;
    for (unsigned i = 0; i < ic->nb_streams && i < scrambled.size(); i++)
        picture = picture || (scrambled[i] && ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO);
    if (picture && !media->m_bHasVideo) return VXM_FAULT_ENCRYPTED;
    const VXM_AUDIO_TRACK* sound = media->FindSelectedAudioTrack();
    if (!sound || !sound->m_bScrambled) return VXM_FAULT_NONE;
    return media->m_bHasVideo ? VXM_FAULT_SOUND_ENCRYPTED : VXM_FAULT_ENCRYPTED;
}

}  // namespace

std::vector<bool> ScrambledStreams(AVFormatContext* ic)
{
    std::vector<bool> scrambled(ic->nb_streams, false);
    AVIOContext* pb = ic->pb;
    const int64_t back = pb ? avio_tell(pb) : -1;
    if (!ic->iformat || strcmp(ic->iformat->name, "mpegts") != 0 || back < 0 || avio_seek(pb, 0, SEEK_SET) < 0)
        return scrambled;
    std::vector<uint8_t> data(kTransportBytesLooked);
    const int got = avio_read(pb, data.data(), static_cast<int>(data.size()));
    avio_seek(pb, back, SEEK_SET);
    data.resize(got > 0 ? static_cast<size_t>(got) : 0);
    size_t stride = 0, at = 0;
    if (!FindTransportPackets(data, stride, at)) return scrambled;
    // Per PID: packets with a payload, and those of them scrambled.
    std::map<int, std::pair<int, int>> counts;
    for (; at + 4 <= data.size(); at += stride) {
        const uint8_t* p = &data[at];
        if (p[0] != 0x47 || !(p[3] & 0x10)) continue;
        auto& [payloads, sealed] = counts[TransportPid(p)];
        payloads++;
        sealed += (p[3] & 0xc0) != 0;
    }
    // A few packets damaged on the way (their bits set at random) leave a
    // stream clear: scrambling is on (nearly) all of them.
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        const auto found = counts.find(ic->streams[i]->id);
        scrambled[i] = found != counts.end() && found->second.second * 2 > found->second.first;
    }
    return scrambled;
}

int NoteSourceFault(AVFormatContext* ic, CVXMMediaBase* media, int video, int audio,
                    const std::vector<bool>& scrambled)
{
    int fault = ScrambledFault(ic, media, scrambled);
    if (fault == VXM_FAULT_NONE) fault = SourceFaultOf(ic, video, audio);
    media->m_nSourceFault = fault;
    if (fault == VXM_FAULT_ENCRYPTED || fault == VXM_FAULT_SOUND_ENCRYPTED) {
        media->m_nProtected = 1;
        LogMessageA(kLogCategory, "%s\"%s\" is encrypted", fault == VXM_FAULT_ENCRYPTED ? "" : "the sound of ",
                    WideToAnsi(media->m_strSourcePath).c_str());
    } else if (fault == VXM_FAULT_NO_SAMPLES) {
        // The header's length is that of a stream it holds nothing of.
        media->m_nDuration = media->m_nEndTime = media->m_nSourceLength = 0;
        LogMessageA(kLogCategory, "\"%s\" holds no samples", WideToAnsi(media->m_strSourcePath).c_str());
    }
    return fault;
}

void MarkUnsupportedSound(VXM_AUDIO_TRACK& track, const AVStream* st)
{
    std::string name;
    track.m_bUnsupported = IsUnsupportedSound(st->codecpar, &name) ? 1 : 0;
    track.m_strFormatName = AnsiToWide(name);
}
