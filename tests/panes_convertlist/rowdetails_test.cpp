// What a row shows of its media (info line, icons, buttons by source kind)
// and how added audio and subtitle files reach the row and the media.
#include "list_fixture.h"
#include "MainFrameMessages.h"
#include "platform/messages.h"
#include "FakeDesktop.h"
#include "ui/desktop/Desktop.h"


namespace {

// A row with every control the details read.
void AddDetailControls(CMediaListItemUI* row)
{
    // Each control is named before it is added, because the tests find every detail control by the
    // name given here.
    auto add = [row](CControlUI* c, const wchar_t* name) {
        c->SetName(name);
        row->Add(c);
    };
    add(new CLabelUI, L"ID_LABEL_MEDIA_INFO");
    add(new CVerticalLayoutUI, L"ID_LAYOUT_EFFECT_ICONR");
    add(new CHorizontalLayoutUI, L"TRACKANDSUBTITLE");
    add(new CButtonUI, L"ID_BUTTON_ITEM_EFFECT");
    add(new CButtonUI, L"ID_BUTTON_ITEM_EDIT");
    // The subtitle combo holds the no-subtitle entry at index 0 and the add-subtitle entry at
    // index 1; SelectSubtitle(0) and SelectSubtitle(1) in the tests below rely on these positions.
    auto* subs = new CComboUI;
    for (const wchar_t* n : {L"ID_NO_SUBTITLE", L"ID_ADD_SUBTITLE"}) {
        auto* item = new CListLabelElementUI;
        item->SetName(n);
        subs->Add(item);
    }
    add(subs, L"ID_COMBO_SUBTITLE");
}

// Fixture that adds a hidden message window to the list fixture; every message the row posts lands
// in posted, in arrival order, once Drain dispatches it.
class RowDetails : public ConvertList {
protected:
    void SetUp() override
    {
        ConvertList::SetUp();
        // The window procedure records every message it receives and handles none of them,
        // returning 0 each time.
        window = CreateMessageWindow([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            posted.push_back({msg, wParam, lParam});
            return 0;
        });
        // The manager is initialized with the recording window, so the messages rows post arrive
        // there and can be read after Drain.
        manager.Init(window, nullptr);
    }
    void TearDown() override
    {
        // The list fixture is torn down first, and the window it was initialized with is destroyed
        // after it.
        ConvertList::TearDown();
        DestroyMessageWindow(window);
    }
    // Builds a file row for m with the base and detail controls and initializes it; SetMedia runs
    // last so the controls it fills already exist, and thumbnail is passed straight through to it.
    CMediaListItemUI* DetailRow(CFakeMedia* m, bool thumbnail)
    {
        CMediaListItemUI* row = list->AddMedia(m, EMediaRowKind::File, false);
        AddRowControls(row);
        AddDetailControls(row);
        row->DoInit();
        row->SetMedia(m, thumbnail);
        return row;
    }
    // Posted messages reach the recorder only when dispatched, so tests call this before reading
    // posted; it removes every pending message for this window.
    void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    // The cast is unchecked and is only correct for names of combo controls.
    CComboUI* Combo(CMediaListItemUI* row, const wchar_t* name) { return static_cast<CComboUI*>(Sub(row, name)); }

