// The main window's pages under a real X server at the design size, with a
// video, a piece of music and a DVD title converting, a row being renamed,
// and the profile chooser open: pictures kept in the build's screenshot
// folder, and the layout checks on each page as drawn there.
#include "EditMusicDlg.h"
#include "MainPaneUI.h"
#include "MediaListItemUI.h"
#include "MediaListUI.h"
#include "MediaStopper.h"
#include "ProfileWndRows.h"
#include "ProfileWndUI.h"
#include "VXMMainFrameWnd.h"
#include "VXMMediaBase.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "platform/text.h"
#include "ui/UILanguage.h"
#include "support/fake_media.h"
#include "support/main_window_environment.h"
#include "support/skin_check.h"
#include "support/test_media.h"
#include "FakeDesktop.h"
#include "PaintedText.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace {

[[maybe_unused]] const bool g_env = vxmtest::RegisterMainWindowEnvironment(true, false);

// Grabs the whole widget after pending work is pumped and writes it as name.png in the screenshot
// folder. The ASSERT_NE leaves only this helper, not the calling test.
void Save(QWidget* widget, const std::string& name)
{
    ASSERT_NE(widget, nullptr);
    // Queued layout and paint work is run first so that the picture shows the current state and
    // not the last frame drawn.
    vxmtest::PumpPending();
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + name + ".png")));
}

// The part of the window a control covers.
void SaveArea(CWindowWnd* window, CControlUI* control, const std::string& name)
{
    vxmtest::PumpPending();
    // GetPos is taken as window client coordinates. For example, {left 10, top 20, right 110,
    // bottom 70} grabs a 100 by 50 area at (10, 20).
    const RECT rc = control->GetPos();
    const QPixmap area = window->GetWidget()->grab(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    // A null pixmap means nothing was grabbed, for example for an empty area. The name goes into
    // the failure message so the picture can be told apart.
    EXPECT_FALSE(area.isNull()) << name;
    EXPECT_TRUE(area.save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + name + ".png")));
}

// The first scrolling layout inside a control.
CContainerUI* FindScrolling(CControlUI* control)
{
    // The search is depth first, checking a container before its children and the children in
    // index order. A scrollable layout that is hidden is passed over, but its children are still
    // searched. A control that is not a container gives null.
    auto* container = dynamic_cast<CContainerUI*>(control);
    if (!container) return nullptr;
    if (container->IsScrollable() && container->IsVisible()) return container;
    for (int i = 0; i < container->GetCount(); ++i)
        if (CContainerUI* inner = FindScrolling(container->GetItemAt(i))) return inner;
    return nullptr;
}

// A DVD title as the disc reader fills it: MPEG-2 video at the NTSC size,
// its number as title, 47 minutes.
class CSampleDVDTitle : public CStubDVDTitle {
public:
    std::wstring GetSourceTitle() const override { return L"1"; }
    std::wstring GetSourcePath() const override { return L"dvdnav://0"; }
    std::wstring GetDiscName() const override { return L"HOLIDAYS_2026"; }
    std::wstring GetVideoStandard() const override { return L"NTSC"; }
    std::wstring GetDisplayFormat() const override { return L"16:9"; }
    // Duration and clip length are the same value. Read as milliseconds, 2832000 is 2832 s, which
    // is 47 min 12 s.
    int GetDuration() const override { return 2832000; }
    int GetClipLength() const override { return 2832000; }
    // Each video accessor hands out the same single stream, so the index in GetVideoStreamAt is
    // ignored and the count is 1.
    IVXMVideo* GetVideoStream() override { return &video; }
    int GetVideoStreamCount() const override { return 1; }
    IVXMVideo* GetVideoStreamAt(int) override { return &video; }
    CStubVideo video{L"mpeg2Video", 8000, 720, 480};
};

