// Subtitles as users have them, burnt through rows of the real main window and
// judged as Debian's ffmpeg decodes the outputs (and burns them itself): code
// pages, byte-order marks, the track a row shows or is given whichever track
// the file flags, a TV capture's teletext and its tracks in both languages,
// text on a white picture, the position slider, a picture track, closed
// captions, a script's own margins wherever the slider stands and the fonts
// its file carries, an MKV's track in another code page, and what a row says
// of a subtitle it cannot draw, keep or read.
// Eight frames are kept as screenshots.
#include "MediaHandler.h"
#include "MediaListItemUI.h"
#include "MenuCommandIds.h"
#include "program_window.h"
#include "support/test_media.h"
#include "ui/UILanguage.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace {

[[maybe_unused]] const bool g_env = vxmtest::RegisterMainWindowEnvironment();

constexpr int kMp4 = 0, kMkv = 2, kMp3 = 22;  // catalogue profiles: H.264 at the source's size, MP3 sound

// One frame at `at` seconds as RGB bytes; with `shot`, also kept as that screenshot.
std::string Frame(const std::string& file, const char* at, const char* shot = nullptr)
{
    if (shot) vxmtest::RunFfmpeg({"-ss", at, "-i", file, "-frames:v", "1", std::string(VXM_SCREENSHOT_DIR "/") + shot});
    std::string rgb;
    vxmtest::RunProgram({"ffmpeg", "-v", "error", "-ss", at, "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                         "rgb24", "-"},
                        &rgb);
    return rgb;
}

// Pixels that differ strongly (text, its outline): what compression changes stays below.
int TextPixels(const std::string& a, const std::string& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i += 3)  // the red of each pixel
        count += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])) > 96;
    return count;
}

// A second of 320x240 pictures of a test source, with sound.
std::string Clip(const vxmtest::CTempDir& dir, const std::string& picture)
{
    const std::string path = dir.File(picture.substr(0, 5) + ".mp4");
    const char* size = picture.find('=') == std::string::npos ? "=size=320x240:duration=1" : ":size=320x240:duration=1";
    EXPECT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", picture + size, "-f", "lavfi", "-i",
                                    "sine=duration=1", "-pix_fmt", "yuv420p", path}));
    return path;
}

// ASCII text as UTF-16 big-endian bytes.
std::string Utf16Be(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) out += {'\0', c};
    return out;
}

std::string Srt(const std::string& text, const char* from = "00:00:00,000", const char* to = "00:00:05,000")
{
    return std::string("1\r\n") + from + " --> " + to + "\r\n" + text + "\r\n\r\n";
}

class CSubtitleRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_program.IsUp()); }
    void TearDown() override { Options(m_codePage, m_position); }

    // The code page and position chosen in the options, as OK hands them to the engine.
    void Options(int codePage, int position = 5)
    {
        CVXMSettings::GetInstance()->SubEncoding = codePage;
        CVXMSettings::GetInstance()->SubPosition = position;
        CMediaHandler::GetInstance()->ApplySettings(CMediaHandler::GetInstance()->GetProfileManager());
    }
    CMediaListItemUI* Add(const std::string& file, const std::string& subtitle = {})
    {
        const int before = m_program.list->GetCount();
        EXPECT_NE(CMediaHandler::GetInstance()->AddFile(Utf8ToWide(file), -1, 0), nullptr);
        vxmtest::PumpUntil([&] { return m_program.list->GetCount() == before + 1; });
        CMediaListItemUI* row = m_program.list->GetMediaItem(before);
        if (!subtitle.empty()) row->AddSubtitleFile(0, Utf8ToWide(subtitle).c_str());
        return row;
    }
    CComboUI* SubtitleCombo(CMediaListItemUI* row)
    {
        return dynamic_cast<CComboUI*>(m_program.window->GetPaintManager()->FindSubControlByName(row, L"ID_COMBO_SUBTITLE"));
    }
    // Started with the row's own button; the output once the row ended.
    std::string Convert(CMediaListItemUI* row, int profile, int ends = ITEM_STATUS_DONE)
    {
        row->SetProfile(profile, profile == kMkv ? 1 : profile == kMp3 ? 12 : 0, 0);
        const std::wstring before = row->GetMedia()->GetOutputPath();
        // The end of this run, not the status the last one left.
        row->SetStatus(ITEM_STATUS_NONE);
        TEventUI e;
        e.Type = UIEVENT_BUTTONUP;
        e.pSender = m_program.window->GetPaintManager()->FindSubControlByName(row, L"ID_BUTTON_ITEM_CONVER_START");
        e.pSender->Event(e);
        vxmtest::PumpUntil([&] {
            return !m_program.pane->IsConverting() && row->GetStatus() >= ITEM_STATUS_FAILED &&
                   (row->GetStatus() == ITEM_STATUS_FAILED || row->GetMedia()->GetOutputPath() != before);
        });
        EXPECT_EQ(row->GetStatus(), ends) << WideToUtf8(row->GetStatusToolTip());
        return WideToUtf8(row->GetMedia()->GetOutputPath());
    }

    const int m_codePage = CVXMSettings::GetInstance()->SubEncoding;
    const int m_position = CVXMSettings::GetInstance()->SubPosition;
    CFakeDesktop m_desktop;
    vxmtest::CTempDir m_dir;
    CProgramWindow m_program{m_dir.File("out")};
};

