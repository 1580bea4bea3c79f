#include "SubtitleDrawing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

ESubtitleDrawing SubtitleDrawingOf(int codec)
{
    if (codec == AV_CODEC_ID_SRT || codec == AV_CODEC_ID_SUBRIP || codec == AV_CODEC_ID_SSA ||
        codec == AV_CODEC_ID_ASS)
        return ESubtitleDrawing::Text;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(static_cast<AVCodecID>(codec));
    if (!descriptor || descriptor->type != AVMEDIA_TYPE_SUBTITLE || !avcodec_find_decoder(descriptor->id))
        return ESubtitleDrawing::None;
    if (descriptor->props & AV_CODEC_PROP_BITMAP_SUB)
        return ESubtitleDrawing::Picture;
    return descriptor->props & AV_CODEC_PROP_TEXT_SUB ? ESubtitleDrawing::Text : ESubtitleDrawing::None;
}