// The main window at the design size, its converter pane holding `media`;
// null when it could not be made.
CMainPaneUI* OpenWithRows(CVXMMainFrameWnd*& window, std::initializer_list<IVXMMedia*> media)
{
    // The caller's pointer is set before Create, so it refers to the new window even when null is
    // returned.
    window = new CVXMMainFrameWnd(L"");
    if (!window->Create(nullptr, L"Vexmora Professional", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1024, 655))
        return nullptr;
    window->ShowWindow(true);
    // ResizeClient sets the client area itself to the design size, which the outer size passed to
    // Create need not give.
    window->ResizeClient(1024, 655);
    // If the main pane is not a CMainPaneUI, no media are added and null is returned.
    auto* pane = dynamic_cast<CMainPaneUI*>(window->GetMainPane());
    if (pane)
        for (IVXMMedia* m : media) pane->AddMedia(m, -1, 0);
    return pane;
}

// Puts each problem on its own line, indented by two spaces, after a leading newline: {"a", "b"}
// gives "\n  a\n  b". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& p : problems) text += "\n  " + p;
    return text;
}

TEST(MainWindowLook, PagesWithConvertingRowsAndTheProfileChooser)
{
    // The fake desktop is declared first, so it is destroyed last, after everything the test
    // builds on it.
    CFakeDesktop desktop;
    CSampleMedia video{L"A very long name of a holiday video filmed high up in the mountains at sunrise", true};
    CSampleMedia music{L"Symphony No. 9 in D minor, Op. 125 - IV. Presto - Allegro assai (live recording)", false};
    CSampleDVDTitle dvd;
    // The name mixes accented Latin, CJK characters and a character outside the Basic Multilingual
    // Plane.
    CSampleMedia cafe{L"Caf\u00e9 \u6771\u4eac\u306e\u591c \U0001F303", true};
    CVXMMainFrameWnd* window = nullptr;
    // Rows 0 to 3 are the video, the music, the DVD title and the café clip, in that order.
    CMainPaneUI* pane = OpenWithRows(window, {&video, &music, &dvd, &cafe});
    ASSERT_NE(pane, nullptr);
    // Only the first two rows are put into conversion, at different progress values. The DVD and
    // café rows stay idle.
    pane->OnConversionStarted(&video);
    pane->SetProgress(&video, 420);
    pane->OnConversionStarted(&music);
    pane->SetProgress(&music, 80);

    Save(window->GetWidget(), "main_convert");
    // The failure message runs CheckLayout a second time, because the first result is not kept.
    EXPECT_TRUE(vxmtest::CheckLayout(*window->GetPaintManager()).empty())
        << Joined(vxmtest::CheckLayout(*window->GetPaintManager()));
    // A row being renamed: the edit in the name's place, the buttons inside the row.
    CMediaListItemUI* renamed = pane->GetMediaList()->GetMediaItem(3);
    ASSERT_NE(renamed, nullptr);
    // The row is scrolled into view first so that its edit is laid out inside the window and the
    // grabbed area lies on screen.
    pane->GetMediaList()->EnsureVisible(3);
    renamed->ShowNameEdit(true);
    EXPECT_TRUE(vxmtest::CheckLayout(*window->GetPaintManager()).empty())
        << Joined(vxmtest::CheckLayout(*window->GetPaintManager()));
    SaveArea(window, renamed, "row_rename");
    // The edit is closed and the list returned to its top so that the later pictures show the list
    // as it was.
    renamed->ShowNameEdit(false);
    pane->GetMediaList()->EnsureVisible(0);
    // The parameter editor of the selected row, at its top and scrolled to its end.
    CControlUI* editor = pane->GetProfileSettingsPane();
    ASSERT_NE(editor, nullptr);
    SaveArea(window, editor, "parameter_editor");
    // When the editor has no visible scrollable layout, the end picture is skipped without a
    // failure.
    if (auto* body = FindScrolling(editor)) {
        // Setting the position to the scroll range shows the end of the editor. The position goes
        // back to 0 afterwards.
        body->SetScrollPos(body->GetScrollRange());
        SaveArea(window, editor, "parameter_editor_end");
        body->SetScrollPos(0);
    }
    // At full screen the whole editor shows beside the longer list.
    window->ResizeClient(1920, 1080);
    Save(window->GetWidget(), "main_convert_fullscreen");
    EXPECT_TRUE(vxmtest::CheckLayout(*window->GetPaintManager()).empty())
        << Joined(vxmtest::CheckLayout(*window->GetPaintManager()));
    // The window goes back to the design size before the burn and play pages are shot.
    window->ResizeClient(1024, 655);
    window->SelectPage(1);
    Save(window->GetWidget(), "main_burn");
    window->SelectPage(2);
    Save(window->GetWidget(), "main_play");
    // Page 0 is selected again because the profile chooser is opened from the converter pane.
    window->SelectPage(0);

    pane->ShowProfileWnd();
    // If no chooser window exists, nothing about it is saved or checked. Its layout is checked
    // only when it has a paint manager.
    if (CWindowWnd* chooser = pane->GetProfileWnd()) {
        Save(chooser->GetWidget(), "profile_chooser");
        if (chooser->GetPaintManager()) {
            const std::vector<std::string> problems = vxmtest::CheckLayout(*chooser->GetPaintManager());
            EXPECT_TRUE(problems.empty()) << Joined(problems);
        }
    }
    // The rows are removed while the stack media they show still exist. Pending work is pumped
    // after destruction so it ends before those locals go.
    pane->GetMediaList()->RemoveAll();
    window->DestroyWindow();
    vxmtest::PumpPending();
}