TEST_F(CSubtitleRoad, SubtitlesInTheirCodePagesBurnAsTheirUtf8CopiesAndAnotherCodePageFailsWithWhy)
{
    const std::string clip = Clip(m_dir, "smptebars"), source = Frame(clip, "0.4");
    // iconv's name (UTF-16LE with a mark), the code page chosen, the text, the
    // file's own name. The Chinese and Japanese lines are as long: boxes for
    // missing glyphs would burn alike.
    const std::tuple<const char*, int, const char*, const char*> cases[] = {
        {"CP1251", 1251, "Съешь же ещё этих мягких булок", ".srt"},
        {"CP1252", 1252, "Crème brûlée à la façon de Zoë", ".srt"},
        {"GBK", 936, "東京的夜景很美", ".srt"},
        {"BIG5", 950, "東京的夜景很美", ".srt"},
        {"SHIFT_JIS", 932, "東京の夜景です", ".srt"},
        {"UTF-16LE", 1, "Съешь же ещё этих мягких булок", ".srt"},
        {"UTF-16LE", 1, "Съешь же ещё этих мягких булок", " LF.SRT"}};  // line feeds alone, named in capitals
    std::map<std::string, std::string> utf8Burns;  // text: the frame its UTF-8 copy burns
    for (const auto& [encoding, codePage, text, ending] : cases) {
        SCOPED_TRACE(std::string(encoding) + ending);
        const std::string name = m_dir.File(std::string("Фильм ") + encoding);
        const std::string utf8 = name + " UTF-8.srt", srt = name + ending;
        std::string lines = Srt(text);
        if (std::string(ending).find("LF") != std::string::npos) std::erase(lines, '\r');
        std::ofstream(utf8, std::ios::binary) << lines;
        if (!utf8Burns.count(text)) {
            Options(1);
            utf8Burns[text] = Frame(Convert(Add(clip, utf8), kMp4), "0.4");
            EXPECT_GT(TextPixels(utf8Burns[text], source), 100);
        }
        std::string bytes;
        ASSERT_EQ(vxmtest::RunProgram({"iconv", "-f", "UTF-8", "-t", encoding, utf8}, &bytes), 0) << bytes;
        std::ofstream(srt, std::ios::binary) << (codePage == 1 ? "\xFF\xFE" : "") << bytes;
        Options(codePage);
        const std::string output = Convert(Add(clip, srt), kMp4);
        EXPECT_EQ(Frame(output, "0.4", codePage == 1251 ? "subtitle_cp1251_burn.png" : nullptr), utf8Burns[text]);
    }
    EXPECT_NE(utf8Burns["東京的夜景很美"], utf8Burns["東京の夜景です"]);
    // A UTF-8 file stays UTF-8 whatever code page is set.
    Options(1251);
    EXPECT_EQ(Frame(Convert(Add(clip, m_dir.File("Фильм CP1251 UTF-8.srt")), kMp4), "0.4"),
              utf8Burns["Съешь же ещё этих мягких булок"]);

    // The Windows-1251 file with the default code page: the row says why.
    Options(1);
    CMediaListItemUI* row = Add(clip, m_dir.File("Фильм CP1251.srt"));
    Convert(row, kMp4, ITEM_STATUS_FAILED);
    EXPECT_EQ(row->GetStatusToolTip(), L"The text of the subtitle is not in the code page 1 (UTF-8). Choose the "
                                       L"subtitle file's code page under Options > Subtitles > Code page.");
}

