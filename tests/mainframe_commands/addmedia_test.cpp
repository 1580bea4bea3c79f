// Media reaching the lists: the supported-extension test, folders (with an
// unsupported file and a link loop), drops, pastes, text drops, cue sheets,
// the drive choice and discs.
#include "program_panes.h"
#include "recording_panes.h"
#include "scripted_discs.h"

#include "DVDOpenDlgUI.h"
#include "panes/MainPaneUI.h"
#include "panes/MediaListUI.h"
#include "DlgSelectDVD.h"
#include "IVXMDVDFile.h"
#include "IVXMDiscFile.h"
#include "VXMMessages.h"
#include "MainFrameMessages.h"
#include "MediaFileTypes.h"
#include "MediaFolders.h"
#include "MediaHandler.h"
#include "platform/folders.h"
#include "support/test_media.h"
#include "ui/UICombo.h"
#include "ui/UILanguage.h"

#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// ---- which files are media --------------------------------------------------------------------

TEST(SupportedExtension, CaseDoesNotMatterAndANameWithoutExtensionIsNoMedia)
{
    EXPECT_TRUE(IsSupportedMediaFile(L"/clips/HOLIDAY.MTS"));
    EXPECT_TRUE(IsSupportedMediaFile(L"/music/Song.FLAC"));
    EXPECT_TRUE(IsSupportedMediaFile(L"/a/b.xa"));
    EXPECT_TRUE(IsSupportedMediaFile(L"/a/b.bik"));
    EXPECT_TRUE(IsSupportedMediaFile(L"/a/film.dvr-ms"));
    EXPECT_TRUE(IsSupportedMediaFile(L"/a/tune.mp+"));
    EXPECT_FALSE(IsSupportedMediaFile(L"/clips/README"));
    // A name with no dot in its last part has no extension and is refused.
    EXPECT_FALSE(IsSupportedMediaFile(L"/clips.mp4/README"));  // the dot is in a folder name
    EXPECT_FALSE(IsSupportedMediaFile(L"/clips/notes.txt"));
    // A name ending in a dot is refused: what follows the dot is empty.
    EXPECT_FALSE(IsSupportedMediaFile(L"/clips/trailing."));
    EXPECT_FALSE(IsSupportedMediaFile(L"/clips/film.divx"));  // offered by the dialog's filter, not by the table
    // An empty path is simply refused.
    EXPECT_FALSE(IsSupportedMediaFile(L""));
}

TEST(SupportedExtension, DialogFiltersStartWithAllMediaAndEndWithAllFiles)
{
    // The list runs from the all-media entry, through entries per type, to the all-files entry,
    // with at least 30 in all.
    auto filters = MediaFileFilters();
    ASSERT_GE(filters.size(), 30u);
    EXPECT_EQ(filters.front().name, L"Media Files (all types)");
    EXPECT_EQ(filters.back().name, L"All Files (*.*)");
    EXPECT_EQ(filters.back().patterns, std::vector<std::wstring>{L"*.*"});
    // Every table pattern is offered by some filter.
    for (const std::wstring& pattern : SupportedMediaPatterns()) {
        // offered builds up over every filter, so a pattern counts once any filter lists it, the
        // all-media entry included.
        bool offered = false;
        for (const CFileFilter& f : filters)
            offered = offered || std::find(f.patterns.begin(), f.patterns.end(), pattern) != f.patterns.end();
        EXPECT_TRUE(offered) << Narrow(pattern);
    }
    // All media offers every pattern of the filters between it and all files.
    const std::vector<std::wstring>& all = filters.front().patterns;
    // i starts at 1 and stops one short of the end, which skips the all-media entry itself and the
    // all-files entry whose only pattern is *.*. With 30 filters, i runs from 1 to 28.
    for (size_t i = 1; i + 1 < filters.size(); ++i)
        for (const std::wstring& pattern : filters[i].patterns)
            EXPECT_NE(std::find(all.begin(), all.end(), pattern), all.end()) << Narrow(pattern);
}

TEST(SupportedExtension, EveryFileTheCatalogueWritesIsOfferedWhenAdding)
{
    // Init must succeed before the profile manager is read. DeleteInstance at the end ends the
    // instance made here so later tests don't share it.
    ASSERT_TRUE(CMediaHandler::GetInstance()->Init(nullptr));
    IProfileManager* catalogue = CMediaHandler::GetInstance()->GetProfileManager();
    const std::vector<std::wstring> all = MediaFileFilters().front().patterns;
    // Each profile's extension must pass both the table test and the all-media filter. For
    // example, mp4 is checked as /out/clip.mp4 and as the pattern *.mp4.
    for (int i = 0; i < catalogue->GetProfileCount(); ++i) {
        const std::wstring ext = catalogue->GetProfile(i)->GetFileExt();
        EXPECT_TRUE(IsSupportedMediaFile(L"/out/clip." + ext)) << Narrow(ext);
        EXPECT_NE(std::find(all.begin(), all.end(), L"*." + ext), all.end()) << Narrow(ext);
    }
    CMediaHandler::DeleteInstance();
}

// ---- folders ----------------------------------------------------------------------------------

