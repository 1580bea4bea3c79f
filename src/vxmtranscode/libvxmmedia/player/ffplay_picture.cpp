/*
 * Applies the compare view's picture changes to 8-bit planar YUV frames using libavutil and
 * libswscale. Lookup tables remap each byte of a plane. Flips, mirrors and quarter turns work
 * plane by plane on a copy sized by PlaneSizes. Crop-and-scale reads a clone and scales the cut
 * rectangle back into the frame. ClipSettingsPicture reads a media object's settings, crops first
 * and then transforms, returning a new frame or null. DrawSurfaceIntoYuv converts an SDL surface's
 * RGB pixels into Y, U and V samples written over a picture.
 */
#include "ffplay_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace ffplay_detail {

void BuildAdjustLut(double contrast, double brightness, double gamma, uint8_t lut[256])
{
    double g = gamma;
    // Guards the 1/g below, so it can neither blow up nor vanish.
    if (g < 0.001 || g > 1000) g = 1.0;
    const double p = 1.0 / g;
    const double w = 0.0;   // gamma weight
    for (int i = 0; i < 256; ++i) {
        // Contrast pivots on mid-grey. At contrast 2 and brightness 0, input 64 gives
        // (0.251-0.5)*2+0.5 = 0.002 and input 191 gives 0.998; brightness then shifts the whole
        // line.
        const double v = (i / 255.0 - 0.5) * contrast + 0.5 + brightness;
        if (v <= 0) {
            lut[i] = 0;
            continue;
        }
        const double v2 = std::pow(v, p) * w + v * (1 - w);
        // Values are scaled by 256 rather than 255, with a clamp at 1.0. With parameters 1, 0, 1,
        // input 128 gives 256*0.50196 = 128.5, truncated to 128, and input 255 reaches 255 only
        // through the clamp.
        lut[i] = v2 >= 1.0 ? 255 : static_cast<uint8_t>(256 * v2);
    }
}

bool IsIdentityAdjust(double contrast, double brightness, double gamma)
{
    // Exact comparison, so any value other than the neutral one counts as a change.
    return contrast == 1.0 && brightness == 0.0 && gamma == 1.0;
}

void ApplyAdjustLut(const uint8_t lut[256], uint8_t* data, int width, int height, int pitch)
{
    for (int y = 0; y < height; ++y) {
        // pitch may exceed width; only the first width bytes of each row are rewritten.
        uint8_t* row = data + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x) row[x] = lut[row[x]];
    }
}

namespace {

// Per-plane sizes in samples: index 0 is luma, indices 1 and 2 are chroma.
struct CPlaneSizes {
    int w[3], h[3];
};

bool PlaneSizes(const AVFrame* f, CPlaneSizes& s)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    // Only planar, non-RGB formats with at least three components and an 8-bit first component
    // pass. Every caller then works on exactly three planes with one byte per sample.
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3 ||
        d->comp[0].depth != 8)
        return false;
    s.w[0] = f->width;
    s.h[0] = f->height;
    // Chroma sizes round up: a 5x3 picture in 4:2:0 has 3x2 chroma planes.
    s.w[1] = s.w[2] = AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
    s.h[1] = s.h[2] = AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
    return true;
}

AVFrame* NewLike(const AVFrame* src, int w, int h)
{
    AVFrame* f = av_frame_alloc();
    f->format = src->format;
    f->width = w;
    f->height = h;
    // If buffer allocation fails, the frame is freed and null is returned, so callers need only
    // check for null.
    if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
    return f;
}

void FlipVertical(AVFrame* f, const CPlaneSizes& s)
{
    std::vector<uint8_t> tmp;
    for (int p = 0; p < 3; ++p) {
        tmp.resize(static_cast<size_t>(s.w[p]));
        // Swaps rows from the outside in; the middle row of an odd height stays where it is.
        for (int y = 0; y < s.h[p] / 2; ++y) {
            uint8_t* a = f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p];
            uint8_t* b = f->data[p] + static_cast<ptrdiff_t>(s.h[p] - 1 - y) * f->linesize[p];
            memcpy(tmp.data(), a, s.w[p]);
            memcpy(a, b, s.w[p]);
            memcpy(b, tmp.data(), s.w[p]);
        }
    }
}

