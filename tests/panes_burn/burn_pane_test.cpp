// The burn page: the disc-size meter and the bit-rate fit over rows of known
// sizes, the checks before converting, and the burn flag of its media.
#include "../../src/vxmtranscode/libvxmmedia/inputs/DvdInfo.h"
#include "BurnWindow.h"
#include "BurnerRecords.h"
#include "IProfile.h"
#include "MainPaneMaker.h"
#include "MainPaneUI.h"
#include "MediaListUI.h"
#include "VXMMainFrameWnd.h"
#include "VXMMediaBase.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "support/fake_media.h"
#include "support/main_window_environment.h"
#include "support/test_media.h"
#include "platform/text.h"
#include "VXMGlobal.h"
#include "ui/UILib.h"
#include "ui/UIMessagePump.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cwchar>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A clip of known length whose estimate follows the profile's rates, as the
// engine's does: seconds x (video + audio kbit/s) / 8.
class CSizedMedia : public CStubMedia {
public:
    // Holds the clip length in whole seconds; GetClipLength below reports the same span in
    // milliseconds.
    explicit CSizedMedia(int seconds) : seconds(seconds) {}
    // Reads both rates as the leading decimal digits of the profile's strings and returns seconds
    // x (video + audio) / 8, which is kilobytes when the rates are kbit/s. For example, 600 s at
    // 8000 with an audio rate of 192 gives 600 x 8192 / 8 = 614400. Without a profile the estimate
    // is 0, so such a row adds nothing to the meter.
    std::uint64_t EstimateOutputSize(IProfile* profile) override
    {
        if (!profile) return 0;
        const long video = std::wcstol(profile->GetVideoBitrate().c_str(), nullptr, 10);
        const long audio = std::wcstol(profile->GetAudioBitrate().c_str(), nullptr, 10);
        // Both factors are widened to 64 bits before the product, so six-hour clips at high rates
        // cannot overflow it.
        return static_cast<std::uint64_t>(seconds) * static_cast<std::uint64_t>(video + audio) / 8;
    }
    std::wstring GetSourceTitle() const override { return L"clip"; }
    // Output path and name come from the fields below, so a test can point a row at a real file
    // and give its disc title a name.
    std::wstring GetOutputPath() const override { return output; }
    std::wstring GetOutputName() const override { return name; }
    int GetClipLength() const override { return seconds * 1000; }
    int seconds;
    std::wstring output;
    std::wstring name;
};

// Opens a fresh main window for each test with the NTSC DVD burn profile chosen. It looks up the
// burn pane, its list and its current profile, and fakes a present burner, so every test starts
// from an empty list on the single-layer disc.
class CBurnPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window closed by the test before asked the program to quit: each test is a run of its own.
        ResetUIQuit();
        SetMainPaneMaker(nullptr);
        CVXMSettings* s = CVXMSettings::GetInstance();
        s->nBurnerProfile = 89;  // DVD video (NTSC)
        s->nBurnerProfileGroup = 36;
        window = new CVXMMainFrameWnd(L"");
        // An assertion here ends the test before its body runs, which is why TearDown checks each
        // pointer for null.
        ASSERT_NE(window->Create(nullptr, L"Vexmora Professional", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1024, 655), nullptr);
        window->ShowWindow(true);
        window->SelectPage(1);
        pane = dynamic_cast<CMainPaneUI*>(window->GetBurnPane());
        ASSERT_NE(pane, nullptr);
        list = pane->GetMediaList();
        ASSERT_NE(list, nullptr);
        profile = pane->GetCurrentProfile();
        ASSERT_NE(profile, nullptr);
        // The tests assume an NTSC profile; the mixed-system test adds a PAL row against it.
        ASSERT_EQ(profile->GetTvSystem(), L"NTSC");
        // Only the video rate is fitted to the disc. The audio rate is read once here and used by
        // the tests to compute expected sizes.
        audioKbps = std::wcstol(profile->GetAudioBitrate().c_str(), nullptr, 10);
        // A burner that can burn, whatever this machine has.
        pane->BurnerRecord().devicePresent = true;
        pane->BurnerRecord().message.clear();
    }
    void TearDown() override
    {
        // Rows point at CSizedMedia objects that the media vector owns, so they are removed before
        // the window goes and before the vector is destroyed with the fixture.
        if (list) list->RemoveAll();
        if (window) window->DestroyWindow();
        // Lets the destroyed window's pending messages run before the next test builds its own
        // window.
        vxmtest::PumpPending();
    }
    CMediaListItemUI* Add(int seconds)
    {
        // The fixture keeps ownership and the pane gets a raw pointer; the returned row is looked
        // up by that pointer.
        media.push_back(std::make_unique<CSizedMedia>(seconds));
        pane->AddMedia(media.back().get(), -1, 0);
        return list->FindItem(media.back().get());
    }
    CControlUI* Find(const wchar_t* name) { return window->GetPaintManager()->FindControl(name); }
    // The bar runs from 0 to 256: an unchecked list shows 0 and content larger than the disc shows
    // 256.
    int Bar() { return dynamic_cast<CProgressUI*>(Find(L"ID_SLIDER_DISC_SIZE"))->GetValue(); }
    std::wstring MeterText() { return Find(L"ID_LABEL_DISC_SIZE")->GetText(); }
    // Reads the current profile's video rate, which the pane rewrites each time it refits the
    // content to the disc.
    int Rate() { return static_cast<int>(std::wcstol(profile->GetVideoBitrate().c_str(), nullptr, 10)); }

    CFakeDesktop desktop;
    CVXMMainFrameWnd* window = nullptr;
    CMainPaneUI* pane = nullptr;
    CMediaListUI* list = nullptr;
    IProfile* profile = nullptr;
    long audioKbps = 0;
    std::vector<std::unique_ptr<CSizedMedia>> media;
};

