// Every dialog the program opens, at its own size, in English and in German
// (the language with the longest texts): laid out, checked (no clipped text
// unless it elides, no overlaps, every picture loads, every button shows a
// picture or a text) and kept as a screenshot in the build folder.
#include "AboutDlgUI.h"
#include "BurnWindow.h"
#include "BurnWorker.h"
#include "DVDOpenDlgUI.h"
#include "DlgBatchAdd.h"
#include "DlgModuleUpdate.h"
#include "DlgSelectDVD.h"
#include "DlgSoftwareUpdate.h"
#include "CheckShellFolderCtrl.h"
#include "SelectFormatDlgUI.h"
#include "SkinFolders.h"
#include "URLDlgUI.h"
#include "VXMDownloader.h"
#include "VXMMediaExports.h"
#include "panes/CustomOptDlgUI.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/fake_media.h"
#include "support/language_texts.h"
#include "support/main_window_environment.h"
#include "support/private_home.h"
#include "support/skin_check.h"
#include "support/test_media.h"
#include "ui/UILanguage.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts each problem on its own indented line; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& p : problems) text += "\n  " + p;
    return text;
}

// Each test runs once per language in the parameter, a wide language code.
class EveryDialog : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override
    {
        // As the main window does at start: every window takes its pictures from the skin.
        ApplySkinImageFolders(kDefaultSkin);
        // The test stops when the language actually set differs from the one asked for.
        ASSERT_EQ(CLanguageManager::GetInstance()->SetLang(GetParam()), GetParam());
        lang = WideToUtf8(GetParam());
    }
    // English is set back, so later tests start in English.
    void TearDown() override { CLanguageManager::GetInstance()->SetLang(L"en"); }

    // Lays the window out at its size, checks it and keeps its picture; its
    // title (task bar, window switcher) reads as its caption.
    void Look(CWindowWnd& window, const std::string& name, bool pump = true, std::string file = {})
    {
        // Pending events are handled first so the layout is final; the burn test passes false to
        // keep queued messages unserved.
        if (pump) vxmtest::PumpPending();
        CPaintManagerUI* pm = window.GetPaintManager();
        ASSERT_NE(pm, nullptr) << name;
        const std::vector<std::string> problems = vxmtest::CheckLayout(*pm);
        EXPECT_TRUE(problems.empty()) << name << " (" << lang << "):" << Joined(problems);
        if (const std::wstring caption = vxmtest::CaptionText(*pm); !caption.empty()) {
            EXPECT_EQ(window.GetWidget()->windowTitle().toStdWString(), caption) << name << " (" << lang << ")";
        }
        // The texts are read once and shared by every call in the run.
        static const vxmtest::CTextsOfLanguages texts = vxmtest::ReadTextsOfLanguages();
        // The English-only check runs only in German, where such text would be untranslated.
        if (lang == "de") {
            const std::vector<std::string> english = vxmtest::ControlsShowing(*pm, texts.englishOnly);
            EXPECT_TRUE(english.empty()) << name << " shows English in German:" << Joined(english);
        }
        const QImage image = window.GetWidget()->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        // Without an explicit file the name is dialog_<name>_<lang>, e.g. dialog_about_de.png.
        if (file.empty()) file = "dialog_" + name + "_" + lang;
        EXPECT_TRUE(image.save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + file + ".png"))) << name;
    }
    // Destroys the dialog and handles the resulting messages before the test goes on.
    template <class T>
    void Close(T& dialog)
    {
        dialog.DestroyWindow();
        vxmtest::PumpPending();
    }

    // A fake desktop lives for the whole test; DriveChoice fills its drive list.
    CFakeDesktop desktop;
    std::string lang;
};