// A clip whose conversion runs while `state` is 1, with the engine's why.
class CRunningMedia : public CSampleMedia, public CVXMMediaBase {
public:
    using CSampleMedia::CSampleMedia;
    // The conversion state comes from the public field. The test sets it to 0 before reporting a
    // finished job, so the pane no longer sees the clip as running.
    int GetConvertState() override { return state; }
    int state = 1;
};

// A failed row with its reason in the status bar (and its status's tooltip),
// in English and in German, a paused, a converting and a stopping row, and
// files no conversion takes, named when added: an encrypted clip (its start
// fails with why), an AC-4 sound and a capture whose sound alone is
// scrambled, its tooltip why: each status whole.
TEST(MainWindowLook, AFailedRowWithItsReasonInBothLanguagesAndAPausedRow)
{
    CFakeDesktop desktop;
    vxmtest::CTempDir dir;
    // Every file lives in the temporary folder. The names carry accented and CJK characters, so
    // the paths are not plain ASCII.
    const std::string sealed = dir.File("Café chiffré.mp4"), tone = dir.File("tone.m4a"), ac4 = dir.File("東京 AC-4.mp4"),
                      mute = dir.File("Café Pay-TV.ts");
    ASSERT_TRUE(vxmtest::MakeEncryptedMp4(vxmtest::GetTestMedia().mp4, sealed));
    // The capture is a stream copy of the test MP4, after which only the listed packets are
    // scrambled.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-c", "copy", mute}) &&
                vxmtest::ScrambleTransportPackets(mute, {0x101}));
    // A one-second sine tone is encoded to AAC from ffmpeg's lavfi source.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac", tone}));
    // The second copy works in place on ac4. Together, the two replacements of tag text make the
    // sound track declare AC-4 instead of AAC.
    ASSERT_TRUE(vxmtest::CopyReplacing(tone, ac4, "mp4a", "ac-4") && vxmtest::CopyReplacing(ac4, ac4, "esds", "dac4"));
    // Each language gets its own window and media, so nothing drawn in one pass carries into the
    // other.
    for (const std::wstring lang : {L"en", L"de"}) {
        const bool de = lang == L"de";
        // The language is set before the window is made so that the window opens in it.
        CVXMSettings::GetInstance()->LangID = lang;
        CRunningMedia failed{L"Holiday in the mountains", true};
        failed.m_strLastError = L"Error closing file /home/someone/Videos/Holiday.mp4: No space left on device";
        CRunningMedia paused{L"Caf\u00e9 \u6771\u4eac\u306e\u591c", true};
        CRunningMedia converting{L"Sommerfest im Garten", true};
        CRunningMedia stopping{L"Konzert der Musikschule", true};
        // Three media objects are made by the library, probed from the files, and released at the
        // end of each pass.
        IVXMMedia* unconvertible[3] = {CreateVXMMediaObject(nullptr), CreateVXMMediaObject(nullptr),
                                       CreateVXMMediaObject(nullptr)};
        for (int i = 0; i < 3; ++i) {
            // Index 0 is the encrypted clip, 1 the AC-4 sound and 2 the scrambled capture. They
            // become rows 4, 5 and 6.
            unconvertible[i]->SetSourcePath(Utf8ToWide(i == 0 ? sealed : i == 1 ? ac4 : mute));
            // Probing has to succeed, so these files are readable and are turned down only later,
            // as unconvertible.
            ASSERT_GE(unconvertible[i]->Probe(), 0);
        }
        CVXMMainFrameWnd* window = nullptr;
        CMainPaneUI* pane = OpenWithRows(window, {&failed, &paused, &converting, &stopping, unconvertible[0],
                                                  unconvertible[1], unconvertible[2]});
        ASSERT_NE(pane, nullptr);
        for (IVXMMedia* m : {static_cast<IVXMMedia*>(&failed), static_cast<IVXMMedia*>(&paused),
                             static_cast<IVXMMedia*>(&converting), static_cast<IVXMMedia*>(&stopping)}) {
            pane->OnConversionStarted(m);
            pane->SetProgress(m, 550);
        }
        // The state is cleared before the finish is reported, so the row ends as failed rather
        // than running.
        failed.state = 0;
        pane->OnJobFinished(&failed, 1);
        CMediaListItemUI* pausedRow = pane->GetMediaList()->GetMediaItem(1);
        pausedRow->PauseConvert();
        // Row 0 is the failed clip. Its status text is checked in the language of this pass.
        EXPECT_EQ(pane->GetMediaList()->GetMediaItem(0)->GetStatusText(), lang == L"de" ? L"Fehlgeschlagen" : L"Failed");
        EXPECT_EQ(pausedRow->GetStatusText(), lang == L"de" ? L"Pausiert" : L"Paused");
        Save(window->GetWidget(), "failed_row_" + WideToUtf8(lang));
        // The paused row is shot only once, in English.
        if (lang == L"en") SaveArea(window, pausedRow, "paused_row");
        EXPECT_TRUE(vxmtest::CheckLayout(*window->GetPaintManager()).empty())
            << Joined(vxmtest::CheckLayout(*window->GetPaintManager()));
        // Stopping (looked at before the stop's end is served).
        pane->GetMediaList()->GetMediaItem(3)->StopConvert();
        pane->GetMediaList()->EnsureVisible(3);
        // The layout is updated directly, not by pumping pending work, so the stopping row is
        // looked at before the stop's end is served.
        window->GetPaintManager()->UpdateLayout();
        // Rows 0 to 3 are failed, paused, converting and stopping. Each status label must be
        // visible and drawn uncut.
        for (int i = 0; i < 4; ++i) {
            auto* status = dynamic_cast<CLabelUI*>(window->GetPaintManager()->FindSubControlByName(
                pane->GetMediaList()->GetMediaItem(i), L"ID_LABEL_ITEM_STATUS"));
            EXPECT_TRUE(status && status->IsVisible() && !status->IsTextCut()) << "row " << i;
        }
        if (lang == L"de") {
            EXPECT_TRUE(window->GetPaintManager()->RenderToImage(pane->GetMediaList()).save(VXM_SCREENSHOT_DIR "/row_status_de.png"));
        }
        // The order matches unconvertible and rows 4 to 6: encrypted, AC-4 sound, scrambled sound.
        const wchar_t* why[3] = {
            de ? L"Die Datei ist verschl\u00fcsselt (kopiergesch\u00fctzt) und kann nicht konvertiert werden."
               : L"The file is encrypted (copy-protected) and cannot be converted.",
            de ? L"Das Tonformat AC-4 wird nicht unterst\u00fctzt: Der Ton kann nicht konvertiert werden."
               : L"The sound format AC-4 is not supported: the sound cannot be converted.",
            de ? L"Der Ton der Datei ist verschl\u00fcsselt (kopiergesch\u00fctzt) und kann nicht konvertiert werden."
               : L"The sound of the file is encrypted (copy-protected) and cannot be converted."};
        CMediaListItemUI *encrypted = pane->GetMediaList()->GetMediaItem(4), *sound = pane->GetMediaList()->GetMediaItem(5),
                         *mutedRow = pane->GetMediaList()->GetMediaItem(6);
        EXPECT_EQ(encrypted->GetStatusText(), de ? L"Verschl\u00fcsselt" : L"Encrypted");
        EXPECT_EQ(sound->GetStatusText(), de ? L"Tonformat nicht unterst\u00fctzt" : L"Sound not supported");
        // The scrambled capture shows the same status word as the encrypted clip. Only its
        // tooltip, why[2], differs.
        EXPECT_EQ(mutedRow->GetStatusText(), encrypted->GetStatusText());
        pane->GetMediaList()->EnsureVisible(6);
        window->GetPaintManager()->UpdateLayout();
        for (int i = 0; i < 3; ++i) {
            auto* status = dynamic_cast<CLabelUI*>(window->GetPaintManager()->FindSubControlByName(
                pane->GetMediaList()->GetMediaItem(4 + i), L"ID_LABEL_ITEM_STATUS"));
            // ASSERT leaves the test when the label is missing, so the tooltip read below never
            // touches null.
            ASSERT_TRUE(status && status->IsVisible() && !status->IsTextCut()) << "row " << 4 + i;
            EXPECT_EQ(status->GetToolTip(), why[i]);
        }
        Save(window->GetWidget(), "unconvertible_rows_" + WideToUtf8(lang));
        // Starting the encrypted clip and the scrambled capture has to turn their rows into failed
        // rows, with the tooltip giving the reason.
        encrypted->StartConvert();
        mutedRow->StartConvert();
        // The AC-4 sound's conversion ends as the engine ends it.
        auto* data = dynamic_cast<CVXMMediaBase*>(unconvertible[1]);
        // The fault and its subject are what the tooltip is built from. why[1] names AC-4 as its
        // subject.
        data->m_nLastErrorFault = VXM_FAULT_SOUND_UNSUPPORTED;
        data->m_strLastErrorSubject = L"AC-4";
        pane->OnJobFinished(unconvertible[1], 1);
        for (CMediaListItemUI* row : {encrypted, sound, mutedRow})
            EXPECT_EQ(row->GetStatusText(), pane->GetMediaList()->GetMediaItem(0)->GetStatusText());  // failed
        EXPECT_EQ(encrypted->GetStatusToolTip(), why[0]);
        EXPECT_EQ(sound->GetStatusToolTip(), why[1]);
        EXPECT_EQ(mutedRow->GetStatusToolTip(), why[2]);
        // The sound alone, to a GIF.
        data->m_nLastErrorFault = VXM_FAULT_NO_PICTURE;
        pane->OnJobFinished(unconvertible[1], 1);
        EXPECT_EQ(sound->GetStatusToolTip(),
                  de ? L"Die Quelle hat kein Bild und kann daher nicht in ein Bild oder ein Video ohne Ton konvertiert "
                       L"werden."
                     : L"The source has no picture, so it cannot be converted to a picture or a video without sound.");
        // The drain comes first, while the window and its rows still exist.
        MediaStopper().Drain();
        pane->GetMediaList()->RemoveAll();  // the rows go; the media stay ours
        window->DestroyWindow();
        vxmtest::PumpPending();
        // These objects are released only after the rows and window are gone.
        for (IVXMMedia* m : unconvertible) m->Release();
    }
    // The language is restored so that the next tests start in English with automatic choice.
    CVXMSettings::GetInstance()->LangID = L"auto";
    CLanguageManager::GetInstance()->SetLang(L"en");
}