TEST_F(CBurnPaneTest, ContentThatFitsKeepsTheHighRateAndTheMeterShowsItsShare)
{
    // One 600 s clip at 8000 kbit/s is 75 x (8000 + audio) KB, well under ninety percent of the
    // 0x480000 KB disc, so the rate is not lowered.
    Add(600);
    EXPECT_EQ(Rate(), 8000);
    const int expected = static_cast<int>(600 * (8000 + audioKbps) / 8);
    EXPECT_EQ(pane->GetProjectedSize(), expected);
    wchar_t text[64];
    // The meter divides kilobytes by 1048576 to show gigabytes; 0x480000 / 1048576 is exactly 4.5,
    // hence the fixed /4.500Gb suffix.
    std::swprintf(text, 64, L"%2.3fGb/4.500Gb", expected / 1048576.0);
    EXPECT_EQ(MeterText(), text);
    // 0x480000 >> 8 is 18432, so the bar shows the size in 256ths of the disc.
    EXPECT_EQ(Bar(), expected / (0x480000 >> 8));
    // With content on the list, the size footer replaces the plain burner footer.
    EXPECT_TRUE(Find(L"ID_LAYOUT_BURNER_SIZE_FOOTER")->IsVisible());
    EXPECT_FALSE(Find(L"ID_LAYOUT_BURNER_FOOTER")->IsVisible());
}

TEST_F(CBurnPaneTest, ContentBetweenTheTwoRatesIsFittedUnderNinetyPercentOfTheDisc)
{
    // Four 1500 s clips come to 750 x (8000 + audio) KB at the high rate, above the 4246732 KB
    // limit. At the floor they come to 750 x (2000 + audio), below the limit as long as the audio
    // rate stays under about 3662.
    for (int i = 0; i < 4; ++i) Add(1500);
    const long long limit = 0x480000LL * 9 / 10;
    const long long total8000 = 4LL * 1500 * (8000 + audioKbps) / 8;
    const long long total2000 = 4LL * 1500 * (2000 + audioKbps) / 8;
    ASSERT_GT(total8000, limit);
    ASSERT_LT(total2000, limit);
    // Interpolates the video rate linearly between 2000 and 8000 by where the limit lies between
    // the two totals. The sizes are shifted down by 10 bits first, and the +1 keeps the divisor
    // above zero.
    const long long rate = ((limit - total2000) >> 10) * 6000 / (((total8000 - total2000) >> 10) + 1) + 2000;
    EXPECT_EQ(Rate(), rate);
    EXPECT_GT(Rate(), 2000);
    EXPECT_LT(Rate(), 8000);
    // The integer division rounds the rate down, and the projected size is expected to stay at or
    // under the limit.
    EXPECT_LE(pane->GetProjectedSize(), limit);
    EXPECT_TRUE(pane->CheckBurn());

    // The dual-layer disc takes all of it at the high rate.
    auto* size = dynamic_cast<CComboUI*>(Find(L"ID_COMBO_BURN_DVD_SIZE"));
    // Index 1 is the dual-layer entry: the capacity becomes 0x880000, which is 8.5 GB, and the
    // whole content fits again at 8000.
    size->SelectItem(1);
    EXPECT_EQ(pane->GetDiscCapacity(), 0x880000);
    EXPECT_EQ(Rate(), 8000);
    EXPECT_NE(MeterText().find(L"/8.500Gb"), std::wstring::npos);
}

