/*
 * Sorts subtitle codecs by how their cues reach the picture, using FFmpeg's codec tables at run
 * time. SubtitleDrawingOf checks the known text codecs first. It then checks teletext by whether
 * its decoder offers a text output, and then the descriptor's bitmap and text properties. Any
 * codec without a decoder gives None.
 */
#include "SubtitleDrawing.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// A teletext decoder that can give its pages as text (libzvbi's).
bool TeletextDecoderGivesText()
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_DVB_TELETEXT);
    // The option is looked up on the decoder's class without an instance (AV_OPT_SEARCH_FAKE_OBJ);
    // a decoder lacking it gives no text.
    return decoder && decoder->priv_class &&
           av_opt_find(const_cast<AVClass**>(&decoder->priv_class), "txt_format", nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ);
}

}  // namespace

bool IsTeletext(int codec)
{
    return codec == AV_CODEC_ID_DVB_TELETEXT;
}

ESubtitleDrawing SubtitleDrawingOf(int codec)
{
    if (codec == AV_CODEC_ID_SRT || codec == AV_CODEC_ID_SUBRIP || codec == AV_CODEC_ID_SSA ||
        codec == AV_CODEC_ID_ASS)
        return ESubtitleDrawing::Text;
    if (IsTeletext(codec))
        return TeletextDecoderGivesText() ? ESubtitleDrawing::Text : ESubtitleDrawing::None;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(static_cast<AVCodecID>(codec));
    if (!descriptor || descriptor->type != AVMEDIA_TYPE_SUBTITLE || !avcodec_find_decoder(descriptor->id))
        return ESubtitleDrawing::None;
    if (descriptor->props & AV_CODEC_PROP_BITMAP_SUB)
        return ESubtitleDrawing::Picture;
    return descriptor->props & AV_CODEC_PROP_TEXT_SUB ? ESubtitleDrawing::Text : ESubtitleDrawing::None;
}

bool IsPlainTextSubtitle(int codec)
{
    return codec == AV_CODEC_ID_SRT || codec == AV_CODEC_ID_SUBRIP || codec == AV_CODEC_ID_SSA ||
           codec == AV_CODEC_ID_ASS || codec == AV_CODEC_ID_TEXT || codec == AV_CODEC_ID_WEBVTT;
}

bool MatroskaHolds(int codec)
{
    const AVOutputFormat* matroska = av_guess_format("matroska", nullptr, nullptr);
    // avformat_query_codec gives 1 only when the muxer can store the codec as it is; 0 and
    // negative results both count as no.
    return matroska && codec != AV_CODEC_ID_NONE &&
           avformat_query_codec(matroska, static_cast<AVCodecID>(codec), FF_COMPLIANCE_NORMAL) == 1;
}