TEST_F(CSubtitleRoad, AnMkvsTrackInTheCodePageSetBurnsAsFfmpegReadsItAndWithoutItFailsNamingTheTrack)
{
    // Two MKVs alike but for their second track's bytes: Latin-1, as old muxers copied it, and UTF-8.
    const std::string clip = Clip(m_dir, "color=gray"), utf8 = m_dir.File("de.srt"), old = m_dir.File("Köln alt.mkv");
    std::ofstream(utf8) << Srt("Gruß aus Köln");
    std::string latin1;
    ASSERT_EQ(vxmtest::RunProgram({"iconv", "-f", "UTF-8", "-t", "CP1252", utf8}, &latin1), 0);
    std::ofstream(m_dir.File("de.1252.srt"), std::ios::binary) << latin1;
    auto row = [&](const std::string& srt, const std::string& film) {
        EXPECT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", utf8, "-i", srt, "-map", "0", "-map", "1", "-map", "2", "-c",
                                        "copy", "-metadata:s:s:1", "language=ger", "-metadata:s:s:1", "title=Deutsch alt", film}));
        CMediaListItemUI* added = Add(film);
        SubtitleCombo(added)->SelectItem(1);
        return added;
    };
    CMediaListItemUI *latin = row(m_dir.File("de.1252.srt"), old), *unicode = row(utf8, m_dir.File("Köln.mkv"));
    // Read in the code page set as FFmpeg reads it (both lines at the foot); UTF-8 stays UTF-8.
    Options(1252, 0);
    const std::string burnt = Frame(Convert(latin, kMp4), "0.5", "subtitle_mkv_cp1252_burn.png"), stock = m_dir.File("s.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg(
        {"-i", old, "-vf", "subtitles=filename='" + old + "':si=1:charenc=CP1252:force_style='MarginV=0'", stock}));
    EXPECT_GT(TextPixels(burnt, Frame(clip, "0.5")), 100);
    EXPECT_LT(TextPixels(burnt, Frame(stock, "0.5")), 20);
    EXPECT_EQ(Frame(Convert(unicode, kMp4), "0.5"), burnt);
    // An MKV holds the track as UTF-8, as Matroska's text tracks are.
    for (CMediaListItemUI* each : {latin, unicode}) {
        std::string text;
        vxmtest::RunProgram({"ffmpeg", "-v", "error", "-i", Convert(each, kMkv), "-map", "0:s", "-f", "srt", "-"}, &text);
        EXPECT_NE(text.find("Gruß aus Köln"), std::string::npos) << text;
    }
    // Without it the row names the track and the code page set (UTF-8 by either number), burnt or kept
    // in an MKV, in English and in German.
    for (const auto& [codePage, name] : {std::pair{1, L"1 (UTF-8)"}, std::pair{65001, L"65001 (UTF-8)"}}) {
        Options(codePage);
        for (int profile : {kMp4, kMkv}) {
            Convert(latin, profile, ITEM_STATUS_FAILED);
            EXPECT_EQ(latin->GetStatusToolTip(), std::wstring(L"Subtitle 2 (ger, SRT) \u2013 Deutsch alt cannot be read: its "
                                                              L"text is not in the code page ") + name +
                                                     L". Choose its code page under Options > Subtitles > Code page.");
        }
    }
    SendMessageW(m_program.hwnd, WM_COMMAND, ID_LANGUAGE_FIRST + 1, 0);
    Convert(latin, kMkv, ITEM_STATUS_FAILED);
    EXPECT_EQ(latin->GetStatusToolTip(), L"Untertitel 2 (ger, SRT) \u2013 Deutsch alt kann nicht gelesen werden: Sein Text "
                                         L"ist nicht in der Codepage 65001 (UTF-8). W\u00e4hlen Sie seine Codepage unter "
                                         L"Optionen > Untertitel > Codepage.");
    SendMessageW(m_program.hwnd, WM_COMMAND, ID_LANGUAGE_FIRST, 0);
}

