// The burn page with its disc-size meter (and in German, its disc title and
// menu preview) and the batch-add dialog, drawn on an X display and kept as
// pictures.
#include "DlgBatchAdd.h"
#include "CheckShellFolderCtrl.h"
#include "IProfile.h"
#include "MenuCommandIds.h"
#include "MainPaneMaker.h"
#include "MainPaneUI.h"
#include "MediaListUI.h"
#include "VXMMainFrameWnd.h"
#include "VXMSettings.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/fake_media.h"
#include "support/main_window_environment.h"
#include "ui/UILib.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A stub clip of a fixed length in seconds. Its size estimate follows the profile's video bitrate,
// so the burn page's disc-size meter has real numbers to show.
class CClip : public CStubMedia {
public:
    CClip(std::wstring title, int seconds) : title(std::move(title)), seconds(seconds) {}
    // The profile's video bitrate text is read as a decimal number, 224 is added, and the result
    // is multiplied by the seconds and divided by 8. For example, 1800 s at "4000" gives 1800 *
    // 4224 / 8 = 950400.
    std::uint64_t EstimateOutputSize(IProfile* profile) override
    {
        // With no profile, or text that does not start with digits, wcstol yields 0, so only the
        // 224 counts (1800 s then gives 50400).
        const long video = profile ? std::wcstol(profile->GetVideoBitrate().c_str(), nullptr, 10) : 0;
        return static_cast<std::uint64_t>(seconds) * static_cast<std::uint64_t>(video + 224) / 8;
    }
    std::wstring GetSourceTitle() const override { return title; }
    std::wstring GetSourcePath() const override { return L"/home/user/Videos/" + title + L".mp4"; }
    std::wstring GetOutputName() const override { return title; }
    // All three times are in milliseconds, so a 1800-second clip reports 1800000 for its length,
    // duration and end.
    int GetClipLength() const override { return seconds * 1000; }
    int GetDuration() const override { return seconds * 1000; }
    int GetEndTime() const override { return seconds * 1000; }
    std::wstring title;
    int seconds;
};

// Pumps pending events first, so layout and paint changes made just before reach the rendered
// image. Returns false when the rendering is empty or the PNG cannot be written into
// VXM_SCREENSHOT_DIR.
bool Save(CPaintManagerUI* manager, const char* name)
{
    vxmtest::PumpPending();
    const QImage image = manager->RenderToImage();
    const QString path = QString(VXM_SCREENSHOT_DIR) + "/" + name;
    return !image.isNull() && image.save(path, "PNG");
}

// Switched to German from the menu, the page also names its disc and draws
// its menu preview in German; a title the user wrote stays as written.
TEST(BurnScreens, TheBurnPageShowsItsMeterUnderTheRows)
{
    SetMainPaneMaker(nullptr);
    CFakeDesktop desktop;
    CVXMSettings* s = CVXMSettings::GetInstance();
    s->nBurnerProfile = 89;
    s->nBurnerProfileGroup = 36;
    auto* window = new CVXMMainFrameWnd(L"");
    ASSERT_NE(window->Create(nullptr, L"Vexmora Professional", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1024, 655), nullptr);
    window->ShowWindow(true);
    window->SelectPage(1);
    auto* pane = dynamic_cast<CMainPaneUI*>(window->GetBurnPane());
    ASSERT_NE(pane, nullptr);
    // The pane receives raw pointers, so the clips are owned here and must outlive their rows.
    // RemoveAll at the end drops the rows before the vector destroys the clips.
    std::vector<std::unique_ptr<CClip>> clips;
    for (const auto& [title, seconds] : std::vector<std::pair<std::wstring, int>>{
             {L"Summer holiday", 1800}, {L"Birthday party", 1500}, {L"School concert", 2400}}) {
        clips.push_back(std::make_unique<CClip>(title, seconds));
        pane->AddMedia(clips.back().get(), -1, 0);
    }
    // With rows on the burn page, the size footer shows and the disc-size label holds a text.
    EXPECT_TRUE(window->GetPaintManager()->FindControl(L"ID_LAYOUT_BURNER_SIZE_FOOTER")->IsVisible());
    EXPECT_FALSE(window->GetPaintManager()->FindControl(L"ID_LABEL_DISC_SIZE")->GetText().empty());
    EXPECT_TRUE(Save(window->GetPaintManager(), "burn_page.png"));

    CControlUI* title = window->GetPaintManager()->FindControl(L"ID_EDIT_DVD_MENU_TITLE");
    CControlUI* preview = window->GetPaintManager()->FindControl(L"ID_BTN_CHANGE_TEMPLATE_IMG");
    ASSERT_TRUE(title && preview);
    EXPECT_EQ(title->GetText(), L"My DVD");
    // The English preview image is kept so that it can be compared with the picture loaded after
    // the switch to German.
    const QImage english(QString::fromStdWString(preview->GetBkImage()));
    ASSERT_FALSE(english.isNull());
    window->OnCommand(ID_LANGUAGE_FIRST + 1);  // German
    // The default title follows the language. After the switch back to English, a title the user
    // typed stays as written.
    EXPECT_EQ(title->GetText(), L"Meine DVD");
    const QImage german(QString::fromStdWString(preview->GetBkImage()));
    EXPECT_EQ(german.size(), english.size());
    // The German preview must have the same size but different pixels from the English one.
    EXPECT_NE(german, english);
    EXPECT_TRUE(Save(window->GetPaintManager(), "burn_page_de.png"));
    title->SetText(L"Urlaub am Meer");
    window->OnCommand(ID_LANGUAGE_FIRST);  // English
    EXPECT_EQ(title->GetText(), L"Urlaub am Meer");
    pane->GetMediaList()->RemoveAll();
    window->DestroyWindow();
    vxmtest::PumpPending();
}

TEST(BurnScreens, TheBatchAddDialogShowsTheFolderTree)
{
    // The usual home folders, including two nested under Videos, give the tree nodes to draw.
    // create_directories does nothing for folders that already exist.
    const fs::path home(WideToUtf8(GetUserHomeFolder()));
    for (const char* name : {"Desktop", "Documents", "Music", "Pictures", "Videos/Holidays", "Videos/Family"})
        fs::create_directories(home / name);
    CDlgBatchAdd dialog([](const std::wstring&) {});
    ASSERT_NE(dialog.Create(nullptr, L"VXMBatchAddDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    dialog.CenterWindow();
    CCheckShellFolderCtrl* tree = dialog.GetTree();
    CTreeNodeUI* videos = tree->FindNodeByPath(Utf8ToWide((home / "Videos").string()));
    ASSERT_NE(videos, nullptr);
    // Children are filled before expanding, so the two folders under Videos appear in the picture,
    // with Videos shown checked.
    tree->FillChildren(videos);
    tree->Expand(videos, true);
    tree->SetCheck(videos, true);
    EXPECT_TRUE(Save(dialog.GetPaintManager(), "batch_add.png"));
    // The dialog is closed and events are pumped, so it is gone before its object leaves scope.
    dialog.Close(IDCANCEL);
    vxmtest::PumpPending();
}

}  // namespace