// A folder with clips (two under names the extension table lacks, an action
// camera's chapters, numbered clips), a clip under a link, a text file, a
// pipe, a sub-folder with a clip, a link to the folder itself and a looping
// link; made in an order that is not the names' (nor its reverse).
struct CClipFolder {
    CClipFolder()
    {
        const auto& media = vxmtest::GetTestMedia();
        root = dir.File("clips");
        fs::create_directories(root + "/sub");
        fs::copy_file(media.mp4, root + "/clip 10.mp4");
        fs::copy_file(media.mp4, root + "/b clip.mp4");
        fs::copy_file(media.mp4, root + "/GH020042.MP4");
        fs::copy_file(media.mkv, root + "/a clip.MKV");
        fs::copy_file(media.mp4, root + "/clip 2.mp4");
        fs::copy_file(media.mp4, root + "/recording.vro");
        fs::copy_file(media.mp4, root + "/GH010042.MP4");
        fs::copy_file(media.mkv, root + "/movie.divx");
        fs::copy_file(media.mp4, root + "/sub/deeper.mp4");
        std::ofstream(root + "/notes.txt") << "not media\n";
        // pipe.mp4 is absent from every expected list, so the scan must pass over files that are
        // not regular. Opening a FIFO for reading blocks until a writer appears.
        EXPECT_EQ(mkfifo((root + "/pipe.mp4").c_str(), 0600), 0);
        // A link to a regular file counts as that file, so linked.wav is expected among the media.
        fs::create_symlink(media.wav, root + "/linked.wav");
        fs::create_symlink(".", root + "/self.mp4");  // a folder under a media name
        // loop1 and loop2 point at each other, so neither resolves, and neither appears in any
        // expected list.
        fs::create_symlink("loop2.mp4", root + "/loop1.mp4");
        fs::create_symlink("loop1.mp4", root + "/loop2.mp4");
    }
    // The paths of `names` (given in name order) in the folder.
    std::vector<std::wstring> Paths(const std::vector<std::string>& names) const
    {
        std::vector<std::wstring> out;
        for (const std::string& name : names) out.push_back(Utf8ToWide(root + "/" + name));
        return out;
    }
    vxmtest::CTempDir dir;
    std::string root;
};

// As file managers show the folder: numbers by their value, letters in either case alike.
const std::vector<std::string> kFolderMedia = {"a clip.MKV",   "b clip.mp4", "clip 2.mp4", "clip 10.mp4",
                                               "GH010042.MP4", "GH020042.MP4", "linked.wav", "movie.divx",
                                               "recording.vro"};

TEST(FolderScan, TakesEveryRegularFileOfOneLevelInNameOrder)
{
    CClipFolder folder;
    std::vector<std::string> regular = kFolderMedia;
    // Inserted before the last name, notes.txt lands between movie.divx and recording.vro, where n
    // sorts.
    regular.insert(regular.end() - 1, "notes.txt");
    // Only one level is read: sub, the pipe, self.mp4 and the broken loop links are all left out.
    EXPECT_EQ(ListFolderFiles(Utf8ToWide(folder.root)), folder.Paths(regular));
    // A folder that doesn't exist gives an empty list.
    EXPECT_TRUE(ListFolderFiles(Utf8ToWide(folder.dir.File("missing"))).empty());
}

TEST(FolderScan, StartFolderIsTheGivenOneWhenListableElseTheVideosFolder)
{
    vxmtest::CTempDir dir;
    // A listable folder is chosen as given.
    EXPECT_EQ(ProbeDefaultMediaFolder(Utf8ToWide(dir.Path())), Utf8ToWide(dir.Path()));
    const std::wstring videos = GetUserVideosFolder();
    // A missing folder falls back to the user's videos folder, which must then exist.
    EXPECT_EQ(ProbeDefaultMediaFolder(Utf8ToWide(dir.File("gone"))), videos);
    EXPECT_TRUE(fs::is_directory(WideToUtf8(videos)));
    // An empty path falls back the same way.
    EXPECT_EQ(ProbeDefaultMediaFolder(L""), videos);
    // None of these quick answers leaves a probe running.
    EXPECT_EQ(PendingFolderProbes(), 0);
}

TEST(FolderScan, AFolderThatAnswersLateIsLeftToFinishAndTheVideosFolderIsUsed)
{
    // The probe answers only when the test lets it: a choice that waited for it would never come.
    auto release = std::make_shared<CEvent>(true, false);
    // With a 100 ms limit and a probe that blocks until released, the choice returns once the
    // limit passes, without the probe's answer.
    std::wstring chosen = ProbeDefaultMediaFolder(L"/net/slow/share", std::chrono::milliseconds(100),
                                                  [release](const std::wstring&) {
                                                      release->Wait();
                                                      return true;
                                                  });
    EXPECT_EQ(chosen, GetUserVideosFolder());
    EXPECT_EQ(PendingFolderProbes(), 1) << "the late probe goes on by itself";
    // Once released, the probe finishes. Pump waits until the count of pending probes reaches
    // zero.
    release->Set();
    Pump([] { return PendingFolderProbes() == 0; });
    EXPECT_EQ(PendingFolderProbes(), 0) << "its end is joined";
}