TEST_F(CSubtitleRoad, TheChosenTrackIsTheOneCopiedAndBurntAndWhiteTextShowsByItsOutlineWhereThePositionSays)
{
    // Track 1 speaks in the first half second, track 2 in the second.
    const std::string clip = Clip(m_dir, "smptebars"), film = m_dir.File("Zwei Spuren.mkv");
    std::ofstream(m_dir.File("1.srt")) << Srt("First track", "00:00:00,000", "00:00:00,500");
    std::ofstream(m_dir.File("2.srt")) << Srt("Second track", "00:00:00,500", "00:00:01,000");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", m_dir.File("1.srt"), "-i", m_dir.File("2.srt"), "-map", "0",
                                    "-map", "1", "-map", "2", "-c:v", "copy", "-c:a", "copy", "-c:s", "srt", film}));
    CMediaListItemUI* row = Add(film);
    SubtitleCombo(row)->SelectItem(1);
    const std::string mkv = Convert(row, kMkv);
    std::string streams, text;
    vxmtest::RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", mkv}, &streams);
    EXPECT_EQ(streams, "video\naudio\nsubtitle\n");
    vxmtest::RunProgram({"ffmpeg", "-v", "error", "-i", mkv, "-map", "0:s", "-f", "srt", "-"}, &text);
    EXPECT_NE(text.find("Second track"), std::string::npos) << text;
    EXPECT_EQ(text.find("First track"), std::string::npos) << text;
    const std::string mp4 = Convert(row, kMp4);
    EXPECT_LT(TextPixels(Frame(mp4, "0.2"), Frame(clip, "0.2")), 20);
    EXPECT_GT(TextPixels(Frame(mp4, "0.8"), Frame(clip, "0.8")), 100);

    // White text on a white picture shows by its outline: the SRT reader's, the ASS file's own.
    const std::string white = Clip(m_dir, "color=white");
    std::ofstream(m_dir.File("white.srt")) << Srt("White on white");
    std::ofstream(m_dir.File("white.ass"))
        << "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontsize, PrimaryColour, OutlineColour, "
           "BorderStyle, Outline, Shadow, Alignment\nStyle: Default,24,&H00FFFFFF,&H00000000,1,3,0,2\n\n[Events]\n"
           "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.00,0:00:05.00,Default,White on white\n";
    const std::string plain = Frame(white, "0.5");
    const std::string srtBurn = Convert(Add(white, m_dir.File("white.srt")), kMp4);
    EXPECT_GT(TextPixels(Frame(srtBurn, "0.5", "subtitle_white_clip_burn.png"), plain), 100);
    // The position slider at its top lifts the line to the top of the picture, whole.
    Options(m_codePage, 100);
    const std::string top = Frame(Convert(Add(white, m_dir.File("white.srt")), kMp4), "0.5");
    const size_t half = plain.size() / 2;
    EXPECT_GT(TextPixels(top.substr(0, half), plain.substr(0, half)), 100);
    EXPECT_EQ(TextPixels(top.substr(half), plain.substr(half)), 0);
    // The script's lines move with the slider once it left its default.
    const std::string topAss = Frame(Convert(Add(white, m_dir.File("white.ass")), kMp4), "0.5");
    EXPECT_GT(TextPixels(topAss.substr(0, half), plain.substr(0, half)), 100);
    EXPECT_EQ(TextPixels(topAss.substr(half), plain.substr(half)), 0);
}

TEST_F(CSubtitleRoad, TheRowShowsTheTrackItBurnsWhicheverTrackTheFlagsMarkAndTheTrackPickedIsBurnt)
{
    // Track one speaks at the top of the picture, track two at its foot.
    const std::string clip = Clip(m_dir, "smptebars"), one = m_dir.File("one.srt"), two = m_dir.File("two.srt");
    std::ofstream(one) << Srt("{\\an8}TRACK ONE");
    std::ofstream(two) << Srt("TRACK TWO");
    const std::string plain = Frame(clip, "0.5");
    const size_t half = plain.size() / 2;
    auto burnt = [&](const std::string& output) {
        const std::string frame = Frame(output, "0.5");
        const bool top = TextPixels(frame.substr(0, half), plain.substr(0, half)) > 100;
        return top == (TextPixels(frame.substr(half), plain.substr(half)) > 100) ? 0 : top ? 1 : 2;
    };
    const std::pair<std::string, std::string> flags[] = {
        {"hearing_impaired", "0"}, {"0", "hearing_impaired"}, {"0", "default"}, {"default", "0"}};
    for (const auto& [first, second] : flags) {
        SCOPED_TRACE(first + " " + second);
        const std::string film = m_dir.File("Zwei Spuren " + first + second + ".mkv");
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", one, "-i", two, "-map", "0", "-map", "1", "-map", "2", "-c:v",
                                        "copy", "-c:a", "copy", "-c:s", "srt", "-disposition:s:0", first,
                                        "-disposition:s:1", second, film}));
        CMediaListItemUI* row = Add(film);
        const int shown = SubtitleCombo(row)->GetCurSel();
        EXPECT_EQ(burnt(Convert(row, kMp4)), shown + 1) << WideToUtf8(SubtitleCombo(row)->GetText());
        for (int pick : {1 - shown, shown}) {
            SubtitleCombo(row)->SelectItem(pick);
            EXPECT_EQ(burnt(Convert(row, kMp4)), pick + 1);
        }
    }
}