TEST_P(EveryDialog, About)
{
    CAboutDlgUI dialog;
    ASSERT_NE(dialog.Create(nullptr, L"VXMAboutDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "about");
    Close(dialog);
}

TEST_P(EveryDialog, BatchAddWithItsFolderTree)
{
    const fs::path home(WideToUtf8(GetUserHomeFolder()));
    // Real folders in the home folder fill the tree; the long name tests clipping and eliding.
    for (const char* name : {"Music", "Pictures", "Videos/Holidays in the mountains with the whole family 2024", "Videos/Family"})
        fs::create_directories(home / name);
    CDlgBatchAdd dialog([](const std::wstring&) {});
    ASSERT_NE(dialog.Create(nullptr, L"VXMBatchAddDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    CCheckShellFolderCtrl* tree = dialog.GetTree();
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* videos = tree->FindNodeByPath(Utf8ToWide((home / "Videos").string()));
    ASSERT_NE(videos, nullptr);
    // Children are filled before expanding so the opened node has rows to show.
    tree->FillChildren(videos);
    tree->Expand(videos, true);
    tree->SetCheck(videos, true);
    Look(dialog, "batch_add");
    // The dialog closes through its own Close with cancel instead of the helper.
    dialog.Close(IDCANCEL);
    vxmtest::PumpPending();
}

TEST_P(EveryDialog, BurnProgress)
{
    vxmtest::CTempDir temp;
    SBurnJob job;
    job.tempFolder = Utf8ToWide(temp.File("work"));
    // A long German name with an en dash tests how the window fits or elides it.
    job.imagePath = Utf8ToWide(temp.File("Urlaub in den Bergen mit der ganzen Familie \u2013 Sommer 2026, Teil 1.iso"));
    CBurnWindowUI window(job, {}, nullptr);
    ASSERT_NE(window.Create(nullptr, L"VXMBurnWnd", WS_POPUP | WS_VISIBLE, 0), nullptr);
    // A report as the worker sends them, looked at before the worker's own end arrives.
    auto report = std::make_unique<SBurnReport>(SBurnReport{
        EBurnStage::Image, 63, L"Writing the disc image: 2867 of 4472 megabytes done, about 1 minute and 20 seconds left"});
    ::SendMessage(window.GetHWND(), CBurnWindowUI::WM_BURN_REPORT, 0, reinterpret_cast<LPARAM>(report.release()));
    Look(window, "burn", false);
    // Made (before the worker's own end is served): the caption and the
    // title say so, the image's whole name below.
    const QString burning = window.GetWidget()->windowTitle();
    ::SendMessage(window.GetHWND(), CBurnWindowUI::WM_BURN_DONE, 0, reinterpret_cast<LPARAM>(new SBurnResult{1, {}}));
    EXPECT_NE(window.GetWidget()->windowTitle(), burning);
    EXPECT_EQ(window.GetPaintManager()->FindControl(L"ID_LABEL_BURN_DETAIL")->GetText(), job.imagePath);
    // This shot is saved as burn_done_<lang>, not under the dialog_ prefix.
    Look(window, "burn_done", false, "burn_done_" + lang);
    window.DestroyWindow();
    vxmtest::PumpPending();
}

TEST_P(EveryDialog, CustomValueInBothForms)
{
    CCustomOptDlgUI dialog;
    ASSERT_NE(dialog.Create(nullptr, L"VXMCustomOptDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    // Both forms are shown with limits from 16 to 100000.
    const std::wstring minimum = L"16", maximum = L"100000";
    // The one-field and two-field forms are laid out in turn in the same dialog, each shot
    // separately.
    dialog.SetForm(CCustomOptDlgUI::kOneField, false);
    dialog.SetOptionName(CLanguageManager::GetInstance()->LoadStringW(143));
    dialog.SetOptionLimit(&minimum, &maximum);
    Look(dialog, "custom_value");
    dialog.SetForm(CCustomOptDlgUI::kTwoFields, true);
    dialog.SetOptionName(CLanguageManager::GetInstance()->LoadStringW(140));
    dialog.SetOptionLimit(&minimum, &maximum);
    Look(dialog, "custom_size");
    Close(dialog);
}

TEST_P(EveryDialog, DiscAnalysis)
{
    CSlowDVDFile dvd;
    // The dialog is shot while its worker is still busy with the slow fake disc.
    CDVDOpenDlgUI dialog(L"/dev/sr0", &dvd, nullptr);
    ASSERT_NE(dialog.Create(nullptr, L"VXMDVDOpenDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "dvd_open");
    // Cancelling and then joining ensures the worker has ended before the dialog and the fake disc
    // go out of scope.
    dvd.CancelOpen();
    dialog.JoinWorker();
    Close(dialog);
}

TEST_P(EveryDialog, WebAddressesAndMp3Addresses)
{
    // The same dialog is shown in both modes, each with a long and a short address.
    for (bool mp3 : {false, true}) {
        CURLDlgUI dialog(mp3);
        ASSERT_NE(dialog.Create(nullptr, L"VXMURLDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
        dialog.OnAddURL(L"https://www.example.com/watch?v=a-very-long-address-of-a-concert-recording-in-full-length-2024");
        dialog.OnAddURL(L"https://video.example.org/clip/12345");
        Look(dialog, mp3 ? "import_mp3" : "import_urls");
        Close(dialog);
    }
}

TEST_P(EveryDialog, ModuleUpdate)
{
    CDlgModuleUpdate dialog;
    ASSERT_NE(dialog.Create(nullptr, L"VXMModuleUpdateDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "module_update");
    Close(dialog);
}

TEST_P(EveryDialog, DriveChoice)
{
    // One drive, given with its device and mount point, is the only drive the dialog can list.
    desktop.drives.drives = {COpticalDrive{L"/dev/sr0", L"/media/user/HOLIDAY_2024"}};
    CDlgSelectDVD dialog(desktop.drives);
    ASSERT_NE(dialog.Create(nullptr, L"VXMSelectDVDDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "select_dvd");
    Close(dialog);
}

TEST_P(EveryDialog, FormatChoice)
{
    VXM_FORMAT_REQUEST request;
    request.title = L"A very long title of an online concert recording of the whole evening in full length";
    // Sizes over four gigabytes, 700 MiB and 4 MiB are shown, and the audio entry has empty
    // quality and description.
    for (const auto& [quality, description, type, size] :
         std::vector<std::tuple<const char*, const char*, const wchar_t*, std::uint64_t>>{
             {"1080p", "1920x1080", L"video/mp4", 5000000000ull},
             {"720p", "1280x720", L"video/webm", 734003200ull},
             {"", "", L"audio/mp4", 4194304ull}}) {
        VXM_FORMAT_RECORD format;
        format.quality = quality;
        format.description = description;
        format.mediaType = type;
        format.size = size;
        request.formats.push_back(format);
    }
    CSelectFormatDlgUI dialog(request);
    ASSERT_NE(dialog.Create(nullptr, L"VXMSelectFormatDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "select_format");
    Close(dialog);
}

TEST_P(EveryDialog, ProgramUpdateOffer)
{
    // An offer from version 1.0.0 to 1.2.0, with notes in rich text with bold, italics and a link.
    CDlgSoftwareUpdate dialog(CProgramVersion{1, 0, 0}, CProgramVersion{1, 2, 0});
    dialog.SetNotes(L"<b>What's new in 1.2</b><br>- Online videos download with progress, parts and MP3.<br>"
                    L"- Faster conversions of <i>long</i> files.<br>"
                    L"See the <a href=\"https://example.com/release-notes\">full release notes</a> for more.");
    ASSERT_NE(dialog.Create(nullptr, L"VXMSoftwareUpdateDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    Look(dialog, "software_update");
    Close(dialog);
}

// The name generator gives test names ending in /en and /de.
INSTANTIATE_TEST_SUITE_P(Languages, EveryDialog, ::testing::Values(L"en", L"de"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) { return WideToUtf8(info.param); });

}  // namespace