TEST(RowPaths, WholePathPartsMatchAndEmptyMatchesNothing)
{
    // Paths match when they are equal, when one only adds a trailing slash, or when one lies
    // inside the other by whole components.
    EXPECT_TRUE(IsPathOfRow(L"/media/me/DVD", L"/media/me/DVD"));
    EXPECT_TRUE(IsPathOfRow(L"/media/me/DVD/", L"/media/me/DVD"));
    EXPECT_TRUE(IsPathOfRow(L"/media/me/DVD/VIDEO_TS", L"/media/me/DVD"));
    EXPECT_TRUE(IsPathOfRow(L"/media/me/DVD", L"/media/me/DVD/VIDEO_TS"));
    EXPECT_TRUE(IsPathOfRow(L"/dev/sr0", L"/dev/sr0"));
    // DVD and DVD2 share text but not a whole component, so they match in neither direction.
    EXPECT_FALSE(IsPathOfRow(L"/media/me/DVD", L"/media/me/DVD2"));
    EXPECT_FALSE(IsPathOfRow(L"/media/me/DVD2", L"/media/me/DVD"));
    EXPECT_FALSE(IsPathOfRow(L"/dev/sr0", L"/dev/sr1"));
    // An empty path on either side never matches, not even another empty path.
    EXPECT_FALSE(IsPathOfRow(L"", L"/dev/sr0"));
    EXPECT_FALSE(IsPathOfRow(L"/dev/sr0", L""));
    EXPECT_FALSE(IsPathOfRow(L"", L""));
}

class CAddMediaTest : public CWindowFixture {
protected:
    std::vector<std::wstring> Sources() const
    {
        std::vector<std::wstring> out;
        for (const CRecordedRow& row : mainPane->rows) out.push_back(row.source);
        return out;
    }
    // Pumps until at least count rows exist. Callers then check the exact count, so an extra row
    // fails there.
    void WaitForRows(size_t count) { Pump([&] { return RowCount() >= count; }); }
};

TEST_F(CAddMediaTest, AddingAFolderAddsEveryClipOfItInNameOrder)
{
    CClipFolder folder;
    Open();
    // The folder answer is set before the command is sent, so any folder request the command makes
    // gets the clip folder.
    desktop.files.folderAnswer = Utf8ToWide(folder.root);
    SendMessageW(hwnd, WM_COMMAND, 32782, 0);
    // Waits for all nine media rows. Settle then lets pending work run, so a late extra row would
    // show in the comparison.
    WaitForRows(kFolderMedia.size());
    Settle();
    // The text file reaches the handler, which refuses it.
    EXPECT_EQ(Sources(), folder.Paths(kFolderMedia));
    // Rows from a folder are plain file rows: position -1 and flags 0.
    for (const CRecordedRow& row : mainPane->rows) {
        EXPECT_EQ(row.position, -1);
        EXPECT_EQ(row.flags, 0u);
    }
    // The added folder becomes the default media folder setting.
    EXPECT_EQ(CVXMSettings::GetInstance()->DefaultMediaFolder, Utf8ToWide(folder.root));
}

TEST_F(CAddMediaTest, ChosenFilesAreAddedInDialogOrderAndTheirFolderIsKept)
{
    const auto& media = vxmtest::GetTestMedia();
    Open();
    // The corrupt file is chosen too, but only two rows are awaited and expected, so the file that
    // can't be read gives no row.
    desktop.files.openAnswer = {Utf8ToWide(media.mkv), Utf8ToWide(media.mp3), Utf8ToWide(media.corrupt)};
    SendMessageW(hwnd, WM_COMMAND, 32785, 0);
    WaitForRows(2);
    Settle();
    EXPECT_EQ(Sources(), (std::vector<std::wstring>{Utf8ToWide(media.mkv), Utf8ToWide(media.mp3)}));
    // The kept folder is media.folder, the folder of the chosen files.
    EXPECT_EQ(CVXMSettings::GetInstance()->DefaultMediaFolder, Utf8ToWide(media.folder));
    // The open request offered the all-media filter first.
    EXPECT_EQ(desktop.files.requests.back().filters.front().name, L"Media Files (all types)");
}

TEST_F(CAddMediaTest, ADroppedFileListAddsRowsWithWholeLongPaths)
{
    const auto& media = vxmtest::GetTestMedia();
    vxmtest::CTempDir dir;
    // A path well past 260 characters.
    std::string deep = dir.Path();
    while (deep.size() < 300) deep += "/a-rather-long-folder-name-" + std::to_string(deep.size());
    // The folder names before this carry the path's length at the time they were added, so each is
    // different. The loop stops once the path passes 300 characters.
    fs::create_directories(deep);
    const std::string longClip = deep + "/clip.mp4";
    fs::copy_file(media.mp4, longClip);
    // The clip's path must exceed 260 characters, the Windows MAX_PATH length.
    ASSERT_GT(longClip.size(), 260u);
    Open();
    // The window leaves page 0 and comes back before the drop; the last check shows the drop keeps
    // it on page 0.
    window->SelectPage(2);
    window->SelectPage(0);
    std::vector<std::wstring> dropped = {Utf8ToWide(media.mp3), Utf8ToWide(longClip)};
    // The drop passes the address of the path vector in WPARAM.
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    WaitForRows(2);
    EXPECT_EQ(Sources(), dropped);
    EXPECT_EQ(window->GetPage(), 0);
}

