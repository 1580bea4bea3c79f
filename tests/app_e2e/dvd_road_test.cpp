// A DVD folder through the program: "Open DVD Folder" analyses it, its
// titles become rows, and a title row converts to a playable file; a
// damaged DVD folder is refused with a message. The title's VOB split in two
// as discs split it: joined, the pieces last as long as the title (an
// unchecked title row is not joined), and "Join Selected Files" makes of them
// a row of that length; a file that cannot be copied with them is refused
// with why.
#include "program_window.h"

#include "IVXMMedia.h"
#include "MainFrameCommands.h"
#include "MediaHandler.h"
#include "ProfileSettingsPaneUI.h"
#include "PropListItemUI.h"
#include "VXMMediaExports.h"
#include "support/dvd_damage.h"
#include "support/tag_files.h"
#include "support/test_media.h"
#include "ui/UILanguage.h"
#include "ui/UITimeEdit.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace {

using vxmtest::PumpUntil;

// The length Debian's ffprobe reads of a file (ms).
int LengthOf(const std::string& file)
{
    return static_cast<int>(std::atof(vxmtest::ProbedLength(file).c_str()) * 1000);
}

// A disc folder with one 12-second PAL title.
std::string MakeDisc(const vxmtest::CTempDir& dir)
{
    const std::string clip = dir.File("title.mpg");
    if (!vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-f", "lavfi", "-i",
                             "sine=f=440:sample_rate=48000", "-t", "12", "-target", "pal-dvd", "-s", "352x288",
                             "-b:v", "800k", "-b:a", "128k", clip}))
        return {};
    const std::string disc = dir.File("DISC");
    std::string output;
    if (vxmtest::RunProgram({"/usr/bin/env", "VIDEO_FORMAT=PAL", "dvdauthor", "-o", disc, "-t", clip}, &output) != 0 ||
        vxmtest::RunProgram({"/usr/bin/env", "VIDEO_FORMAT=PAL", "dvdauthor", "-o", disc, "-T"}, &output) != 0)
        return {};
    return disc;
}

TEST(DVDRoad, ATitleOfAnOpenedDVDFolderConverts)
{
    vxmtest::CTempDir dir;
    const std::string disc = MakeDisc(dir);
    ASSERT_FALSE(disc.empty());
    CFakeDesktop desktop;
    desktop.files.folderAnswer = Utf8ToWide(disc);

    CProgramWindow program(dir.File("out"));
    ASSERT_TRUE(program.IsUp());
    CVXMMainFrameWnd* window = program.window;
    CMediaListUI* list = program.list;

    SendMessageW(program.hwnd, WM_COMMAND, ID_OPEN_DVD_FOLDER, 0);
    ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 1; }));
    CMediaListItemUI* row = list->GetMediaItem(0);
    IVXMMedia* title = row->GetMedia();
    ASSERT_NE(dynamic_cast<IVXMDVDTitle*>(title), nullptr);

    EXPECT_EQ(CMediaHandler::GetInstance()->GetDVDFile(), nullptr) << "the disc object goes once its titles are rows";

    // A short title comes unchecked: converting all says why nothing starts.
    ASSERT_FALSE(row->IsChecked());
    CControlUI* convert = window->GetPaintManager()->FindControl(L"ID_BTN_CONVERT");
    window->GetPaintManager()->SendNotify(convert, L"click");
    EXPECT_EQ(title->GetConvertState(), 0);
    EXPECT_EQ(window->GetPaintManager()->FindControl(L"ID_LABEL_STATUS_BOTTOM")->GetText(),
              L"No item of the list is checked: tick the box of each item to convert.");

    row->SetChecked(true);
    window->GetPaintManager()->SendNotify(convert, L"click");
    ASSERT_TRUE(PumpUntil([&] { return row->GetStatus() == ITEM_STATUS_DONE || row->GetStatus() == ITEM_STATUS_FAILED; }));
    EXPECT_EQ(row->GetStatus(), ITEM_STATUS_DONE);
    const std::wstring output = title->GetOutputPath();
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(std::filesystem::exists(WideToUtf8(output))) << WideToUtf8(output);
    IVXMMedia* probe = CreateVXMMediaObject(nullptr);
    probe->SetSourcePath(output);
    EXPECT_GE(probe->Probe(), 0);
    EXPECT_NEAR(probe->GetDuration(), 12000, 1000);
    probe->Release();
}