TEST_F(CSubtitleRoad, ACaptureWhoseFirstSubtitleIsTeletextConvertsUntouchedAndItsTracksFollowTheLanguage)
{
    const std::string clip = Clip(m_dir, "smptebars"), capture = m_dir.File("Aufnahme.ts");
    ASSERT_TRUE(vxmtest::MakeBroadcastCapture(capture, clip));
    auto kinds = [](const std::string& file) {
        std::string streams;
        vxmtest::RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file},
                            &streams);
        return streams;
    };
    CMediaListItemUI* row = Add(capture);
    CComboUI* combo = SubtitleCombo(row);
    // Teletext is drawn when picked: the row shows no subtitle and no output takes one,
    // nor the streams without frames.
    EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetName(), L"ID_NO_SUBTITLE");
    EXPECT_EQ(kinds(Convert(row, kMp4)), "video\naudio\n");
    EXPECT_EQ(kinds(Convert(row, kMkv)), "video\naudio\n");
    EXPECT_EQ(kinds(Convert(row, kMp3)), "audio\n");
    // Picked, its page is burnt as text, and an MKV keeps it as text.
    combo->SelectItem(0);
    EXPECT_GT(TextPixels(Frame(Convert(row, kMp4), "0.5"), Frame(clip, "0.5")), 100);
    std::string text;
    vxmtest::RunProgram({"ffmpeg", "-v", "error", "-i", Convert(row, kMkv), "-map", "0:s", "-f", "srt", "-"}, &text);
    EXPECT_NE(text.find("Videotext"), std::string::npos) << text;
    // A capture whose only sound stream has no frames converts its picture.
    const std::string silent = m_dir.File("Stumm.mp4"), mute = m_dir.File("Stumme Aufnahme.ts");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-an", "-c:v", "copy", silent}));
    ASSERT_TRUE(vxmtest::MakeBroadcastCapture(mute, silent));
    EXPECT_EQ(kinds(Convert(Add(mute), kMp4)), "video\n");
    // Named again in German, the language field of bytes of no language reads as none.
    SendMessageW(m_program.hwnd, WM_COMMAND, ID_LANGUAGE_FIRST + 1, 0);
    const std::wstring german[] = {L"Untertitel 1 (Videotext)",
                                   L"Untertitel 2 (eng, DVB-Untertitel, f\u00fcr H\u00f6rgesch\u00e4digte)",
                                   L"Untertitel 3 (ita/eng, DVB-Untertitel)", L"Keine Untertitel"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(combo->GetItemAt(i)->GetText(), german[i]);
    SendMessageW(m_program.hwnd, WM_COMMAND, ID_LANGUAGE_FIRST, 0);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Subtitle 1 (Teletext)");
}

// A PGS file of a white 120x30 box at 100,180, shown from 0 s and cleared by
// a display set without objects at 1.24 s.
void WritePgs(const std::string& path)
{
    using namespace std::string_literals;
    auto segment = [](unsigned pts, char type, const std::string& data) {
        return std::string{'P', 'G', char(pts >> 24), char(pts >> 16), char(pts >> 8), char(pts), 0, 0, 0, 0, type,
                           char(data.size() >> 8), char(data.size())} + data;
    };
    const std::string window = "\x01\x00\x00\x64\x00\xB4\x00\x78\x00\x1E"s;
    std::string lines;  // each: a run of 120 pixels of colour 1, the line's end
    for (int y = 0; y < 30; ++y) lines += "\x00\xC0\x78\x01\x00\x00"s;
    const unsigned clear = 111600;  // 1.24 s at 90 kHz
    std::ofstream(path, std::ios::binary)
        << segment(0, 0x16, "\x01\x40\x00\xF0\x10\x00\x00\x80\x00\x00\x01\x00\x00\x00\x00\x00\x64\x00\xB4"s)
        << segment(0, 0x17, window) << segment(0, 0x14, "\x00\x00\x01\xEB\x80\x80\xFF"s)
        << segment(0, 0x15, "\x00\x00\x00\xC0\x00\x00\xB8\x00\x78\x00\x1E"s + lines) << segment(0, char(0x80), "")
        << segment(clear, 0x16, "\x01\x40\x00\xF0\x10\x00\x01\x00\x00\x00\x00"s) << segment(clear, 0x17, window)
        << segment(clear, char(0x80), "");
}