// Folders are listed off the UI thread: each keeps its place among what was
// dropped with it (its files in name order), and one that is a DVD folder (its VIDEO_TS in any case)
// still opens as a disc.
TEST_F(CAddMediaTest, DroppedFoldersKeepTheirPlaceAndADVDFolderAmongThemOpensAsADisc)
{
    const auto& media = vxmtest::GetTestMedia();
    vxmtest::CTempDir dir;
    // Accented, CJK and emoji names make every path go through conversion between UTF-8 and wide
    // strings.
    const std::string clips = dir.File("Vidéos d'été");
    fs::create_directories(clips);
    fs::copy_file(media.mp4, clips + "/🎬 clip.mp4");
    fs::copy_file(media.mp4, clips + "/Café déjà vu.mp4");
    fs::copy_file(media.mkv, clips + "/東京の夜 2.mkv");
    const std::string dvd = dir.File("DVD 夏");
    fs::create_directories(dvd + "/video_ts");
    std::ofstream(dvd + "/video_ts/VIDEO_TS.IFO") << "ifo";
    // The folder's files in name order.
    std::vector<std::wstring> expected;
    // Name order by code point puts C (0x43) before 東 (0x6771) before 🎬 (0x1F3AC). The mp3 comes
    // after the folder's files because it was dropped after the folder.
    for (const char* name : {"/Café déjà vu.mp4", "/東京の夜 2.mkv", "/🎬 clip.mp4"})
        expected.push_back(Utf8ToWide(clips + name));
    expected.push_back(Utf8ToWide(media.mp3));
    Open();
    // discResult.opened makes the disc open succeed, so the DVD folder gets its titles.
    discResult.opened = true;
    std::vector<std::wstring> dropped = {Utf8ToWide(clips), Utf8ToWide(media.mp3), Utf8ToWide(dvd)};
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    // The four rows all come from files. The disc shows only in the log, so the test also waits
    // for its titles entry.
    WaitForRows(4);
    Pump([&] { return Has(log, "main: dvd titles"); });
    EXPECT_EQ(Sources(), expected);
    // Rows already under the DVD path are removed before the disc is opened.
    EXPECT_TRUE(Has(log, "main: remove rows of " + dvd));
    EXPECT_TRUE(Has(log, "dialog: open disc " + dvd));
}

TEST_F(CAddMediaTest, FilesDroppedOnThePlayerPlayTheFirstAndQueueTheRest)
{
    Open();
    // On page 2, a drop goes to the player instead of the list.
    window->SelectPage(2);
    // log is cleared so that only the drop's entries are compared.
    log.clear();
    std::vector<std::wstring> dropped = {L"/m/one.mp4", L"/m/two.mp4", L"/m/three.mp4"};
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    Settle();
    // The first file plays and the rest queue in drop order; no row is added.
    EXPECT_EQ(log, (std::vector<std::string>{"player: play /m/one.mp4", "player: queue /m/two.mp4", "player: queue /m/three.mp4"}));
    EXPECT_EQ(RowCount(), 0u);
}

TEST_F(CAddMediaTest, PasteTakesTheFileListBeforeTheText)
{
    const auto& media = vxmtest::GetTestMedia();
    Open();
    // The clipboard holds both an address and a file list, and only the file becomes a row, with
    // flags 0.
    desktop.clipboard.ExternalChange(L"https://example.com/watch?v=1", {Utf8ToWide(media.wav)});
    EXPECT_TRUE(window->Paste(mainPane));
    WaitForRows(1);
    Settle();
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(mainPane->rows[0].source, Utf8ToWide(media.wav));
    EXPECT_EQ(mainPane->rows[0].flags, 0u);
}

TEST_F(CAddMediaTest, APastedAddressBecomesAnOnlineRowAndAPastedPathAFileRow)
{
    const auto& media = vxmtest::GetTestMedia();
    Open();
    // The address's leading spaces and trailing newline are trimmed away.
    desktop.clipboard.ExternalChange(L"  https://example.com/watch?v=42\n");
    SendMessageW(hwnd, WM_COMMAND, 32805, 0);
    WaitForRows(1);
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(mainPane->rows[0].source, L"https://example.com/watch?v=42");
    // Online rows carry flags 1 and file rows carry 0; both start at position -1.
    EXPECT_EQ(mainPane->rows[0].flags, 1u);
    EXPECT_EQ(mainPane->rows[0].position, -1);

    desktop.clipboard.ExternalChange(Utf8ToWide(media.mp3));
    EXPECT_TRUE(window->Paste(mainPane));
    WaitForRows(2);
    ASSERT_EQ(RowCount(), 2u);
    EXPECT_EQ(mainPane->rows[1].source, Utf8ToWide(media.mp3));
    EXPECT_EQ(mainPane->rows[1].flags, 0u);

    // An empty clipboard adds nothing, and Paste returns false.
    desktop.clipboard.ExternalChange(L"");
    EXPECT_FALSE(window->Paste(mainPane));
}

TEST_F(CAddMediaTest, ClipboardChangesPasteOnlyWhileMonitoringIsOn)
{
    Open();
    // While monitoring is off, a clipboard change adds no row.
    desktop.clipboard.ExternalChange(L"https://example.com/a");
    Settle();
    EXPECT_EQ(RowCount(), 0u);
    // With MonitorClipboard on, the next change pastes by itself.
    CVXMSettings::GetInstance()->MonitorClipboard = 1;
    desktop.clipboard.ExternalChange(L"https://example.com/b");
    WaitForRows(1);
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(mainPane->rows[0].source, L"https://example.com/b");
}