TEST(DVDRoad, TheTwoVobsOfATitleJoinAsLongAsTheTitle)
{
    vxmtest::CTempDir dir;
    const std::string disc = MakeDisc(dir);
    ASSERT_FALSE(disc.empty());
    // Split at a sector near the middle, as a disc splits a title at 1 GiB.
    const std::string folder = dir.File("Café 東京");
    std::filesystem::create_directory(folder);
    const std::vector<std::string> pieces{folder + "/VTS_01_1.VOB", folder + "/VTS_01_2.VOB"};
    ASSERT_TRUE(vxmtest::SplitFile(disc + "/VIDEO_TS/VTS_01_1.VOB", 2048, pieces[0], pieces[1]));
    const std::string other = dir.File("Café other.mpg");
    ASSERT_TRUE(vxmtest::MakeVideoClip(other, 1.0));
    CFakeDesktop desktop;
    desktop.files.folderAnswer = Utf8ToWide(disc);

    CProgramWindow program(dir.File("out"));
    ASSERT_TRUE(program.IsUp());
    CMediaListUI* list = program.list;
    SendMessageW(program.hwnd, WM_COMMAND, ID_OPEN_DVD_FOLDER, 0);
    const auto minute = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 1; }, minute));
    for (const std::string& file : pieces)
        ASSERT_NE(CMediaHandler::GetInstance()->AddFile(Utf8ToWide(file), -1, 0), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 3; }));
    list->MoveItem(0, 2);  // the title, unchecked, after the pieces
    ASSERT_FALSE(list->GetMediaItem(2)->IsChecked());

    // Joined, the first row and its settings show the title's length, not the pieces' summed, nor the
    // unchecked title's.
    const int title = LengthOf(disc + "/VIDEO_TS/VTS_01_1.VOB");
    list->SelectItem(0);
    auto* settings = dynamic_cast<CProfileSettingsPaneUI*>(program.pane->GetProfileSettingsPane());
    ASSERT_NE(settings, nullptr);
    program.window->OnCommand(ID_JOIN_ALL);
    CControlUI* length =
        program.window->GetPaintManager()->FindSubControlByName(list->GetMediaItem(0), L"ID_LABEL_MEDIA_DURATION");
    EXPECT_EQ(length->GetText(), FormatTime(title));
    EXPECT_NEAR(settings->GetRow(CProfileSettingsPaneUI::kDuration)->GetTime(), title, 50);
    program.window->OnCommand(ID_UNJOIN_ALL);

    // Joined as they are: one row as long as the title, in place of the two.
    list->SelectItem(0);
    list->SelectMultiItem(1);
    ASSERT_TRUE(list->JoinSelected());
    ASSERT_TRUE(PumpUntil([&] { return !list->IsJoining() && list->GetCount() == 2; }));
    IVXMMedia* joined = list->GetMediaItem(1)->GetMedia();
    EXPECT_EQ(std::filesystem::path(WideToUtf8(joined->GetSourcePath())).extension(), ".VOB");
    EXPECT_NEAR(joined->GetDuration(), title, 100);
    EXPECT_NEAR(LengthOf(WideToUtf8(joined->GetSourcePath())), title, 100);

    // A clip of another kind is not copied with it: nothing is written, and the row says why.
    ASSERT_NE(CMediaHandler::GetInstance()->AddFile(Utf8ToWide(other), -1, 0), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 3; }));
    list->SelectItem(1);
    list->SelectMultiItem(2);
    ASSERT_TRUE(list->JoinSelected());
    ASSERT_TRUE(PumpUntil([&] { return !list->IsJoining(); }));
    vxmtest::PumpPending();
    EXPECT_EQ(list->GetMediaItem(1)->GetStatus(), ITEM_STATUS_FAILED);
    EXPECT_EQ(list->GetMediaItem(1)->GetStatusToolTip(),
              L"Café other.mpg cannot be joined to the first file without converting: its format or its streams "
              L"differ. Use Join All Files and convert the rows joined.");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out") + "/Join"), {}), 1);
}

// A DVD folder whose information files crash the DVD parser: the program
// says it cannot read the disc and goes on without rows.
TEST(DVDRoad, ADamagedDVDFolderIsRefusedWithAMessage)
{
    vxmtest::CTempDir dir;
    const std::string disc = MakeDisc(dir);
    ASSERT_FALSE(disc.empty());
    const std::string damaged = dir.File("DAMAGED");
    ASSERT_TRUE(vxmtest::CopyDamagedDvd(disc, damaged, vxmtest::DvdDamages().front()));
    CFakeDesktop desktop;
    desktop.files.folderAnswer = Utf8ToWide(damaged);

    CProgramWindow program(dir.File("out"));
    ASSERT_TRUE(program.IsUp());
    const std::wstring text = CLanguageManager::GetInstance()->LoadStringW(122);
    ASSERT_FALSE(text.empty());
    auto told = [&] {
        for (const std::wstring& call : desktop.Calls())
            if (call.rfind(L"MessageBox.Show:", 0) == 0 && call.find(text) != std::wstring::npos) return true;
        return false;
    };
    SendMessageW(program.hwnd, WM_COMMAND, ID_OPEN_DVD_FOLDER, 0);
    ASSERT_TRUE(PumpUntil(told));
    EXPECT_EQ(program.list->GetCount(), 0);
    EXPECT_EQ(CMediaHandler::GetInstance()->GetDVDFile(), nullptr);
}

}  // namespace