TEST_F(CBurnPaneTest, TooMuchContentStaysAtTheFloorFillsTheBarAndIsRefused)
{
    // Three six-hour clips make 64800 s. Even at the 2000 floor that is 8100 x (2000 + audio) KB,
    // several times the disc.
    for (int i = 0; i < 3; ++i) Add(6 * 3600);
    EXPECT_EQ(Rate(), 2000);
    EXPECT_GT(pane->GetProjectedSize(), pane->GetDiscCapacity());
    // The bar stops at 256 instead of running past a full disc.
    EXPECT_EQ(Bar(), 256);
    // Cleared so that the refusal's message is the newest entry checked below.
    desktop.log.entries.clear();
    EXPECT_FALSE(pane->CheckBurn());
    ASSERT_FALSE(desktop.log.entries.empty());
    EXPECT_NE(desktop.log.entries.back().find(L"larger than the disc"), std::wstring::npos);

    // Unchecked rows do not count.
    for (int i = 0; i < list->GetCount(); ++i) list->GetMediaItem(i)->SetChecked(false);
    // The meter is recomputed explicitly before it is read; with no row checked, both the size and
    // the bar drop to 0.
    pane->UpdateSizeMeter();
    EXPECT_EQ(pane->GetProjectedSize(), 0);
    EXPECT_EQ(Bar(), 0);
}

TEST_F(CBurnPaneTest, TheDiscInTheBurnerFixesTheSizeAndSmallDiscsFallBackToSingleLayer)
{
    Add(600);
    auto* size = dynamic_cast<CComboUI*>(Find(L"ID_COMBO_BURN_DVD_SIZE"));
    // A disc of 0x880000 in the burner selects the dual-layer entry and disables the combo, so the
    // user cannot pick another size.
    pane->SetDiscSize(0x880000);
    EXPECT_EQ(size->GetCurSel(), 1);
    EXPECT_FALSE(size->IsEnabled());
    // 0x240000 is half the single-layer size, and the pane still takes it as the disc's own size.
    pane->SetDiscSize(0x240000);  // still fitted
    EXPECT_EQ(pane->GetDiscCapacity(), 0x240000);
    EXPECT_FALSE(size->IsEnabled());
    // One below that, the pane falls back to the 0x480000 single layer and gives the choice back
    // to the user; a negative size does the same.
    pane->SetDiscSize(0x23FFFF);
    EXPECT_EQ(pane->GetDiscCapacity(), 0x480000);
    EXPECT_TRUE(size->IsEnabled());
    EXPECT_EQ(size->GetCurSel(), 0);
    pane->SetDiscSize(-5);
    EXPECT_EQ(pane->GetDiscCapacity(), 0x480000);
}

TEST_F(CBurnPaneTest, NoBurnerOrABurnerMessageStopsTheConversionUnlessTheUserGoesOn)
{
    Add(600);
    // Without a device the pane refuses at once and logs the record's message without asking
    // anything, so the log gets exactly one entry.
    pane->BurnerRecord().devicePresent = false;
    pane->BurnerRecord().message = L"No burner here";
    desktop.log.entries.clear();
    EXPECT_FALSE(pane->CheckBurn());
    ASSERT_EQ(desktop.log.entries.size(), 1u);
    EXPECT_NE(desktop.log.entries[0].find(L"No burner here"), std::wstring::npos);

    pane->BurnerRecord().devicePresent = true;
    pane->BurnerRecord().message = L"The disc is full!";
    // With a device but a message, the pane asks whether to go on, and the scripted answer
    // decides: IDNO refuses and IDYES lets the burn proceed.
    desktop.messageBox.answers = {IDNO};
    EXPECT_FALSE(pane->CheckBurn());
    EXPECT_NE(desktop.log.entries.back().find(L"The disc is full, do you want to continue burning?"), std::wstring::npos);
    desktop.messageBox.answers = {IDYES};
    EXPECT_TRUE(pane->CheckBurn());
}