    struct Posted {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND window = nullptr;
    std::vector<Posted> posted;
};

TEST_F(RowDetails, VideoSourceShowsCodecSizeAndRateAndItsTypeIcon)
{
    CFakeMedia* m = NewMedia(L"film");
    m->hasVideo = true;
    CMediaListItemUI* row = DetailRow(m, false);
    // "h264" upper-cased; 640x360 at 25 frames.
    EXPECT_EQ(Text(row, L"ID_LABEL_MEDIA_INFO"), L"H264 | 640x360 | 25 FPS");
    EXPECT_EQ(Sub(row, L"ID_LAYOUT_EFFECT_ICONR")->GetBkImage(), L"music_thumb/mp4.png");
}

TEST_F(RowDetails, VideoRowsOfferTracksAndEffectsAudioRowsTheTagEditor)
{
    CFakeMedia* film = NewMedia(L"film");
    film->hasVideo = true;
    film->thumbResult = 1;  // the worker's failure is only logged
    CMediaListItemUI* video = DetailRow(film, true);
    EXPECT_TRUE(Sub(video, L"TRACKANDSUBTITLE")->IsVisible());
    EXPECT_TRUE(Sub(video, L"ID_BUTTON_ITEM_EFFECT")->IsVisible());
    EXPECT_FALSE(Sub(video, L"ID_BUTTON_ITEM_EDIT")->IsVisible());
    // The film's thumbnail was requested with true, so it is cancelled before the next row is
    // built.
    video->CancelThumbnail();

    // An audio-only media gets no track bar and no effect button, but an enabled tag editor, and
    // no thumbnail job runs even though one was asked for.
    CMediaListItemUI* song = DetailRow(NewMedia(L"song"), true);
    EXPECT_FALSE(Sub(song, L"TRACKANDSUBTITLE")->IsVisible());
    EXPECT_FALSE(Sub(song, L"ID_BUTTON_ITEM_EFFECT")->IsVisible());
    EXPECT_TRUE(Sub(song, L"ID_BUTTON_ITEM_EDIT")->IsVisible());
    EXPECT_TRUE(Sub(song, L"ID_BUTTON_ITEM_EDIT")->IsEnabled());
    EXPECT_FALSE(song->IsThumbnailRunning());

    CFakeMedia* track = NewMedia(L"cd track");
    // With kind set to 2, the edit button stays visible but disabled.
    track->kind = 2;
    CMediaListItemUI* cd = DetailRow(track, true);
    EXPECT_FALSE(Sub(cd, L"ID_BUTTON_ITEM_EDIT")->IsEnabled());

    // This row is built by hand instead of through DetailRow so that SetTagEditOff can come before
    // SetMedia; with it on, the edit button is hidden.
    CMediaListItemUI* off = list->AddMedia(NewMedia(L"off"), EMediaRowKind::File, false);
    AddRowControls(off);
    AddDetailControls(off);
    off->DoInit();
    off->SetTagEditOff(true);
    off->SetMedia(off->GetMedia(), true);
    EXPECT_FALSE(Sub(off, L"ID_BUTTON_ITEM_EDIT")->IsVisible());
}

TEST_F(RowDetails, AddAudioChoiceAsksTheMainWindowAndCancelRestoresTheCombo)
{
    CFakeMedia* m = NewMedia(L"film");
    m->audio = {CFakeAudio(L"Stereo", L"en"), CFakeAudio(L"Surround", L"")};
    CMediaListItemUI* row = DetailRow(m, false);
    CComboUI* combo = Combo(row, L"ID_COMBO_AUDIO_TRACK");
    // Four entries: the two tracks, then the two template rows; a track with a language shows it
    // in parentheses.
    ASSERT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Stereo (en)");
    // The user picks the second track, then opens the list again.
    combo->SelectItem(1, false, false);
    row->SelectAudio(1);
    // Opening the list stores the current choice, here 1, so that a cancelled add can restore it.
    row->OnComboDropDown(combo);
    EXPECT_EQ(row->GetAudioChoiceBeforeDropDown(), 1);
    combo->SelectItem(3, false, false);
    row->SelectAudio(3);  // ID_ADD_AUDIO
    Drain();
    // The add choice posts WM_VXM_ADD_AUDIO_TRACK with the row as wParam and the choice stored
    // before the drop-down as lParam.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_VXM_ADD_AUDIO_TRACK);
    EXPECT_EQ(posted[0].wParam, reinterpret_cast<WPARAM>(row));
    EXPECT_EQ(posted[0].lParam, 1);
    // A null file name counts as a cancel, and the combo goes back to the choice passed in, 1.
    row->AddAudioFile(nullptr, 1);  // the file dialog was cancelled
    EXPECT_EQ(combo->GetCurSel(), 1);
    // Choosing the same row again now does nothing.
    const size_t selections = m->selected.size();
    row->SelectAudio(1);
    EXPECT_EQ(m->selected.size(), selections);
}

// A capture whose engine takes its second sound (the first channel with a
// picture) shows that sound, not the first row; a sound chosen brings its
// channel's picture, which the info line describes.
TEST_F(RowDetails, TheAudioComboShowsTheTrackTheConversionTakes)
{
    CFakeMedia* m = NewMedia(L"Café capture");
    m->audio = {CFakeAudio(L"Radio", L"it"), CFakeAudio(L"Télé", L"fr")};
    m->audio[0].id = 27;
    m->audio[1].id = 31;
    // With unchosen at -1 and audioTrackId 31, the engine's track is the second sound, so the
    // combo starts at 1 although nothing was chosen.
    m->unchosen = -1;
    m->audioTrackId = 31;
    m->channelPictures = {CStubVideo(L"mpeg2video", 1000, 720, 576), CStubVideo(L"h264", 1000, 1280, 720)};
    CMediaListItemUI* row = DetailRow(m, false);
    EXPECT_EQ(Combo(row, L"ID_COMBO_AUDIO_TRACK")->GetCurSel(), 1);
    row->ShowAudioOff(false);
    EXPECT_EQ(Combo(row, L"ID_COMBO_AUDIO_TRACK")->GetCurSel(), 1);
    // Choosing the first sound, id 27, brings the first channel's picture, so the info line now
    // reports MPEG2 at 720x576.
    row->SelectAudio(0);
    EXPECT_EQ(Sub(row, L"ID_LABEL_MEDIA_INFO")->GetText(), L"MPEG2 | 720x576 | 25 FPS");
}

// An added file is inserted right after the existing tracks and before the template rows. Its text
// is the file name without folder or extension, its tooltip is the full path, and it becomes the
// selection.
TEST_F(RowDetails, AddedAudioFileBecomesATrackRowAheadOfTheTemplateRows)
{
    CFakeMedia* m = NewMedia(L"film");
    m->audio = {CFakeAudio(L"Stereo", L"")};
    CMediaListItemUI* row = DetailRow(m, false);
    CComboUI* combo = Combo(row, L"ID_COMBO_AUDIO_TRACK");
    row->AddAudioFile(L"/music/commentary track.mp3", 0);
    ASSERT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetItemAt(1)->GetText(), L"commentary track");
    EXPECT_EQ(combo->GetItemAt(1)->GetToolTip(), L"/music/commentary track.mp3");
    EXPECT_EQ(combo->GetItemAt(2)->GetName(), L"ID_NO_AUDIO");
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(m->selected.back(), 100);  // audio 1, subtitle kept
    // A file the media refuses adds no row.
    m->refuseFiles = true;
    // A refused file leaves both the entry count and the selection as they were.
    row->AddAudioFile(L"/music/broken.txt", 1);
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetCurSel(), 1);
}