TEST_F(CSubtitleRoad, PictureSubtitlesLastTheirDisplayTimeAndScriptsKeepTheirOwnMarginsAsFfmpegBurnsThem)
{
    // At the slider's default an ASS script keeps its own margin, as the stock filter draws it.
    const std::string white = Clip(m_dir, "color=white"), ass = m_dir.File("Rand 28.ass"), stock = m_dir.File("s.mp4");
    std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\nPlayResY: 288\n\n[V4+ Styles]\nFormat: Name, Fontsize, "
                          "PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment, MarginV\nStyle: Default,24,"
                          "&H00FFFFFF,&H00000000,1,3,2,28\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                          "Dialogue: 0,0:00:00.00,0:00:05.00,Default,Margin 28\n";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", white, "-vf", "subtitles=filename='" + ass + "'", "-pix_fmt", "yuv420p", stock}));
    const std::string ours = Frame(Convert(Add(white, ass), kMp4), "0.5", "subtitle_ass_margin_burn.png");
    EXPECT_GT(TextPixels(ours, Frame(white, "0.5")), 100);
    EXPECT_LT(TextPixels(ours, Frame(stock, "0.5")), 20);

    // SRT, ASS and PGS tracks copied into one MKV; the PGS box is cleared after the picture's end.
    const std::string clip = m_dir.File("clip.mkv"), pgs = m_dir.File("box.sup"), film = m_dir.File("Drei Spuren.mkv");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "smptebars=size=320x240:duration=0.96", "-f", "lavfi", "-i",
                                    "sine=duration=0.96", "-pix_fmt", "yuv420p", clip}));
    std::ofstream(m_dir.File("1.srt")) << Srt("Text track");
    WritePgs(pgs);
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", m_dir.File("1.srt"), "-i", ass, "-i", pgs, "-map", "0", "-map",
                                    "1", "-map", "2", "-map", "3", "-c", "copy", film}));
    const std::string overlaid = m_dir.File("overlaid.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", film, "-filter_complex", "[0:v][0:s:2]overlay", "-pix_fmt", "yuv420p", overlaid}));
    CMediaListItemUI* row = Add(film);
    SubtitleCombo(row)->SelectItem(2);
    const std::string last = Frame(Convert(row, kMp4), "0.92", "subtitle_pgs_last_frame.png");
    EXPECT_GT(TextPixels(last, Frame(clip, "0.92")), 1000);
    EXPECT_LT(TextPixels(last, Frame(overlaid, "0.92")), 20);
}

// DejaVu's maths font under a family of its own: only a file that carries it draws it.
std::string AttachableFont(const vxmtest::CTempDir& dir)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto rename = [&](const std::string& from, const std::string& to) {  // as long: no table moves
        for (const auto& [a, b] : {std::pair{from, to}, std::pair{Utf16Be(from), Utf16Be(to)}})
            for (size_t at; (at = bytes.find(a)) != std::string::npos;) bytes.replace(at, a.size(), b);
    };
    rename("DejaVu Math TeX Gyre", "Vxm Attached Mathfnt");
    rename("DejaVuMathTeXGyre", "VxmAttachedMathfn");
    std::ofstream(dir.File("Anhang.ttf"), std::ios::binary) << bytes;
    return dir.File("Anhang.ttf");
}

TEST_F(CSubtitleRoad, AScriptIsBurntInTheFontItsFileCarriesWhereFfmpegDrawsItAndTheMkvKeepsThatFont)
{
    const std::string gray = Clip(m_dir, "color=gray"), ass = m_dir.File("Schrift.ass");
    const std::string film = m_dir.File("Schriftanhänge.mkv"), stock = m_dir.File("stock.mp4");
    std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\nFormat: Name, "
                          "Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment, MarginV\n"
                          "Style: Default,Vxm Attached Mathfnt,44,&H00FFFFFF,&H00000000,1,2,2,12\n\n[Events]\nFormat: "
                          "Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.00,0:00:05.00,Default,Fonts ride along\n";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", gray, "-i", ass, "-map", "0", "-map", "1", "-c:v", "copy", "-c:a", "copy",
                                    "-c:s", "ass", "-attach", AttachableFont(m_dir), "-metadata:s:t",
                                    "mimetype=application/x-truetype-font", film}));
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", film, "-vf", "subtitles=filename='" + film + "'", "-pix_fmt", "yuv420p", stock}));
    // The script alone falls back to the renderer's font, in other letters at another height.
    const std::string fallback = m_dir.File("fallback.mp4");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", gray, "-vf", "subtitles=filename='" + ass + "'", "-pix_fmt", "yuv420p", fallback}));
    ASSERT_GT(TextPixels(Frame(stock, "0.5"), Frame(fallback, "0.5")), 500);

    CMediaListItemUI* row = Add(film);
    const std::string burnt = Frame(Convert(row, kMp4), "0.5", "subtitle_attached_font_burn.png");
    EXPECT_GT(TextPixels(burnt, Frame(gray, "0.5")), 100);
    EXPECT_LT(TextPixels(burnt, Frame(stock, "0.5")), 20);

    std::string streams;
    vxmtest::RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:stream_tags=mimetype", "-of",
                         "csv=p=0", Convert(row, kMkv)},
                        &streams);
    EXPECT_EQ(streams, "video\naudio\nsubtitle\nattachment,application/x-truetype-font\n");
}