TEST_F(CBurnPaneTest, RowsOfDifferentTvSystemsAreRefusedForOneDisc)
{
    Add(600);
    // The second row gets its own PAL profile while the first keeps the list's NTSC one.
    CMediaListItemUI* pal = Add(600);
    pal->SetProfile(90, 37, 13);  // DVD video (PAL)
    ASSERT_NE(pal->GetOwnProfile(), nullptr);
    ASSERT_EQ(pal->GetOwnProfile()->GetTvSystem(), L"PAL");
    desktop.log.entries.clear();
    EXPECT_FALSE(pane->CheckBurn());
    ASSERT_FALSE(desktop.log.entries.empty());
    EXPECT_NE(desktop.log.entries.back().find(L"TV systems"), std::wstring::npos) << desktop.log.entries.back();
    // Unchecking the PAL row leaves only NTSC content, so the same check passes.
    pal->SetChecked(false);
    EXPECT_TRUE(pane->CheckBurn());
}

TEST_F(CBurnPaneTest, MediaAddedToABurnPageAreMarkedForTheBurner)
{
    // These are media objects from the engine's factory, not stubs, so the burn flag on
    // CVXMMediaBase can be read back.
    IVXMMedia* burnMedia = CreateVXMMediaObject(nullptr);
    IVXMMedia* convertMedia = CreateVXMMediaObject(nullptr);
    ASSERT_NE(burnMedia, nullptr);
    ASSERT_NE(convertMedia, nullptr);
    auto* burnBase = dynamic_cast<CVXMMediaBase*>(burnMedia);
    auto* convertBase = dynamic_cast<CVXMMediaBase*>(convertMedia);
    // Set beforehand so the test shows that adding the media to the main pane clears the flag, not
    // merely leaves it unset.
    convertBase->m_bBurnNaming = 1;  // a copy of a burn row's media
    pane->AddMedia(burnMedia, -1, 0);
    window->GetMainPane()->AddMedia(convertMedia, -1, 0);
    EXPECT_EQ(burnBase->m_bBurnNaming, 1);
    EXPECT_EQ(convertBase->m_bBurnNaming, 0);
    // Rows are removed from both lists before the test releases the two media.
    list->RemoveAll();
    if (auto* mainPane = dynamic_cast<CMainPaneUI*>(window->GetMainPane())) mainPane->GetMediaList()->RemoveAll();
    burnMedia->Release();
    convertMedia->Release();
}

TEST_F(CBurnPaneTest, AfterTheLastJobTheConvertedRowsGoToTheBurnerAndItsFilesAreCleanedUp)
{
    vxmtest::CTempDir dir;
    const std::string source = vxmtest::GetTestMedia().mp4;
    // ffmpeg writes a real NTSC DVD stream, so the burner has material it can author.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", source, "-target", "ntsc-dvd", dir.File("a.mpg")}));
    CMediaListItemUI* first = Add(2);
    CMediaListItemUI* missing = Add(2);
    CMediaListItemUI* second = Add(2);
    ASSERT_TRUE(first && missing && second);
    media[0]->output = Utf8ToWide(dir.File("a.mpg"));
    media[0]->name = L"Beach";
    media[1]->output = Utf8ToWide(dir.File("never made.mpg"));  // left out
    // The third row reuses the first file under another name, so the disc should hold two titles:
    // the first and the third rows.
    media[2]->output = media[0]->output;
    media[2]->name = L"Dunes";
    // The fake save dialog answers with this path, so the burn writes its image into the temporary
    // folder.
    desktop.files.saveAnswer = Utf8ToWide(dir.File("disc.iso"));
    Find(L"ID_EDIT_MUSIC_DURATION")->SetText(L"1");  // a short menu
    // OnAllJobsFinished runs the burn window until it is closed. Auto-close lets it return once
    // the burn ends, and it is switched off again for the other tests.
    SetBurnWindowAutoClose(true);
    pane->OnAllJobsFinished(nullptr, 0);
    SetBurnWindowAutoClose(false);

    dvd_info info;
    // parse_dvd returns 0 when it reads the image, and its title list shows which rows made it
    // onto the disc.
    ASSERT_EQ(parse_dvd(info, dir.File("disc.iso").c_str(), 0), 0);
    EXPECT_EQ(info.titles.size(), 2u);
    // The intermediate dvd_temp folder under the app-data folder is gone once the burn ends.
    EXPECT_FALSE(std::filesystem::exists(WideToUtf8(JoinPath(GetAppDataFolder(), L"dvd_temp"))));
    EXPECT_FALSE(pane->IsBurning());
    EXPECT_EQ(Find(L"ID_EDIT_BURNSTATUS")->GetText(), L"Completed");
    EXPECT_TRUE(Find(L"ID_BTN_DVD_CONVERT")->IsEnabled());
}