void Mirror(AVFrame* f, const CPlaneSizes& s)
{
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < s.h[p]; ++y) {
            uint8_t* row = f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p];
            // Reverses the first w bytes of the row, turning the plane left to right.
            std::reverse(row, row + s.w[p]);
        }
}

// Quarter turn: clockwise when cw, else counter-clockwise.
AVFrame* Turn(const AVFrame* src, const CPlaneSizes& s, bool cw)
{
    AVFrame* out = NewLike(src, src->height, src->width);
    if (!out) return nullptr;
    for (int p = 0; p < 3; ++p) {
        const int w = s.w[p], h = s.h[p];   // input plane; output is h wide, w high
        for (int r = 0; r < w; ++r) {
            uint8_t* dst = out->data[p] + static_cast<ptrdiff_t>(r) * out->linesize[p];
            for (int c = 0; c < h; ++c) {
                // Clockwise, output row r and column c take the input sample at row h-1-c and
                // column r. In a plane 4 wide and 2 high, output (0,0) takes input (1,0), the
                // bottom-left sample.
                const int sy = cw ? h - 1 - c : c;
                const int sx = cw ? r : w - 1 - r;
                dst[c] = src->data[p][static_cast<ptrdiff_t>(sy) * src->linesize[p] + sx];
            }
        }
    }
    return out;
}

}  // namespace

AVFrame* TransformPicture(const AVFrame* src, const CPictureTransform& t)
{
    CPlaneSizes s{};
    if (!src || !PlaneSizes(src, s)) return nullptr;
    AVFrame* f = NewLike(src, src->width, src->height);
    if (!f) return nullptr;
    // All work happens on the copy, so src is never changed; the copy also takes src's properties.
    av_frame_copy(f, src);
    av_frame_copy_props(f, src);
    // With rotateFirst and a quarter turn, the two flips trade places. Mirroring and then turning
    // gives the same picture as turning and then flipping vertically.
    const bool quarter = t.rotate == 1 || t.rotate == 3;
    if (t.flipVertical) (t.rotateFirst && quarter) ? Mirror(f, s) : FlipVertical(f, s);
    if (t.flipHorizontal) (t.rotateFirst && quarter) ? FlipVertical(f, s) : Mirror(f, s);
    if (quarter) {
        AVFrame* turned = Turn(f, s, t.rotate == 1);
        av_frame_free(&f);
        // The turned frame is new, so its properties are copied again from src.
        if (turned) av_frame_copy_props(turned, src);
        return turned;
    }
    // A half turn is a vertical flip plus a mirror, done in place without a new frame.
    if (t.rotate == 2) {
        FlipVertical(f, s);
        Mirror(f, s);
    }
    return f;
}