TEST_F(CAddMediaTest, DroppedTextBecomesAnOnlineRowOnlyWhenItIsAnAddress)
{
    Open();
    auto post = [this](const std::wstring& text) {
        // Copies text.size()+1 characters so the terminator comes along. The message is posted,
        // not sent, so the text must outlive this lambda.
        auto* copy = new wchar_t[text.size() + 1];
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
        PostMessageW(hwnd, WM_VXM_TEXT_DROPPED, 0, reinterpret_cast<LPARAM>(copy));
    };
    // Plain words give no row. Only the address does, with flags 1.
    post(L"just some words");
    post(L"https://example.com/v/7");
    WaitForRows(1);
    Settle();
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(mainPane->rows[0].source, L"https://example.com/v/7");
    EXPECT_EQ(mainPane->rows[0].flags, 1u);
}

TEST_F(CAddMediaTest, AddressesOfTheAddressDialogBecomeOnlineRowsInOrder)
{
    Open();
    // urls holds the address dialog's answer, and the rows follow its order.
    urls = {L"https://example.com/1", L"https://example.com/2"};
    SendMessageW(hwnd, WM_COMMAND, 32787, 0);
    WaitForRows(2);
    ASSERT_EQ(RowCount(), 2u);
    EXPECT_EQ(mainPane->rows[0].source, L"https://example.com/1");
    EXPECT_EQ(mainPane->rows[1].source, L"https://example.com/2");
    EXPECT_EQ(mainPane->rows[1].flags, 1u);
}

TEST_F(CAddMediaTest, ATrackFileRequestOfARowThatWentOpensNothing)
{
    Open();
    desktop.log.entries.clear();
    // Requests with the values 0x1234 and 0 name no row in the list. No recorded desktop call may
    // contain Files.Open.
    PostMessageW(hwnd, WM_VXM_ADD_AUDIO_TRACK, 0x1234, 0);
    PostMessageW(hwnd, WM_VXM_ADD_SUBTITLE, 0, 0);
    Settle();
    for (const std::wstring& call : desktop.Calls()) EXPECT_EQ(call.find(L"Files.Open"), std::wstring::npos);
}

// ---- cue sheets -------------------------------------------------------------------------------

class CCueTest : public CAddMediaTest {
protected:
    // A 6-second WAV beside the sheet.
    std::string MakeAudio(const std::string& name)
    {
        // Makes a 6-second, 440 Hz stereo WAV from ffmpeg's lavfi sine source; the last track's
        // end is checked against this length.
        const std::string wav = dir.File(name);
        EXPECT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-ac", "2", wav}));
        return wav;
    }
    std::string WriteSheet(const std::string& audioName, const std::string& tracks)
    {
        const std::string cue = dir.File("album.cue");
        // The sheet gives the album's performer and title, then names the audio file; the track
        // lines follow as given.
        std::ofstream(cue) << "PERFORMER \"The Band\"\nTITLE \"Live Album\"\nFILE \"" << audioName << "\" WAVE\n" << tracks;
        return cue;
    }
    vxmtest::CTempDir dir;
};

TEST_F(CCueTest, ACueSheetBecomesOneRowPerTrack)
{
    MakeAudio("album.wav");
    // INDEX times are mm:ss:ff, so 00:02:00 is two seconds. The tracks start at 0, 2000 and 4000
    // ms.
    const std::string cue = WriteSheet("album.wav",
                                       "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    TITLE \"Middle\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:02:00\n"
                                       "  TRACK 03 AUDIO\n    TITLE \"Closing\"\n    INDEX 01 00:04:00\n");
    Open();
    std::vector<std::wstring> dropped = {Utf8ToWide(cue)};
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    WaitForRows(3);
    Settle();
    ASSERT_EQ(RowCount(), 3u);
    const auto& rows = mainPane->rows;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(rows[i].fromCue);
        EXPECT_EQ(rows[i].source, Utf8ToWide(dir.File("album.wav")));
        // Track numbers come as text, counted from 1.
        EXPECT_EQ(rows[i].cue.trackNumber, std::to_wstring(i + 1));
        EXPECT_EQ(rows[i].cue.album, L"Live Album");
    }
    // Track 1 takes the sheet's performer; track 2 has its own PERFORMER line.
    EXPECT_EQ(rows[0].cue.performer, L"The Band");
    EXPECT_EQ(rows[1].cue.performer, L"Guest");
    EXPECT_EQ(rows[1].cue.title, L"Middle");
    EXPECT_EQ(rows[0].media->GetStartTime(), 0);
    // Each track ends where the next one starts: 0 to 2000, then 2000 to 4000.
    EXPECT_EQ(rows[0].media->GetEndTime(), 2000);
    EXPECT_EQ(rows[1].media->GetStartTime(), 2000);
    EXPECT_EQ(rows[1].media->GetEndTime(), 4000);
    // The track title becomes the output name.
    EXPECT_EQ(rows[1].media->GetOutputName(), L"Middle");
    // The last track runs to the end of the audio file.
    const int total = rows[2].media->GetClipLength() > 0 ? rows[2].media->GetEndTime() : 0;
    EXPECT_EQ(rows[2].media->GetStartTime(), 4000);
    // The last track must end within 100 ms of the 6000 ms audio. total stays 0 when the clip
    // length is unknown, which fails this check.
    EXPECT_NEAR(total, 6000, 100);
    // Adding the tracks switches to the list tab.
    EXPECT_TRUE(Has(log, "main: list tab"));
}