// The burn window stays until it is closed; the footer's clock stops when the
// work ends, and the image file is asked for in the output folder.
TEST_F(CBurnPaneTest, TheClockStopsAtCompletedAndTheImageIsAskedForInTheOutputFolder)
{
    vxmtest::CTempDir dir;
    // The accented file and folder names check that paths survive the conversions between wide
    // strings and UTF-8.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-target", "ntsc-dvd", dir.File("Café.mpg")}));
    CMediaListItemUI* row = Add(2);
    ASSERT_NE(row, nullptr);
    media[0]->output = Utf8ToWide(dir.File("Café.mpg"));
    media[0]->name = L"Café";
    CVXMSettings::GetInstance()->OutputFolder = Utf8ToWide(dir.File("Vidéos converties"));
    desktop.files.saveAnswer = Utf8ToWide(dir.File("disc.iso"));
    Find(L"ID_EDIT_MUSIC_DURATION")->SetText(L"1");
    // Both flags are set by the polling timer while OnAllJobsFinished is still running the burn
    // window.
    bool clockRanDuringTheBurn = false, clockStoppedAtTheEnd = false;
    QTimer look;
    // Polls every 10 ms from inside the burn window's loop. Before Completed, it notes whether the
    // clock timer is set. At Completed, it stops polling, checks that the timer is gone, and
    // closes the visible burn window found by its object name, which lets OnAllJobsFinished
    // return.
    look.callOnTimeout([&] {
        CPaintManagerUI* pm = window->GetPaintManager();
        if (Find(L"ID_EDIT_BURNSTATUS")->GetText() != L"Completed") {
            clockRanDuringTheBurn |= pm->HasTimer(pane, CMainPaneUI::kBurnClockTimer);
            return;
        }
        look.stop();
        clockStoppedAtTheEnd = !pm->HasTimer(pane, CMainPaneUI::kBurnClockTimer);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QStringLiteral("VXMBurnWnd"))
                if (CWindowWnd* burn = CWindowWnd::FromWidget(w)) burn->Close(0);
    });
    look.start(10);
    pane->OnAllJobsFinished(nullptr, 0);
    EXPECT_TRUE(clockRanDuringTheBurn);
    EXPECT_TRUE(clockStoppedAtTheEnd);
    ASSERT_FALSE(desktop.files.requests.empty());
    // The save dialog for the image is opened in the configured output folder.
    EXPECT_EQ(desktop.files.requests.back().folder, CVXMSettings::GetInstance()->OutputFolder);
}

TEST_F(CBurnPaneTest, ABurnCancelledAtTheImageDialogLeavesNoIntermediateFolder)
{
    vxmtest::CTempDir dir;
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-i", vxmtest::GetTestMedia().mp4, "-target", "ntsc-dvd", dir.File("a.mpg")}));
    ASSERT_NE(Add(2), nullptr);
    media[0]->output = Utf8ToWide(dir.File("a.mpg"));
    desktop.files.saveAnswer.clear();  // the user cancels the image's name
    pane->OnAllJobsFinished(nullptr, 0);
    // Cancelling still removes the intermediate folder and leaves the pane out of its burning
    // state.
    EXPECT_FALSE(std::filesystem::exists(WideToUtf8(JoinPath(GetAppDataFolder(), L"dvd_temp"))));
    EXPECT_FALSE(pane->IsBurning());
}

}  // namespace
