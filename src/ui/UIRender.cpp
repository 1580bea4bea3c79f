/*
 * Turns skin text into drawing values and paints them with QPainter. It parses colours,
 * rectangles, sizes, booleans and image strings, and draws fills, borders, images (nine-part,
 * tiled, centred, colour-keyed, faded), DT_-styled text, and check and radio marks.
 * DrawImageString parses the image string, overlays the modify string, fetches the picture from
 * the manager's cache, then clips to the paint rectangle before drawing. Each call that changes
 * painter state saves and restores it, either directly or through CPaintClip, so clip, opacity and
 * pen never leak to the caller.
 */
#include "ui/UIRender.h"
#include "ui/UIManager.h"
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cwctype>
#include <vector>

// Overlap of two rectangles: (0,0,10,10) and (5,5,20,20) give (5,5,10,10). With no overlap, out is
// zeroed and false returned.
bool IntersectRect(RECT* out, const RECT& a, const RECT& b)
{
    RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    if (IsRectEmpty(r)) {
        *out = RECT();
        return false;
    }
    *out = r;
    return true;
}

// Accepts "#RRGGBB", "0xAARRGGBB" or bare hex after leading whitespace. Any other character, a
// trailing space included, makes the result 0.
DWORD ParseColor(const std::wstring& text)
{
    std::wstring t = text;
    while (!t.empty() && iswspace(t.front())) t.erase(t.begin());
    if (!t.empty() && t[0] == L'#') t.erase(0, 1);
    else if (t.size() > 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) t.erase(0, 2);
    if (t.empty()) return 0;
    for (wchar_t c : t)
        if (!iswxdigit(c)) return 0;
    DWORD value = static_cast<DWORD>(std::wcstoul(t.c_str(), nullptr, 16));
    // Six digits or fewer get opaque alpha: "#FF0000" gives 0xFFFF0000. Eight digits keep their
    // own alpha, so "80FF0000" stays half transparent.
    if (t.size() <= 6) value |= 0xFF000000;
    return value;
}

// Skips every character where no number starts, so "1, 2,3" gives {1,2,3}. A '-' starts a number
// too: "10-5" gives {10,-5}.
static std::vector<long> ParseNumbers(const std::wstring& text)
{
    std::vector<long> out;
    const wchar_t* p = text.c_str();
    while (*p) {
        wchar_t* end = nullptr;
        long v = std::wcstol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

RECT ParseRect(const std::wstring& text)
{
    std::vector<long> v = ParseNumbers(text);
    // Missing values become 0 and extra ones are ignored: "2,3" gives (2,3,0,0).
    v.resize(4, 0);
    return MakeRect(v[0], v[1], v[2], v[3]);
}

SIZE ParseSize(const std::wstring& text)
{
    std::vector<long> v = ParseNumbers(text);
    v.resize(2, 0);
    SIZE s;
    s.cx = v[0];
    s.cy = v[1];
    return s;
}

bool ParseBool(const std::wstring& text)
{
    // Only these four exact spellings are true; "yes" or " true" is false.
    return text == L"true" || text == L"True" || text == L"TRUE" || text == L"1";
}

TDrawInfo ParseImageString(const std::wstring& text)
{
    TDrawInfo info;
    // A string with no '=' is the file name as it stands.
    if (text.find(L'=') == std::wstring::npos) {
        info.file = text;
    } else {
        size_t i = 0;
        const size_t n = text.size();
        while (i < n) {
            while (i < n && iswspace(text[i])) ++i;
            size_t ks = i;
            while (i < n && text[i] != L'=') ++i;
            std::wstring key = text.substr(ks, i - ks);
            while (!key.empty() && iswspace(key.back())) key.pop_back();
            // A trailing key with no '=' ends parsing.
            if (i >= n) break;
            ++i;
            while (i < n && iswspace(text[i])) ++i;
            std::wstring value;
            // A quoted value may hold spaces; an unquoted one stops at whitespace. An unterminated
            // quote takes the rest of the string.
            if (i < n && (text[i] == L'\'' || text[i] == L'"')) {
                wchar_t q = text[i++];
                size_t vs = i;
                while (i < n && text[i] != q) ++i;
                value = text.substr(vs, i - vs);
                if (i < n) ++i;
            } else {
                size_t vs = i;
                while (i < n && !iswspace(text[i])) ++i;
                value = text.substr(vs, i - vs);
            }
            // Unknown keys are ignored; a later repeat of a key overrides an earlier one.
            if (key == L"file" || key == L"res") info.file = value;
            else if (key == L"source") { info.source = ParseRect(value); info.hasSource = true; }
            else if (key == L"corner") info.corner = ParseRect(value);
            else if (key == L"dest") { info.dest = ParseRect(value); info.hasDest = true; }
            else if (key == L"align") info.centered = value == L"center";
            else if (key == L"fade") info.fade = std::clamp(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)), 0, 255);
            else if (key == L"hole") info.hole = ParseBool(value);
            else if (key == L"xtiled") info.xtiled = ParseBool(value);
            else if (key == L"ytiled") info.ytiled = ParseBool(value);
            else if (key == L"mask") info.mask = ParseColor(value);
        }
    }
    // Backslashes become '/', so "a\b.png" and "a/b.png" are looked up alike.
    std::replace(info.file.begin(), info.file.end(), L'\\', L'/');
    return info;
}