TEST_F(CCueTest, ATrackStartingPastTheAudiosEndIsEmptyNotNegative)
{
    MakeAudio("short.wav");
    // Track 2 starts at 9 s, past the end of the 6 s audio.
    const std::string cue = WriteSheet("short.wav",
                                       "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    TITLE \"Ghost\"\n    INDEX 01 00:09:00\n");
    Open();
    // ImportCue is called directly, and the rows are counted as soon as it returns, with no
    // pumping.
    window->ImportCue(Utf8ToWide(cue));
    ASSERT_EQ(RowCount(), 2u);
    IVXMMedia* ghost = mainPane->rows[1].media;
    EXPECT_EQ(ghost->GetStartTime(), 9000);
    // Beyond the audio, the end must not fall before the start and the duration must not be
    // negative.
    EXPECT_GE(ghost->GetEndTime(), ghost->GetStartTime());
    EXPECT_GE(ghost->GetDuration(), 0);
}

TEST_F(CCueTest, ASheetWhoseAudioIsMissingAddsNothing)
{
    // The sheet names an audio file that is never made.
    const std::string cue = WriteSheet("nowhere.wav", "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n");
    Open();
    window->ImportCue(Utf8ToWide(cue));
    EXPECT_EQ(RowCount(), 0u);
    // When nothing is added, the tab doesn't switch and the status line names the sheet by its
    // file name.
    EXPECT_FALSE(Has(log, "main: list tab"));
    EXPECT_EQ(window->GetStatusText(), L"album.cue was not added: the cue sheet gives no track that can be read");
}

// ---- drives and discs -------------------------------------------------------------------------

// Drives whose discs carry labels, some of them reading CDs only.
class CLabelledDrives : public CFakeOpticalDrives {
public:
    explicit CLabelledDrives(CFakeDesktopLog& log) : CFakeOpticalDrives(log) {}
    // ReadsDVD is false only for devices in cdOnly; every other drive reads DVDs.
    bool ReadsDVD(const std::wstring& device) override { return !cdOnly.count(device); }
    std::set<std::wstring> cdOnly;
};

TEST(DriveChoice, WithoutADVDDriveItSaysSoAndOkStaysOff)
{
    CFakeDesktopLog log;
    CLabelledDrives drives(log);
    // One drive with no mount point, and it reads CDs only.
    drives.drives = {COpticalDrive{L"/dev/sr0", L""}};
    drives.cdOnly = {L"/dev/sr0"};
    CDriveChoice choice(drives);
    choice.Fill();
    // Without a DVD-capable drive, the choice holds a single message entry, and validation, eject
    // and the device all give nothing to act on.
    EXPECT_FALSE(choice.HasDrives());
    ASSERT_EQ(choice.GetEntries().size(), 1u);
    EXPECT_EQ(choice.GetEntries()[0].text, L"No usable DVD drive found");
    EXPECT_FALSE(choice.Validate());
    EXPECT_FALSE(choice.Eject());
    EXPECT_EQ(choice.GetDevice(), L"");
}

TEST(DriveChoice, ListsDVDDrivesWithLabelsAndFollowsDiscsComingAndGoing)
{
    CFakeDesktopLog log;
    CLabelledDrives drives(log);
    // sr0 has no mount point and no label; sr1 is mounted and labelled FILMS.
    drives.drives = {COpticalDrive{L"/dev/sr0", L""}, COpticalDrive{L"/dev/sr1", L"/media/me/FILMS"}};
    drives.labels[L"/dev/sr1"] = L"FILMS";
    CDriveChoice choice(drives);
    choice.Fill();
    ASSERT_EQ(choice.GetEntries().size(), 2u);
    // Entries read "[device name] label". An unlabelled drive still ends with the space.
    EXPECT_EQ(choice.GetEntries()[0].text, L"[sr0] ");
    EXPECT_EQ(choice.GetEntries()[1].text, L"[sr1] FILMS");
    EXPECT_EQ(choice.GetSelected(), 0);
    EXPECT_FALSE(choice.IsOkEnabled()) << "the first drive is empty";
    choice.Select(1);
    EXPECT_TRUE(choice.IsOkEnabled());
    EXPECT_EQ(choice.GetDevice(), L"/dev/sr1");

    // After sr0 gets a label, its arrival notice rewrites the entry and enables OK, and the
    // selection stays on sr0.
    drives.labels[L"/dev/sr0"] = L"HOLIDAY";
    EXPECT_TRUE(choice.OnNotice(EDeviceNotice::Arrival, COpticalDrive{L"/dev/sr0", L""}));
    EXPECT_EQ(choice.GetEntries()[0].text, L"[sr0] HOLIDAY");
    EXPECT_EQ(choice.GetSelected(), 0);
    EXPECT_TRUE(choice.IsOkEnabled());

    drives.labels.erase(L"/dev/sr0");
    EXPECT_TRUE(choice.OnNotice(EDeviceNotice::RemoveComplete, COpticalDrive{L"/dev/sr0", L""}));
    // After removal, the entry drops the space as well: "[sr0]" with nothing after it.
    EXPECT_EQ(choice.GetEntries()[0].text, L"[sr0]");
    EXPECT_FALSE(choice.IsOkEnabled());
    // A notice for a device not in the list returns false.
    EXPECT_FALSE(choice.OnNotice(EDeviceNotice::Arrival, COpticalDrive{L"/dev/sr7", L""}));
    // Eject still succeeds and is logged when sr0 holds no disc.
    drives.states[L"/dev/sr0"] = EDiscState::NoDisc;
    EXPECT_TRUE(choice.Eject());
    EXPECT_EQ(log.entries.back(), L"Drives.Eject: /dev/sr0");
}