// Asking for a subtitle posts WM_VXM_ADD_SUBTITLE. The file then added becomes entry 0, named
// without its folder and last extension, while the audio choice 1 stays in the media's selection.
TEST_F(RowDetails, AddedSubtitleKeepsTheAudioChoice)
{
    CFakeMedia* m = NewMedia(L"film");
    m->audio = {CFakeAudio(L"Stereo", L""), CFakeAudio(L"Surround", L"")};
    CMediaListItemUI* row = DetailRow(m, false);
    row->SelectAudio(1);
    row->SelectSubtitle(1);  // ID_ADD_SUBTITLE
    Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_VXM_ADD_SUBTITLE);
    row->AddSubtitleFile(0, L"/subs/film.en.srt");
    CComboUI* combo = Combo(row, L"ID_COMBO_SUBTITLE");
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"film.en");
    EXPECT_EQ(m->selected.back(), 100);  // audio 1, subtitle 0
    EXPECT_EQ(m->pictureChosen, -1);     // the picture is left as the media has it
}

// Choosing no subtitle sets skipTracks to 1 on a profile owned by this row; the shared fixture
// profile stays at 0.
TEST_F(RowDetails, NoSubtitleChoiceGivesTheRowItsOwnProfileOnly)
{
    CFakeMedia* m = NewMedia(L"film");
    CMediaListItemUI* row = DetailRow(m, false);
    row->SelectSubtitle(0);  // ID_NO_SUBTITLE
    auto* own = dynamic_cast<CFakeProfile*>(row->GetOwnProfile());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->skipTracks, 1);
    EXPECT_EQ(profile.skipTracks, 0);
}