// DWORD is 0xAARRGGBB, while QColor takes red, green, blue, alpha.
static QColor ToQColor(DWORD argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

CPaintClip::CPaintClip(QPainter& painter, const QRect& rc) : m_painter(painter)
{
    // The saved state, including every later change made inside the scope, is restored by the
    // destructor.
    painter.save();
    painter.setClipRect(rc, Qt::IntersectClip);
}

CPaintClip::~CPaintClip() { m_painter.restore(); }

void CRenderEngine::DrawColor(QPainter& painter, const RECT& rc, DWORD argb)
{
    // A colour with alpha 0 draws nothing.
    if (IsRectEmpty(rc) || (argb >> 24) == 0) return;
    painter.fillRect(ToQRect(rc), ToQColor(argb));
}

void CRenderEngine::DrawBorder(QPainter& painter, const RECT& rc, int size, DWORD argb)
{
    if (IsRectEmpty(rc) || size <= 0) return;
    QColor c = ToQColor(argb);
    QRect r = ToQRect(rc);
    // Four strips inside rc that overlap at the corners. QRect right()/bottom() are inclusive,
    // hence the +1: with left 0, width 10 and size 2, the right strip covers x 8..9.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), size), c);
    painter.fillRect(QRect(r.left(), r.bottom() - size + 1, r.width(), size), c);
    painter.fillRect(QRect(r.left(), r.top(), size, r.height()), c);
    painter.fillRect(QRect(r.right() - size + 1, r.top(), size, r.height()), c);
}

// Draws `src` of the image into `dst` with the corners kept unscaled (nine parts).
static void DrawNinePatch(QPainter& painter, const QImage& image, const QRect& dst, const QRect& src, const RECT& corner, bool hole)
{
    int l = corner.left, t = corner.top, r = corner.right, b = corner.bottom;
    // When the corners do not fit in the source or the destination, the whole source is stretched
    // instead.
    if (l + r > src.width() || t + b > src.height() || l + r > dst.width() || t + b > dst.height()) {
        painter.drawImage(dst, image, src);
        return;
    }
    // Four cut positions per axis: source width 30 with left and right corners of 5 gives
    // 0,5,25,30.
    const int sx[4] = {src.left(), src.left() + l, src.left() + src.width() - r, src.left() + src.width()};
    const int sy[4] = {src.top(), src.top() + t, src.top() + src.height() - b, src.top() + src.height()};
    const int dx[4] = {dst.left(), dst.left() + l, dst.left() + dst.width() - r, dst.left() + dst.width()};
    const int dy[4] = {dst.top(), dst.top() + t, dst.top() + dst.height() - b, dst.top() + dst.height()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // hole leaves the centre part undrawn.
            if (hole && row == 1 && col == 1) continue;
            QRect s(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            QRect d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            // Zero-sized corners give empty parts, which are skipped.
            if (s.isEmpty() || d.isEmpty()) continue;
            painter.drawImage(d, image, s);
        }
    }
}

// False only without a manager, with an empty string, or when the picture cannot be loaded.
// Otherwise true, even when nothing ends up visible.
bool CRenderEngine::DrawImageString(QPainter& painter, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                    const std::wstring& image, const std::wstring& modify)
{
    if (!manager || image.empty()) return false;
    TDrawInfo info = ParseImageString(image);
    // The modify string's file is ignored. Its source and dest apply when given. corner and fade
    // apply whenever the text merely contains those words, with the parsed value or its default.
    if (!modify.empty()) {
        TDrawInfo mod = ParseImageString(modify);
        if (mod.hasSource) { info.source = mod.source; info.hasSource = true; }
        if (mod.hasDest) { info.dest = mod.dest; info.hasDest = true; }
        if (modify.find(L"corner") != std::wstring::npos) info.corner = mod.corner;
        if (modify.find(L"fade") != std::wstring::npos) info.fade = mod.fade;
    }
    const QImage* img = manager->GetImage(info.file);
    if (!img || img->isNull()) return false;
    QImage masked;
    // Pixels whose RGB equals the mask's become fully transparent; alpha takes no part in the
    // comparison. A mask of 0 means no keying.
    if (info.mask != 0) {
        // Works on an ARGB32 copy so scanLine yields QRgb rows and the cached picture stays
        // untouched.
        masked = img->convertToFormat(QImage::Format_ARGB32);
        const QRgb key = info.mask | 0xFF000000;
        for (int y = 0; y < masked.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] | 0xFF000000) == key) line[x] = 0;
        }
        img = &masked;
    }
    QRect src = info.hasSource ? ToQRect(info.source) : img->rect();
    // The source is cut to the picture's bounds.
    src = src.intersected(img->rect());
    RECT rcDest = rcItem;
    // Centred: the size is dest's width and height when given, else the source's, and dest offsets
    // are ignored. Item (0,0,100,40) with a 20x20 source gives (40,10,60,30).
    if (info.centered) {
        const int w = info.hasDest ? info.dest.right - info.dest.left : src.width();
        const int h = info.hasDest ? info.dest.bottom - info.dest.top : src.height();
        const int left = (rcItem.left + rcItem.right - w) / 2;
        const int top = (rcItem.top + rcItem.bottom - h) / 2;
        rcDest = MakeRect(left, top, left + w, top + h);
    } else if (info.hasDest) {
        // dest is offset from the item's top-left and then clamped to its right and bottom: item
        // (10,10,110,50) with dest (5,5,25,25) gives (15,15,35,35).
        rcDest = MakeRect(rcItem.left + info.dest.left, rcItem.top + info.dest.top,
                          rcItem.left + info.dest.right, rcItem.top + info.dest.bottom);
        rcDest.right = std::min(rcDest.right, rcItem.right);
        rcDest.bottom = std::min(rcDest.bottom, rcItem.bottom);
    }
    RECT clip;
    if (!IntersectRect(&clip, rcDest, rcPaint) || src.isEmpty()) return true;
    CPaintClip clipScope(painter, clip);
    // fade scales the current opacity: 255 leaves it unchanged, 128 roughly halves it.
    painter.setOpacity(painter.opacity() * info.fade / 255.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect dst = ToQRect(rcDest);
    // Tiles of source size repeat along each tiled axis and are stretched to the full destination
    // along the other. The clip cuts the last tile, and corners are ignored.
    if (info.xtiled || info.ytiled) {
        int stepX = info.xtiled ? src.width() : dst.width();
        int stepY = info.ytiled ? src.height() : dst.height();
        for (int y = dst.top(); y < dst.top() + dst.height(); y += stepY)
            for (int x = dst.left(); x < dst.left() + dst.width(); x += stepX)
                painter.drawImage(QRect(x, y, stepX, stepY), *img, src);
    } else {
        DrawNinePatch(painter, *img, dst, src, info.corner, info.hole);
    }
    return true;
}