bool CropAndScale(AVFrame* frame, int left, int top, int width, int height)
{
    CPlaneSizes s{};
    if (!frame || !PlaneSizes(frame, s)) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Chroma-aligned offsets keep the cut in step across the planes.
    left = std::clamp(left, 0, frame->width - 1) & ~((1 << d->log2_chroma_w) - 1);
    top = std::clamp(top, 0, frame->height - 1) & ~((1 << d->log2_chroma_h) - 1);
    // Sizes are clamped after the offsets, so the rectangle always fits: on a 640-wide frame, left
    // 600 and width 100 give width 40.
    width = std::clamp(width, 1, frame->width - left);
    height = std::clamp(height, 1, frame->height - top);
    // The clone adds a reference to the same buffers, so av_frame_make_writable gives frame fresh
    // buffers while copy keeps the original samples for sws_scale to read.
    AVFrame* copy = av_frame_clone(frame);
    if (!copy || av_frame_make_writable(frame) < 0) {
        av_frame_free(&copy);
        return false;
    }
    const uint8_t* srcData[4] = {};
    for (int p = 0; p < 3; ++p) {
        // Chroma planes start at the offsets shifted down by the subsampling.
        const int cx = p ? left >> d->log2_chroma_w : left;
        const int cy = p ? top >> d->log2_chroma_h : top;
        srcData[p] = copy->data[p] + static_cast<ptrdiff_t>(cy) * copy->linesize[p] + cx;
    }
    const auto fmt = static_cast<AVPixelFormat>(frame->format);
    // Scales the cut rectangle up to the frame's full size, keeping the same pixel format.
    SwsContext* sws = sws_getContext(width, height, fmt, frame->width, frame->height, fmt,
                                     SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    bool ok = false;
    if (sws) {
        sws_scale(sws, srcData, copy->linesize, 0, height, frame->data, frame->linesize);
        sws_freeContext(sws);
        ok = true;
    }
    av_frame_free(&copy);
    return ok;
}

}  // namespace ffplay_detail

#include "VXMMediaBase.h"

namespace ffplay_detail {

AVFrame* ClipSettingsPicture(const CVXMMediaBase* media, const AVFrame* picture)
{
    if (!media || !picture) return nullptr;
    CPictureTransform t;
    t.rotate = media->m_nRotate;
    t.flipVertical = media->m_bFlipVertical != 0;
    t.flipHorizontal = media->m_bFlipHorizontal != 0;
    t.rotateFirst = media->m_bRotateFirst != 0;
    // A crop needs both IsCropped and positive width and height.
    const bool crop = media->IsCropped() && media->m_nCropWidth > 0 && media->m_nCropHeight > 0;
    // Null means there is nothing to do; rotate values outside 1..3 count as no rotation.
    if (!crop && !t.flipVertical && !t.flipHorizontal && (t.rotate < 1 || t.rotate > 3)) return nullptr;
    AVFrame* work = nullptr;
    if (crop) {
        // The crop works on a clone, so picture is never changed.
        work = av_frame_clone(picture);
        if (!work || av_frame_make_writable(work) < 0 ||
            !CropAndScale(work, media->m_nCropLeft, media->m_nCropTop, media->m_nCropWidth, media->m_nCropHeight)) {
            av_frame_free(&work);
            return nullptr;
        }
    }
    AVFrame* out = TransformPicture(work ? work : picture, t);
    // work is freed on both paths; TransformPicture always builds its own frame.
    av_frame_free(&work);
    return out;
}

}  // namespace ffplay_detail

#include <SDL/SDL.h>

#include "PreviewSurface.h"

namespace ffplay_detail {

bool DrawSurfaceIntoYuv(SDL_Surface* surface, uint8_t* const planes[3], const int pitches[3], int width, int height,
                        int x, int y)
{
    if (!surface) return false;
    const int bpp = surface->format->BitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 32) return false;
    // The origin must lie inside the picture; the drawn area is then clipped to width-x by
    // height-y.
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const int w = std::min(surface->w, width - x);
    const int h = std::min(surface->h, height - y);
    LockSurfaceIfNeeded(surface);
    for (int j = 0; j < h; ++j) {
        const int py = y + j;
        for (int i = 0; i < w; ++i) {
            const int px = x + i;
            Uint8 r, g, b;
            SDL_GetRGB(GetPixel(surface, i, j), surface->format, &r, &g, &b);
            planes[0][static_cast<ptrdiff_t>(py) * pitches[0] + px] =
                static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            // The red-difference value goes to planes[2] and the blue-difference value to
            // planes[1], one sample per 2x2 block.
            if (!(py & 1) && !(px & 1)) {
                const ptrdiff_t c = static_cast<ptrdiff_t>(py / 2);
                planes[2][c * pitches[2] + px / 2] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                planes[1][c * pitches[1] + px / 2] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            }
        }
    }
    UnlockSurfaceIfNeeded(surface);
    return true;
}

}  // namespace ffplay_detail