TEST_F(CAddMediaTest, AChosenDriveOpensAsADiscAfterItsOldRowsGo)
{
    Open();
    // chosenDrive is the drive choice's answer, and opened makes the disc open succeed.
    chosenDrive = L"/dev/sr0";
    discResult.opened = true;
    SendMessageW(hwnd, WM_COMMAND, 32780, 0);
    // The order is checked: ask for the drive, remove the device's old rows, open the disc, then
    // list its titles.
    EXPECT_EQ(log, (std::vector<std::string>{"dialog: drive", "main: remove rows of /dev/sr0", "dialog: open disc /dev/sr0",
                                             "main: dvd titles"}));
    // An audio CD hands its tracks over.
    log.clear();
    // audioCD turns the result into CD tracks instead of DVD titles.
    discResult.audioCD = true;
    SendMessageW(hwnd, WM_COMMAND, 32780, 0);
    EXPECT_TRUE(Has(log, "main: cd tracks"));
    // Cancelled choice: nothing opens.
    log.clear();
    // An empty chosenDrive stands for a cancelled choice, so only the drive dialog is logged.
    chosenDrive.clear();
    SendMessageW(hwnd, WM_COMMAND, 32780, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog: drive"}));
}

TEST_F(CAddMediaTest, ADiscThatCannotBeReadSaysSoUnlessTheUserSkipped)
{
    Open();
    chosenDrive = L"/dev/sr0";
    // A failed open that wasn't skipped ends with a message that includes the title-information
    // error.
    discResult.opened = false;
    SendMessageW(hwnd, WM_COMMAND, 32780, 0);
    EXPECT_FALSE(Has(log, "main: dvd titles"));
    ASSERT_FALSE(desktop.Calls().empty());
    EXPECT_NE(desktop.Calls().back().find(L"Can not get DVD title information"), std::wstring::npos);
    desktop.log.entries.clear();
    // cancelled marks the open as skipped by the user, and then no message box appears.
    discResult.cancelled = true;
    SendMessageW(hwnd, WM_COMMAND, 32780, 0);
    for (const std::wstring& call : desktop.Calls()) EXPECT_EQ(call.find(L"MessageBox"), std::wstring::npos);
}

TEST_F(CAddMediaTest, ADiscArrivingOnTheConverterPageOpens)
{
    // The drive is listed before Open, so the window knows it when the notice comes.
    desktop.drives.drives = {COpticalDrive{L"/dev/sr0", L"/media/me/DISC"}};
    Open();
    discResult.opened = true;
    // The drives' notice reaches the window by itself.
    desktop.drives.Notice(EDeviceNotice::Arrival, L"/dev/sr0");
    // The arrival notice alone, with no command, goes through the same remove, open and titles
    // steps.
    EXPECT_TRUE(Has(log, "main: remove rows of /dev/sr0"));
    EXPECT_TRUE(Has(log, "dialog: open disc /dev/sr0"));
    EXPECT_TRUE(Has(log, "main: dvd titles"));
}

}  // namespace

// ---- the disc-open window ---------------------------------------------------------------------

class CDVDOpenTest : public ::testing::Test {
protected:
    // Runs the window modally; the code it closed with.
    UINT Run(CDVDOpenDlgUI& dialog, const std::function<void(CDVDOpenDlgUI&)>& whileOpen = {})
    {
        ResetUIQuit();
        // A failed Create returns 9999, which matches none of the expected close codes, so the
        // test fails.
        if (!dialog.Create(nullptr, L"VXMDVDOpenDlg", WS_POPUP | WS_VISIBLE, 0)) return 9999;
        if (whileOpen) {
            CDVDOpenDlgUI* d = &dialog;
            // whileOpen runs 50 ms later from the event loop, once ShowModal is running. The
            // window is captured by pointer because it outlives that loop.
            QTimer::singleShot(50, [d, whileOpen] { whileOpen(*d); });
        }
        UINT code = dialog.ShowModal();
        // JoinWorker waits for the analysis thread before the results are read.
        dialog.JoinWorker();
        return code;
    }
};

TEST_F(CDVDOpenTest, AnAnalysedDVDClosesTheWindowWithItsResult)
{
    CScriptedDVD dvd;
    CScriptedDisc disc;
    CDVDOpenDlgUI dialog(L"/dev/sr0", &dvd, &disc);
    EXPECT_EQ(Run(dialog), 0u);
    EXPECT_EQ(dialog.GetOpenResult(), 0);
    EXPECT_FALSE(dialog.IsAudioCD());
    EXPECT_FALSE(dialog.WasCancelled());
    EXPECT_NE(dvd.openThread, std::this_thread::get_id()) << "the analysis runs beside the UI thread";
}

TEST_F(CDVDOpenTest, NoDVDButReadableTracksIsAnAudioCD)
{
    CScriptedDVD dvd;
    // titles -1 gives a DVD analysis that finds nothing, so the audio CD check follows.
    dvd.titles = -1;
    CScriptedDisc disc;
    disc.opens = true;
    CDVDOpenDlgUI dialog(L"/dev/sr0", &dvd, &disc);
    EXPECT_EQ(Run(dialog), 0u);
    EXPECT_TRUE(dialog.IsAudioCD());
    // The CD reader was given the same device.
    EXPECT_EQ(disc.drive, L"/dev/sr0");
}