TEST_F(CSubtitleRoad, AStyledTrackSitsWhereItsScriptPutsItWhereverTheSliderStands)
{
    for (const std::string size : {"640x360", "1280x720"}) {
        const std::string gray = m_dir.File(size + ".mp4"), ass = m_dir.File(size + ".ass");
        const std::string film = m_dir.File("Schilder " + size + ".mkv"), stock = m_dir.File("stock " + size + ".mp4");
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=gray:duration=1:size=" + size, gray}));
        // A line 40 lines above the foot, a sign 30 below the top, in the picture's own lines.
        std::ofstream(ass) << "[Script Info]\nPlayResX: " << size.substr(0, size.find('x')) << "\nPlayResY: "
                           << size.substr(size.find('x') + 1) << "\n\n[V4+ Styles]\nFormat: Name, Fontname, "
                           << "Fontsize, Outline, Alignment, MarginV\nStyle: Foot,Vxm Attached Mathfnt,40,2,2,40\n"
                           << "Style: Sign,Vxm Attached Mathfnt,30,2,8,30\n\n[Events]\nFormat: Layer, Start, End, "
                           << "Style, Text\nDialogue: 0,0:00:00.00,0:00:05.00,Foot,Down here\nDialogue: 0,0:00:00.00,"
                           << "0:00:05.00,Sign,Up there\n";
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", gray, "-i", ass, "-c:v", "copy", "-attach", AttachableFont(m_dir),
                                        "-metadata:s:t", "mimetype=application/x-truetype-font", film}));
        ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", film, "-vf", "subtitles=filename='" + film + "'", stock}));
        ASSERT_GT(TextPixels(Frame(stock, "0.5"), Frame(gray, "0.5")), 100);
        for (int position : {m_position, 10}) {  // the slider's default and the engine's own
            Options(m_codePage, position);
            const char* shot = position == 10 && size == "1280x720" ? "subtitle_styled_track_burn.png" : nullptr;
            EXPECT_LT(TextPixels(Frame(Convert(Add(film), kMp4), "0.5", shot), Frame(stock, "0.5")), 20) << size;
        }
    }
}

// A pop-on closed caption (CEA-608 byte pairs of odd parity): loaded on the
// last row, then shown in place of the one before.
std::string PopOnCaption(const std::string& text)
{
    std::string pairs = "9420 9420 94ae 94ae 9470 9470", hex(4, '\0');
    for (size_t i = 0; i < text.size() + text.size() % 2; ++i) {
        unsigned byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        byte |= std::popcount(byte) % 2 ? 0 : 0x80;
        pairs.append(hex.data(), std::snprintf(hex.data(), 4, i % 2 ? "%02x" : " %02x", byte));
    }
    return pairs + " 942c 942c 942f 942f";
}