static int ToQtFlags(UINT style)
{
    int flags = 0;
    // Centre wins over right, and vertical centre over bottom; the defaults are left and top.
    if (style & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (style & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (style & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
    // Word wrap applies only when not forced to a single line.
    if ((style & DT_WORDBREAK) && !(style & DT_SINGLELINE)) flags |= Qt::TextWordWrap;
    if (style & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    return flags;
}

// A lone '&' is dropped, including a trailing one, and "&&" becomes '&': "&Save && Exit" gives
// "Save & Exit".
std::wstring WithoutMnemonicMarks(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == L'&') out += text[++i];
    }
    return out;
}

QString ToolTipText(const std::wstring& tip)
{
    // Characters a tooltip holds on one line.
    constexpr qsizetype kLineChars = 100;
    const QString text = QString::fromStdWString(tip);
    // Over 100 characters, the text becomes escaped rich text so Qt wraps it. Shorter plain text
    // is returned as it is. Shorter text Qt would take for markup is escaped and kept on its own
    // lines.
    if (text.size() > kLineChars)
        return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

static QString Prepared(const std::wstring& text, UINT style)
{
    QString s = QString::fromStdWString(text);
    // The marks are removed only with DT_HIDEPREFIX; single-line text turns newlines into spaces.
    if (style & DT_HIDEPREFIX) s = QString::fromStdWString(WithoutMnemonicMarks(text));
    if (style & DT_SINGLELINE) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

void CRenderEngine::DrawText(QPainter& painter, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text,
                             DWORD argb, int font, UINT style)
{
    if (text.empty() || IsRectEmpty(rc)) return;
    // Without a manager, a default QFont is used.
    QFont f = manager ? manager->GetFont(font) : QFont();
    QString s = Prepared(text, style);
    QRect r = ToQRect(rc);
    painter.save();
    painter.setFont(f);
    painter.setPen(ToQColor(argb));
    if (!(style & DT_NOCLIP)) painter.setClipRect(r, Qt::IntersectClip);
    // Eliding to the rectangle's width applies only to text that does not word-break.
    if ((style & DT_END_ELLIPSIS) && !(style & DT_WORDBREAK)) {
        QFontMetrics fm(f);
        s = fm.elidedText(s, Qt::ElideRight, r.width());
    }
    painter.drawText(r, ToQtFlags(style), s);
    painter.restore();
}

SIZE CRenderEngine::MeasureText(CPaintManagerUI* manager, const std::wstring& text, int font, UINT style, int width)
{
    QFont f = manager ? manager->GetFont(font) : QFont();
    QFontMetrics fm(f);
    // A width of 0 or less means effectively unbounded. Measuring uses the same flags and prepared
    // text as DrawText, but no eliding.
    QRect bound(0, 0, width > 0 ? width : 100000, 100000);
    QRect r = fm.boundingRect(bound, ToQtFlags(style), Prepared(text, style));
    SIZE s;
    s.cx = r.width();
    s.cy = r.height();
    return s;
}

namespace {

// Mark colours: the accent for checked or hovered marks, the edge colour otherwise.
const QColor kMarkAccent(0x3A, 0x6E, 0xA5);
const QColor kMarkEdge(0x8A, 0x97, 0xA8);

}  // namespace

void CRenderEngine::DrawCheckMark(QPainter& painter, const QRectF& box, bool checked, bool hot, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled marks are drawn at 45% opacity.
    if (!enabled) painter.setOpacity(0.45);
    painter.setPen(QPen(checked || hot ? kMarkAccent : kMarkEdge, 1.2));
    painter.setBrush(checked ? kMarkAccent : QColor(Qt::white));
    painter.drawRoundedRect(box, 2.5, 2.5);
    if (checked) {
        QPen tick(Qt::white, 2.0);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        // The tick is placed on the box grown half a pixel on each side: a 14-wide box gives s =
        // 15, with the tick spanning 3.3 to 11.7 across.
        const double left = box.left() - 0.5, top = box.top() - 0.5, s = box.width() + 1;
        const QPointF points[] = {QPointF(left + s * 0.22, top + s * 0.52), QPointF(left + s * 0.42, top + s * 0.72),
                                  QPointF(left + s * 0.78, top + s * 0.30)};
        painter.drawPolyline(points, 3);
    }
    painter.restore();
}

void CRenderEngine::DrawRadioMark(QPainter& painter, const QRectF& box, bool checked, bool hot, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter.setOpacity(0.45);
    painter.setPen(QPen(checked || hot ? kMarkAccent : kMarkEdge, 1.2));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(box);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarkAccent);
        // The inner dot is inset 28% on each side, leaving 44% of the width: a 14-wide box gives a
        // dot about 6.2 wide.
        const double inset = box.width() * 0.28;
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
    painter.restore();
}