TEST_F(CDVDOpenTest, NeitherDVDNorCDEndsTheWindowWithoutADisc)
{
    CScriptedDVD dvd;
    dvd.titles = -1;
    CScriptedDisc disc;
    CDVDOpenDlgUI dialog(L"/dev/sr0", &dvd, &disc);
    EXPECT_EQ(Run(dialog), 0u);
    EXPECT_FALSE(dialog.IsAudioCD());
    // When neither reader works, the open result is -1 and the disc is no CD, but the window still
    // closes with 0.
    EXPECT_EQ(dialog.GetOpenResult(), -1);
}

TEST_F(CDVDOpenTest, SkipCancelsTheAnalysisAndTheWindowWaitsForItsEnd)
{
    CScriptedDVD dvd;
    // waitForCancel keeps the analysis running until it is cancelled, so only the skip can end it.
    dvd.waitForCancel = true;
    CScriptedDisc disc;
    CDVDOpenDlgUI dialog(L"/dev/sr0", &dvd, &disc);
    UINT code = Run(dialog, [](CDVDOpenDlgUI& d) {
        // A click notice from a button carrying the Skip button's name goes to Notify, which
        // matches the sender by name.
        CButtonUI skip;
        skip.SetName(L"ID_BUTTON_DVDOPEN_SKIP");
        TNotifyUI msg;
        msg.sType = L"click";
        msg.pSender = &skip;
        d.Notify(msg);
    });
    // The window closes with 0 once the cancelled analysis ends, and the open result is -1.
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(dvd.cancelled);
    EXPECT_TRUE(dialog.WasCancelled());
    EXPECT_EQ(dialog.GetOpenResult(), -1);
}

// ---- with the program's own panes -------------------------------------------------------------

using AddMediaRoad = CProgramPanesTest;

TEST_F(AddMediaRoad, DroppedFilesAndAPastedAddressBecomeRowsOfTheConverterList)
{
    const auto& media = vxmtest::GetTestMedia();
    // The counts are taken relative to whatever the list already holds.
    const int before = list->GetCount();

    std::vector<std::wstring> dropped = {Utf8ToWide(media.mp4), Utf8ToWide(media.mp3)};
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    Pump([&] { return list->GetCount() >= before + 2; });
    EXPECT_EQ(list->GetCount(), before + 2);

    desktop.clipboard.ExternalChange(L"https://example.com/watch?v=road");
    // Pasting into the program's own pane adds the address as a row.
    EXPECT_TRUE(window->Paste(pane));
    Pump([&] { return list->GetCount() >= before + 3; });
    EXPECT_EQ(list->GetCount(), before + 3);
}

TEST(DriveChoiceWindow, ShowsTheChoiceAndFollowsANotice)
{
    CFakeDesktopLog log;
    CLabelledDrives drives(log);
    drives.drives = {COpticalDrive{L"/dev/sr0", L""}};
    ResetUIQuit();
    {
        CDlgSelectDVD dialog(drives);
        ASSERT_NE(dialog.Create(nullptr, L"VXMSelectDVDDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
        CPaintManagerUI* pm = dialog.GetPaintManager();
        auto* combo = dynamic_cast<CComboUI*>(pm->FindControl(L"IDC_COMBO_DRIVES"));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->GetCount(), 1);
        // Same entry text as CDriveChoice: the empty label leaves a trailing space.
        EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"[sr0] ");
        EXPECT_FALSE(pm->FindControl(L"IDOK")->IsEnabled());
        // Eject is on while OK is off: the drive exists but its disc has no label yet.
        EXPECT_TRUE(pm->FindControl(L"IDC_BUTTON_EJECT")->IsEnabled());

        // A disc arrives: its label shows and OK can be pressed.
        drives.labels[L"/dev/sr0"] = L"HOLIDAY";
        // The notice goes through the fake drives to the open window, which updates the combo
        // entry and OK.
        drives.Notice(EDeviceNotice::Arrival, L"/dev/sr0");
        EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"[sr0] HOLIDAY");
        EXPECT_TRUE(pm->FindControl(L"IDOK")->IsEnabled());
        dialog.DestroyWindow();
        // PumpPending lets the destroyed window's pending events run before the next window is
        // made.
        PumpPending();
    }
    {
        // Now the only drive reads CDs only.
        drives.cdOnly = {L"/dev/sr0"};
        CDlgSelectDVD dialog(drives);
        ASSERT_NE(dialog.Create(nullptr, L"VXMSelectDVDDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
        CPaintManagerUI* pm = dialog.GetPaintManager();
        auto* combo = dynamic_cast<CComboUI*>(pm->FindControl(L"IDC_COMBO_DRIVES"));
        ASSERT_NE(combo, nullptr);
        // The combo shows the message entry and is disabled, and so are OK and the load button.
        EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"No usable DVD drive found");
        EXPECT_FALSE(combo->IsEnabled());
        EXPECT_FALSE(pm->FindControl(L"IDOK")->IsEnabled());
        EXPECT_FALSE(pm->FindControl(L"IDC_BUTTON_LOAD")->IsEnabled());
        dialog.DestroyWindow();
        PumpPending();
    }
    ResetUIQuit();
}
