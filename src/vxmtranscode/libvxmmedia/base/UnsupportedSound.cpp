#include "UnsupportedSound.h"

#include <cctype>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// MP4 sample entries of sound formats FFmpeg knows by no codec.
struct SOUND_ENTRY {
    uint32_t tag;
    const char* name;
};
const SOUND_ENTRY kUnknownEntries[] = {
    {MKTAG('a', 'c', '-', '4'), "AC-4"},
};

// Unified speech and audio coding (xHE-AAC): the AAC decoder of FFmpeg 5.1
// does not implement it.
constexpr int kAacObjectUsac = 42;

// The audio object type of an AAC configuration (AudioSpecificConfig: five
// bits, 31 escaping to 32 plus six more); -1 without one.
int AacObjectType(const AVCodecParameters* par)
{
    if (!par->extradata || par->extradata_size < 2) return -1;
    const uint8_t* d = par->extradata;
    const int type = d[0] >> 3;
    return type == 31 ? 32 + (((d[0] & 7) << 3) | (d[1] >> 5)) : type;
}

// The four characters of a tag when they are letters, digits, '-' or ' '.
std::string TagText(uint32_t tag)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = static_cast<int>((tag >> shift) & 0xff);
        if (!std::isalnum(c) && c != '-' && c != ' ') return {};
        text += static_cast<char>(c);
    }
    return text;
}

std::string FormatName(const AVCodecParameters* par)
{
    for (const SOUND_ENTRY& entry : kUnknownEntries)
        if (entry.tag == par->codec_tag) return entry.name;
    if (const AVCodecDescriptor* codec = avcodec_descriptor_get(par->codec_id))
        return codec->long_name ? codec->long_name : codec->name;
    return TagText(par->codec_tag);
}

}  // namespace

bool IsUnsupportedSound(const AVCodecParameters* par, std::string* name)
{
    if (!par || par->codec_type != AVMEDIA_TYPE_AUDIO) return false;
    if (par->codec_id == AV_CODEC_ID_AAC && AacObjectType(par) == kAacObjectUsac) {
        if (name) *name = "xHE-AAC (USAC)";
        return true;
    }
    if (par->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(par->codec_id)) return false;
    if (name) *name = FormatName(par);
    return true;
}