TEST_F(CSubtitleRoad, EveryClosedCaptionOfATrackIsBurntAndKeptAtItsTime)
{
    // From 0.1 s and from 0.5 s; the second is still shown when the file ends.
    const std::string clip = Clip(m_dir, "smptebars"), scc = m_dir.File("cc.scc"), film = m_dir.File("Café cc.mp4");
    std::ofstream(scc) << "Scenarist_SCC V1.0\n\n00:00:00:03\t" << PopOnCaption("FIRST CAPTION") << "\n\n00:00:00:15\t"
                       << PopOnCaption("SECOND CAPTION") << "\n\n00:00:00:20\t8080\n\n";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", scc, "-map", "0", "-map", "1", "-c", "copy", "-metadata:s:s",
                                    "language=eng", "-f", "mov", "-brand", "mp42", film}));
    CMediaListItemUI* row = Add(film);
    const std::string mp4 = Convert(row, kMp4);
    EXPECT_GT(TextPixels(Frame(mp4, "0.3"), Frame(clip, "0.3")), 100);
    EXPECT_GT(TextPixels(Frame(mp4, "0.8", "subtitle_second_caption_burn.png"), Frame(clip, "0.8")), 100);
    std::string text;
    vxmtest::RunProgram({"ffmpeg", "-v", "error", "-i", Convert(row, kMkv), "-map", "0:s", "-f", "srt", "-"}, &text);
    EXPECT_NE(text.find("SECOND CAPTION"), std::string::npos) << text;
    EXPECT_LT(text.find("FIRST CAPTION"), text.find("SECOND CAPTION")) << text;
}

TEST_F(CSubtitleRoad, ASubtitleThatCannotBeDrawnOrReadFailsItsRowWithWhyAndAFileOfAnotherKindIsRefusedInAMessage)
{
    // A WebVTT track as other muxers name it, which FFmpeg 5.1 does not read.
    const std::string clip = Clip(m_dir, "smptebars"), vtt = m_dir.File("web.vtt"), made = m_dir.File("made.mkv");
    std::ofstream(vtt) << "WEBVTT\n\n00:00:00.000 --> 00:00:00.900\nWeb text\n\n";
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", clip, "-i", vtt, "-map", "0", "-map", "1", "-c", "copy", made}));
    std::ifstream in(made, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(bytes.find("D_WEBVTT/SUBTITLES"), std::string::npos);
    bytes.replace(bytes.find("D_WEBVTT/SUBTITLES"), 18, std::string("S_TEXT/WEBVTT\0\0\0\0\0", 18));
    std::ofstream(m_dir.File("Web Spur.mkv"), std::ios::binary) << bytes;
    CMediaListItemUI* row = Add(m_dir.File("Web Spur.mkv"));
    SubtitleCombo(row)->SelectItem(0);
    Convert(row, kMp3);  // sound alone has no picture to draw it on
    Convert(row, kMp4, ITEM_STATUS_FAILED);
    EXPECT_EQ(row->GetStatusToolTip(), L"Subtitle 1 cannot be drawn on the picture: its format is not one this "
                                       L"program reads. Choose another subtitle, or none.");
    Convert(row, kMkv, ITEM_STATUS_FAILED);
    EXPECT_EQ(row->GetStatusToolTip(), L"Subtitle 1 cannot be kept in an MKV file: the format has no place for its "
                                       L"kind and it is not read as text. Choose another subtitle, or none.");

    // A script whose header is missing: the reader finds no script in it.
    const std::string ssa = m_dir.File("Nur Ereignisse.ssa");
    std::ofstream(ssa) << "[Events]\nFormat: Marked, Start, End, Style, Text\n"
                          "Dialogue: Marked=0,0:00:00.00,0:00:00.90,Default,Only events\n";
    row = Add(clip, ssa);
    Convert(row, kMp4, ITEM_STATUS_FAILED);
    EXPECT_EQ(row->GetStatusToolTip(), Utf8ToWide("The subtitle file " + ssa + " cannot be read."));
    // WebVTT named as SubRip, as a web page's files are saved.
    const std::string renamed = m_dir.File("Café web.srt");
    std::filesystem::copy_file(vtt, renamed);
    row = Add(clip, renamed);
    Convert(row, kMp4, ITEM_STATUS_FAILED);
    EXPECT_EQ(row->GetStatusToolTip(), L"The subtitle file Café web.srt is WebVTT, not SubRip: it cannot be read as an "
                                       L"SRT file.");

    // The WebVTT file picked through "All files" on the row's combo.
    m_desktop.files.openAnswer = {Utf8ToWide(vtt)};
    SubtitleCombo(row)->SelectItem(SubtitleCombo(row)->GetCount() - 1);
    const std::wstring refusal = L"MessageBox.Show: " + CLanguageManager::GetInstance()->LoadStringW(103) +
                                 L"|web.vtt was not added: only subtitle files of the kinds SRT, SSA and ASS can be "
                                 L"added to a row.|48";
    vxmtest::PumpUntil([&] { return std::ranges::count(m_desktop.Calls(), refusal) > 0; });
    EXPECT_EQ(std::ranges::count(m_desktop.Calls(), refusal), 1);
    EXPECT_EQ(SubtitleCombo(row)->GetCurSel(), 0);
}

}  // namespace