// The item_dbclick notification carries the list in wParam. The pointer is compared after
// conversion to IListOwnerUI, because a base-class pointer can differ in value from the derived
// pointer.
TEST_F(RowDetails, DoubleClickNamesTheOwnerList)
{
    std::vector<WPARAM> seen;
    struct CSeen : INotifyUI {
        std::vector<WPARAM>* out;
        void Notify(TNotifyUI& msg) override
        {
            if (msg.sType == L"item_dbclick") out->push_back(msg.wParam);
        }
    } notifier;
    notifier.out = &seen;
    manager.AddNotifier(&notifier);
    CMediaListItemUI* row = DetailRow(NewMedia(L"a"), false);
    row->OnDoubleClick();
    // The notifier lives on the stack, so it is removed before it goes out of scope and the
    // manager keeps no dangling pointer.
    manager.RemoveNotifier(&notifier);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], reinterpret_cast<WPARAM>(static_cast<IListOwnerUI*>(list)));
}

TEST_F(RowDetails, ABlurayDiscIsNamedAfterItsLabelElseAfterItsDrive)
{
    CFakeDesktopLog log;
    CFakeOpticalDrives drives(log);
    // Two mounted drives; only /dev/sr0 has a readable label.
    drives.drives = {COpticalDrive{L"/dev/sr0", L"/media/me/BD"}, COpticalDrive{L"/dev/sr1", L"/media/me/DISC"}};
    drives.labels[L"/dev/sr0"] = L"HOLIDAY: PART 1/2";
    CDesktopServices services;
    services.drives = &drives;
    SetDesktopServices(&services);
    // Builds a row for a disc at source and returns the output name; the short-name label shows
    // that name, or BDMV when it is empty.
    auto named = [&](const std::wstring& source) {
        CFakeMedia* m = NewMedia(L"BDMV");
        m->source = source;
        CMediaListItemUI* row = DetailRow(m, false);
        EXPECT_EQ(Text(row, L"ID_LABEL_ITEM_SHORT_NAME"), m->outputName.empty() ? L"BDMV" : m->outputName);
        return m->outputName;
    };
    // The label, cleaned of what a file name cannot hold.
    EXPECT_EQ(named(L"bluray:/media/me/BD/"), L"HOLIDAY_ PART 1_2");
    // A disc whose label cannot be read: the drive and "_".
    EXPECT_EQ(named(L"bluray:/media/me/DISC"), L"sr1_");
    // A source that names the device gives the same name as one that names its mount point.
    EXPECT_EQ(named(L"bluray:/dev/sr1"), L"sr1_");
    // A Blu-ray folder on no drive keeps its own name, and so does a file.
    EXPECT_EQ(named(L"bluray:/home/me/BD"), L"");
    EXPECT_EQ(named(L"/media/me/BD/film.m2ts"), L"");
    // The services object is local to this test, so it is unregistered before it is destroyed.
    SetDesktopServices(nullptr);
}

}  // namespace