// Names and tags with "&" as users have them: the row and the tag editor
// draw each whole; joined rows show their track choices whole.
TEST(MainWindowLook, AnAmpersandInANameOrTagIsDrawnAndJoinedRowsFit)
{
    CFakeDesktop desktop;
    CSampleMedia song{L"Rock & Roll", false};
    CSampleMedia part1{L"Tom & Jerry, part 1", true};
    CSampleMedia part2{L"Tom & Jerry, part 2", true};
    CVXMMainFrameWnd* window = nullptr;
    CMainPaneUI* pane = OpenWithRows(window, {&song, &part1, &part2});
    ASSERT_NE(pane, nullptr);
    CMediaListUI* list = pane->GetMediaList();
    CMediaListItemUI* row = list->GetMediaItem(0);
    // The initializers name every field in declaration order, as designated initializers require.
    const VXM_MEDIA_TAGS tags{.title = L"Rock & Roll", .artist = L"Beth Hart & Joe Bonamassa", .album = L"Don't Explain",
                              .comment = {}, .genre = L"Blues & Soul", .year = L"2011", .track = {}, .cover = {}, .lyrics = {}};
    row->SetTags(tags);
    vxmtest::PumpPending();
    window->GetPaintManager()->UpdateLayout();
    CControlUI* name = window->GetPaintManager()->FindSubControlByName(row, L"ID_LABEL_ITEM_SHORT_NAME");
    // The name must be painted as exactly one run, with the & kept as text.
    EXPECT_EQ(PaintedTexts(name), std::vector<std::wstring>{L"Rock & Roll"});
    CControlUI* tagButton = window->GetPaintManager()->FindSubControlByName(row, L"ID_BUTTON_ITEM_EDIT");
    EXPECT_TRUE(tagButton->IsVisible() && tagButton->IsEnabled());
    EXPECT_EQ(tagButton->GetToolTip(), L"Edit the audio tags");

    CEditMusicDlg dialog(row);
    // The tag editor is a popup owned by the main window and tied to the first row.
    ASSERT_NE(dialog.Create(window->GetHWND(), L"VXMEditMusicDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    vxmtest::PumpPending();
    CPaintManagerUI* pm = dialog.GetPaintManager();
    // View 0 shows the artist as a label, view 1 as an edit field. Both must paint the whole text
    // with its &.
    EXPECT_EQ(PaintedTexts(pm->FindControl(L"ID_L_ARTIST")), std::vector<std::wstring>{tags.artist});
    dialog.ShowView(1);
    pm->UpdateLayout();
    EXPECT_EQ(PaintedTexts(pm->FindControl(L"IDC_EDIT_ARTIST")), std::vector<std::wstring>{tags.artist});
    // View 0 is shown again before the picture is taken.
    dialog.ShowView(0);
    vxmtest::PumpPending();
    // The window, and the editor below it.
    const QPixmap main = window->GetWidget()->grab();
    const QPixmap editor = dialog.GetWidget()->grab();
    // The image is as wide as the main window and as tall as both grabs together. The white fill
    // covers any space beside a narrower editor.
    QImage shot(main.width(), main.height() + editor.height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The painter lives in its own block so that it ends before the image is saved.
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(0, main.height(), editor);
    }
    EXPECT_TRUE(shot.save(QStringLiteral(VXM_SCREENSHOT_DIR "/amp_row_en.png")));
    dialog.DestroyWindow();
    vxmtest::PumpPending();

    // Joined as a person joins them: the button then offers to unjoin.
    CPaintManagerUI* manager = window->GetPaintManager();
    // A click is sent as a notify, as the button would send it, and must switch the list into join
    // mode.
    manager->SendNotify(manager->FindControl(L"ID_BTN_MERGE_ON"), DUI_MSGTYPE_CLICK);
    ASSERT_TRUE(list->IsJoinMode());
    manager->UpdateLayout();
    EXPECT_FALSE(manager->FindControl(L"ID_BTN_MERGE_ON")->IsVisible());
    EXPECT_EQ(PaintedTexts(manager->FindControl(L"ID_BTN_MERGE_OFF")), std::vector<std::wstring>{L"Unjoin all"});
    Save(window->GetWidget(), "joined_rows");
    EXPECT_TRUE(vxmtest::CheckLayout(*manager).empty()) << Joined(vxmtest::CheckLayout(*manager));
    // Clicking the unjoin button must leave join mode again.
    manager->SendNotify(manager->FindControl(L"ID_BTN_MERGE_OFF"), DUI_MSGTYPE_CLICK);
    EXPECT_FALSE(list->IsJoinMode());
    list->RemoveAll();
    window->DestroyWindow();
    vxmtest::PumpPending();
}

// Every group and profile name of every category shows whole in the
// chooser, in both languages; the row's button names its profile in the
// user's language.
TEST(MainWindowLook, TheProfileChooserShowsEveryNameWhole)
{
    CFakeDesktop desktop;
    CSampleMedia clip{L"Holiday", true};
    for (const std::wstring lang : {L"en", L"de"}) {
        CVXMSettings::GetInstance()->LangID = lang;
        CVXMMainFrameWnd* window = nullptr;
        CMainPaneUI* pane = OpenWithRows(window, {&clip});
        ASSERT_NE(pane, nullptr);
        CMediaListItemUI* row = pane->GetMediaList()->GetMediaItem(0);
        // The profile description is not localized: in German it stays "MP4 video (H.264)", while
        // the button's tooltip is translated.
        const std::wstring desc = row->GetProfile()->GetDesc();
        CControlUI* format = window->GetPaintManager()->FindSubControlByName(row, L"ID_BUTTON_ITEM_OUTPUT_FORMAT");
        // Only the German pass checks the description and the tooltip.
        if (lang == L"de") {
            ASSERT_EQ(desc, L"MP4 video (H.264)");
            EXPECT_EQ(format->GetToolTip(), L"Ausgabe nach MP4-Video (H.264)");
        }
        pane->ShowProfileWnd();
        auto* chooser = dynamic_cast<CProfileWndUI*>(pane->GetProfileWnd());
        ASSERT_NE(chooser, nullptr);
        CPaintManagerUI* pm = chooser->GetPaintManager();
        CListUI* categories = chooser->GetCategoryList();
        CListUI* names = chooser->GetProfileList();
        std::vector<std::string> problems;
        for (int c = 0; c < categories->GetCount(); ++c) {
            // Each category in turn refills the name list, which is then walked row by row.
            chooser->FillProfiles(dynamic_cast<CProfileCategoryItemUI*>(categories->GetItemAt(c)), -1);
            // Row by row into view: the layout check sees the rows in view.
            for (int i = 0; i < names->GetCount(); ++i) {
                names->EnsureVisible(i);
                // The whole layout is checked after each scroll, so one problem can be reported
                // many times over.
                for (const std::string& p : vxmtest::CheckLayout(*pm)) problems.push_back(p);
                auto* group = dynamic_cast<CProfileGroupItemUI*>(names->GetItemAt(i));
                auto* profile = dynamic_cast<CProfileItemUI*>(names->GetItemAt(i));
                // Only group rows and profile rows have a name label to check. Any other row is
                // skipped.
                CLabelUI* label = group ? group->GetNameLabel() : profile ? profile->GetLabel() : nullptr;
                if (label && label->IsTextCut()) problems.push_back(WideToUtf8(label->GetText()) + " is cut short");
            }
        }
        // Sorting and then removing neighbouring duplicates leaves each problem once.
        std::sort(problems.begin(), problems.end());
        problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
        EXPECT_TRUE(problems.empty()) << WideToUtf8(lang) << Joined(problems);
        if (lang == L"de") {
            // The first category is filled again and scrolled to its top for the German picture.
            chooser->FillProfiles(dynamic_cast<CProfileCategoryItemUI*>(categories->GetItemAt(0)), -1);
            names->EnsureVisible(0);
            Save(chooser->GetWidget(), "profile_chooser_de");
        }
        pane->GetMediaList()->RemoveAll();
        window->DestroyWindow();
        vxmtest::PumpPending();
    }
    // The language is restored to automatic and English for later tests.
    CVXMSettings::GetInstance()->LangID = L"auto";
    CLanguageManager::GetInstance()->SetLang(L"en");
}

}  // namespace
