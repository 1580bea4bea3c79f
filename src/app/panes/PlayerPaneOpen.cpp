// The player page: what enters the play list (files, folders, DVD sources,
// drops), playing an entry, and the player menu's entries.
#include "PlayerPaneUI.h"

#include "AppStartup.h"
#include "IVXMMedia.h"
#include "MenuCommandIds.h"
#include "MediaFileTypes.h"
#include "VXMGlobal.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "WaitCursor.h"
#include "Log.h"
#include "PlayerFolderScan.h"
#include "platform/text.h"
#include "ui/UILanguage.h"
#include "ui/UIList.h"
#include "ui/UIMenu.h"
#include "ui/desktop/Desktop.h"
#include "ui/desktop/IFileChooser.h"
#include "ui/desktop/IScreens.h"

#include <QWidget>

namespace {

// Category name under which this file's LogError and LogInfo calls report.
const char* const kCategory = "CPlayerPaneUI";
// The folder walk's result, to the pane's own message target.
constexpr UINT WM_VXM_PLAYER_FOLDER_SCANNED = WM_USER + 1;

std::wstring ParentFolder(const std::wstring& path)
{
    // Only '/' counts as a separator. A slash at index 0 also yields an empty result, so
    // "/home/a/b.mp4" gives "/home/a", while "/b.mp4" and "b.mp4" both give "".
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos || slash == 0 ? std::wstring() : path.substr(0, slash);
}

}  // namespace

// Builds one list row for the Playlist entry at `index`. It is skipped when there is no list
// control or At yields no entry. The row shows the display name, or the path when the name is
// empty, and always carries the path as its tooltip. If the list refuses the row, the row is
// deleted here because nothing else holds it.
void CPlayerPaneUI::AddPlaylistRow(int index)
{
    const PlaylistEntry* entry = Playlist.At(index);
    if (!m_playlist || !entry) return;
    auto* row = new CListLabelElementUI;
    row->SetToolTip(entry->Path);
    row->SetText(entry->DisplayName.empty() ? entry->Path : entry->DisplayName);
    row->SetFixedHeight(24);
    row->SetAttribute(L"textpadding", L"8,0,4,0");
    if (!m_playlist->Add(row)) {
        delete row;
        return;
    }
    m_playlist->NeedUpdate();
}

void CPlayerPaneUI::SelectRow(int index)
{
    // Bounds are checked against the list control's row count, not against Playlist, so an index
    // the list does not have is ignored.
    if (m_playlist && index >= 0 && index < m_playlist->GetCount()) m_playlist->SelectItem(index, false);
}

void CPlayerPaneUI::AddPendingToPlaylist()
{
    // Playlist.Add returns the indices it added, and each gets one row, so rows and Playlist
    // entries stay at matching indices.
    for (int index : Playlist.Add(PendingFiles)) AddPlaylistRow(index);
    // CurrentPath and the selected row follow the playlist's current entry only when the first
    // pending path is non-empty. Pending files are always dropped afterwards, so a later call
    // never adds them twice.
    if (!PendingFiles.empty() && !PendingFiles.front().empty()) {
        if (const PlaylistEntry* entry = Playlist.Current()) CurrentPath = entry->Path;
        SelectRow(Playlist.CurrentIndex());
    }
    PendingFiles.clear();
}

void CPlayerPaneUI::OpenAndPlay(const std::wstring& path, double startSeconds)
{
    // The previous current path is read before the pending files are added, so a change of current
    // entry can be told from the same entry staying current.
    if (!path.empty()) PendingFiles.push_back(path);
    std::wstring previous;
    const bool hadEntry = Playlist.Current() != nullptr;
    if (hadEntry) previous = Playlist.Current()->Path;
    // An empty `path` with nothing pending is not played: Start is not reached.
    if (PendingFiles.empty()) return;
    AddPendingToPlaylist();
    // The old run is stopped and its length, size and disc state reset only when an entry was
    // current before and the current path has now changed. A first open skips this.
    if (hadEntry && CurrentPath != previous) {
        ResetMediaInfo();
        StopPlayback();
    }
    if (PlaylistEntry* entry = Playlist.Current())
        entry->ResumeSeconds = startSeconds > 0 ? static_cast<int64_t>(startSeconds) : 0;
    Start();
}

void CPlayerPaneUI::AddDroppedFile(const std::wstring& path)
{
    // A dropped file joins the list without being played. The current index is saved and restored
    // because AddPendingToPlaylist may move it to the added entry.
    if (path.empty()) return;
    PendingFiles.push_back(path);
    const int current = Playlist.CurrentIndex();
    AddPendingToPlaylist();
    Playlist.SetCurrentIndex(current);
}

void CPlayerPaneUI::PlayEntry(int index)
{
    // An index At does not know is ignored. Otherwise CurrentPath is set before the old run is
    // stopped and Start is called, so the new entry is the one that starts.
    const PlaylistEntry* entry = Playlist.At(index);
    if (!entry) return;
    SelectRow(index);
    Playlist.SetCurrentIndex(index);
    CurrentPath = entry->Path;
    ResetMediaInfo();
    StopPlayback();
    Start();
}

void CPlayerPaneUI::PlayPrevious()
{
    // The list's selection wins over Playlist's current index when a row is selected. With row 3
    // selected, entry 2 plays; at index 0 nothing happens.
    const int selected = m_playlist && m_playlist->GetCurSel() >= 0 ? m_playlist->GetCurSel() : Playlist.CurrentIndex();
    if (selected > 0) PlayEntry(selected - 1);
}

void CPlayerPaneUI::PlayNext()
{
    // With 5 entries and row 4 selected, 4 + 1 < 5 fails and nothing plays, so the last entry has
    // no next.
    const int selected = m_playlist && m_playlist->GetCurSel() >= 0 ? m_playlist->GetCurSel() : Playlist.CurrentIndex();
    if (selected + 1 < static_cast<int>(Playlist.Size())) PlayEntry(selected + 1);
}

void CPlayerPaneUI::RemoveSelectedEntry()
{
    // Refused while a folder walk runs, because the walk's result is still to be added at the
    // indices the list holds now.
    if (m_scanning || !m_playlist) return;
    const int selected = m_playlist->GetCurSel();
    if (!Playlist.At(selected)) return;
    // Playback stops and full screen is left even when the removed row is not the playing entry.
    StopPlayback();
    LeaveFullScreen();
    // The same index is removed from Playlist and from the list control, which keeps rows and
    // entries aligned.
    Playlist.Remove(selected);
    m_playlist->RemoveAt(selected);
    const PlaylistEntry* current = Playlist.Current();
    CurrentPath = current ? current->Path : std::wstring();
    SelectRow(Playlist.CurrentIndex());
    // Re-applying the same state refreshes the enabled buttons, for example previous and next
    // after the list shrank.
    SetPlayState(PlayState);
}

void CPlayerPaneUI::ClearPlaylist()
{
    // Like removal, clearing waits until a folder walk has delivered its result.
    if (m_scanning) return;
    StopPlayback();
    LeaveFullScreen();
    Playlist.Clear();
    if (m_playlist) m_playlist->RemoveAll();
    CurrentPath.clear();
    SetPlayState(PlayState);
}

void CPlayerPaneUI::OpenFiles()
{
    // Needs the desktop's file chooser service. The two numbers passed to SendUsageAction are kept
    // as they stand.
    if (m_scanning || !Desktop().files) return;
    SendUsageAction(32, 90);
    CVXMSettings* settings = CVXMSettings::GetInstance();
    CFileRequest request;
    request.owner = PaintWindow();
    request.filters = MediaFileFilters();
    request.multiSelect = true;
    if (settings) request.folder = settings->DefaultMediaFolder;
    const std::vector<std::wstring> chosen = Desktop().files->OpenFiles(request);
    // A cancelled chooser, or an empty first name, leaves the playlist and the remembered folder
    // untouched.
    if (chosen.empty() || chosen.front().empty()) return;
    CWaitCursor wait;
    PendingFiles.clear();
    // The remembered folder becomes the first chosen file's folder. ParentFolder may return empty,
    // which is stored as is.
    if (settings) settings->DefaultMediaFolder = ParentFolder(chosen.front());
    PendingFiles = chosen;
    // The chosen files replace the pending list; the empty path makes OpenAndPlay add only these
    // files.
    OpenAndPlay(std::wstring(), 0.0);
}

void CPlayerPaneUI::OpenDVDFolder()
{
    if (m_scanning || !Desktop().files) return;
    CVXMSettings* settings = CVXMSettings::GetInstance();
    // The chooser's title is string 115 of the current UI language.
    const std::wstring title = CLanguageManager::GetInstance()->LoadStringW(115);
    const std::wstring folder =
        Desktop().files->ChooseFolder(PaintWindow(), title, settings ? settings->DefaultMediaFolder : std::wstring());
    if (folder.empty()) return;
    if (settings) settings->DefaultMediaFolder = folder;
    // A folder with a DVD structure plays as a disc. Any other folder is walked for media files in
    // the background.
    if (IsDVDFolder(folder)) {
        CWaitCursor wait;
        PlayDisc(folder);
        return;
    }
    OpenMediaFolder(folder);
}

void CPlayerPaneUI::OpenMediaFolder(const std::wstring& folder)
{
    // Only one walk runs at a time; a second request while one runs is ignored.
    if (m_scanning) return;
    // Nothing else opens, removes or clears until the walk's result came.
    m_scanning = true;
    m_scanCursor = std::make_unique<CWaitCursor>();
    // The message window lives on the GUI thread, so the walk's result reaches OnFolderScanned
    // there and not on the worker thread.
    m_scanTarget = std::make_unique<CMessageWindow>([this](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != WM_VXM_PLAYER_FOLDER_SCANNED) return 0;
        // The posted vector was allocated by the worker; taking it into a unique_ptr frees it
        // here. A null lParam counts as nothing found.
        std::unique_ptr<std::vector<std::wstring>> found(reinterpret_cast<std::vector<std::wstring>*>(lParam));
        OnFolderScanned(found ? std::move(*found) : std::vector<std::wstring>());
        return 0;
    });
    const HWND target = m_scanTarget->Get();
    const bool started = m_scanThread.Start(
        [folder, target, entered = m_folderWalkHook](CMessageThread& self) {
            auto found =
                std::make_unique<std::vector<std::wstring>>(ScanFolderForMedia(folder, self.StopEvent(), entered));
            PostMessagePayload(target, WM_VXM_PLAYER_FOLDER_SCANNED, 0, found);
        },
        [target](const std::string& what) {
            // The walk ends with nothing found: the pane stops waiting for it.
            LogError(kCategory, "The walk of a folder failed: %s", what.c_str());
            auto none = std::make_unique<std::vector<std::wstring>>();
            PostMessagePayload(target, WM_VXM_PLAYER_FOLDER_SCANNED, 0, none);
        });
    // If the thread never started, the result is delivered at once, which clears m_scanning and
    // the wait cursor again.
    if (!started) OnFolderScanned({});
}

void CPlayerPaneUI::OnFolderScanned(std::vector<std::wstring> found)
{
    // The worker has posted its last message before this runs, so the join only waits for the
    // thread to finish.
    m_scanThread.Join();
    m_scanning = false;
    m_scanCursor.reset();
    if (found.empty()) {
        LogInfo(kCategory, "The folder holds no media file the player plays");
        return;
    }
    // The found files replace the pending list and play like files picked in the chooser.
    PendingFiles = std::move(found);
    OpenAndPlay(std::wstring(), 0.0);
}

void CPlayerPaneUI::OpenDVDDrive()
{
    // m_chooseDrive asks for a drive; an empty answer means none was chosen.
    if (m_scanning || !m_chooseDrive) return;
    const std::wstring device = m_chooseDrive(PaintWindow());
    if (!device.empty()) PlayDisc(device);
}

void CPlayerPaneUI::OpenDVDImage()
{
    if (m_scanning || !Desktop().files) return;
    CFileRequest request;
    request.owner = PaintWindow();
    request.filters = DVDImageFileFilters();
    if (CVXMSettings* settings = CVXMSettings::GetInstance()) request.folder = settings->DefaultMediaFolder;
    const std::vector<std::wstring> chosen = Desktop().files->OpenFiles(request);
    // Only the first chosen image is played, as a disc.
    if (!chosen.empty() && !chosen.front().empty()) PlayDisc(chosen.front());
}

void CPlayerPaneUI::PlayDisc(const std::wstring& source)
{
    // Pending files are dropped so only the disc address enters the playlist.
    PendingFiles.clear();
    DiscDevice = source;
    while (DiscDevice.size() > 1 && DiscDevice.back() == L'/') DiscDevice.pop_back();
    OpenAndPlay(L"dvdnav://", 0.0);
}

void CPlayerPaneUI::PlayMedia(IVXMMedia* media, double startSeconds)
{
    if (!media || m_scanning) return;
    // Kind 1 is cast to a DVD title and played as a disc from its path, so `startSeconds` is not
    // used there. Kind 2 is cast to a disc audio track and sets DiscDevice before opening its
    // source path. Every other kind opens its source path at `startSeconds`.
    switch (media->GetMediaKind()) {
    case 1: PlayDisc(static_cast<IVXMDVDTitle*>(media)->GetDiscPath()); break;
    case 2:
        DiscDevice = static_cast<IVXMDiscAudiotrack*>(media)->GetDrivePath();
        OpenAndPlay(media->GetSourcePath(), startSeconds);
        break;
    default: OpenAndPlay(media->GetSourcePath(), startSeconds); break;
    }
}

double CPlayerPaneUI::CountedLength()
{
    PlaylistEntry* entry = Playlist.Current();
    if (!entry || entry->Path != CurrentPath) return 0.0;
    if (entry->CountedSeconds < 0.0) {
        // Zero is stored before probing, so a missing file or a failed probe is not tried again;
        // it stays at 0.
        entry->CountedSeconds = 0.0;
        // Files only: an address is not read here a second time.
        if (!IsExistingFile(entry->Path)) return 0.0;
        if (IVXMMedia* media = CreateVXMMediaObject(nullptr)) {
            media->SetSourcePath(entry->Path);
            // GetDuration is in milliseconds: 90500 becomes 90.5 seconds.
            if (media->Probe() >= 0) entry->CountedSeconds = media->GetDuration() / 1000.0;
            media->Release();
        }
    }
    return entry->CountedSeconds;
}

void CPlayerPaneUI::LoadSubtitleFile()
{
    if (!Desktop().files) return;
    CFileRequest request;
    request.owner = PaintWindow();
    request.filters = SubtitleFileFilters();
    const std::vector<std::wstring> chosen = Desktop().files->OpenFiles(request);
    if (chosen.empty() || chosen.front().empty()) return;
    // SelectSubtitle(-1) is issued before the chosen file is loaded.
    SelectSubtitle(-1);
    LoadSubtitleFile(chosen.front());
}

void CPlayerPaneUI::ShowOpenMenu()
{
    // Pops up the player menu's first submenu below the open button. The anchor is 3 pixels above
    // the button's bottom, mapped to global coordinates, and x is clamped to the screens; the list
    // is empty when there is no screen service.
    CMenu* open = PlayerMenu ? PlayerMenu->GetSubMenu(0) : nullptr;
    CControlUI* button = Find(L"ID_BTN_PLAYER_OPEN_MENU");
    CWindowWnd* window = CWindowWnd::FromHandle(PaintWindow());
    if (!open || !button || !window || !window->GetWidget()) return;
    const RECT& rc = button->GetPos();
    const QPoint at = window->GetWidget()->mapToGlobal(QPoint(rc.left, rc.bottom - 3));
    const std::vector<CScreenInfo> screens = Desktop().screens ? Desktop().screens->List() : std::vector<CScreenInfo>{};
    TrackPopupMenu(open, TPM_RIGHTBUTTON, ClampPopupX(screens, at.x(), at.y()), at.y(), PaintWindow());
}

void CPlayerPaneUI::UpdatePlayerMenu(CMenu* menu)
{
    // Without an argument the pane's own player menu is updated; with neither, nothing is.
    if (!menu) menu = PlayerMenu;
    if (!menu) return;
    const bool playing = PlayState == PLAY_STATE_PLAYING;
    const bool paused = PlayState == PLAY_STATE_PAUSED;
    const bool running = playing || paused;
    // While loading, only the transport, full screen and topmost items are disabled; the
    // add-to-converter item keeps its last state.
    if (LoadingShown) {
        for (UINT id : {ID_PLAYER_PLAY, ID_PLAYER_PAUSE, ID_PLAYER_STOP, ID_PLAYER_FULLSCREEN, ID_PLAYER_TOPMOST})
            menu->Enable(id, false);
    } else {
        menu->Enable(ID_PLAYER_ADD_TO_CONVERTER, PlayState != PLAY_STATE_IDLE);
        menu->Enable(ID_PLAYER_PLAY, paused || PlayState == PLAY_STATE_STOPPED);
        menu->Enable(ID_PLAYER_PAUSE, playing);
        for (UINT id : {ID_PLAYER_STOP, ID_PLAYER_FULLSCREEN, ID_PLAYER_TOPMOST}) menu->Enable(id, running);
    }
    if (CMenu* play = menu->GetSubMenu(1)) {
        // Positions 7 and 8 of submenu 1 follow the running state like the stop item.
        play->Enable(7, running, EMenuBy::Position);
        play->Enable(8, running, EMenuBy::Position);
    }
    menu->Check(ID_PLAYER_FULLSCREEN, m_mediaPlayer && m_mediaPlayer->FullScreen);
    menu->Check(ID_PLAYER_TOPMOST, AlwaysOnTop);
    menu->Check(ID_PLAYER_PLAYLIST, m_playlistLayout && m_playlistLayout->IsVisible());
    // Zoom factor 0 checks the fit item; each other factor checks its own item. Factors are
    // compared exactly, so a factor not in this table checks none.
    static const std::pair<double, UINT> kZoom[] = {{0.0, ID_PLAYER_ZOOM_FIT}, {0.5, 32915}, {1.0, 32916}, {1.5, 32917},
                                                    {2.0, 32918},              {3.0, 32919}, {4.0, 32920}};
    for (const auto& [factor, id] : kZoom) menu->Check(id, ZoomFactor == factor);
    menu->Check(ID_PLAYER_RATIO_AUTO, AspectMode == 0);
    // Aspect modes 1 to 9 map to consecutive ids from ID_PLAYER_RATIO_1_1: mode 3 checks
    // ID_PLAYER_RATIO_1_1 + 2.
    for (int mode = 1; mode <= 9; ++mode) menu->Check(ID_PLAYER_RATIO_1_1 + static_cast<UINT>(mode - 1), AspectMode == mode);
    static const int kDeinterlace[] = {0, 1, 4, 7, 8, 9, 11};
    // The i-th deinterlace item stands for the i-th mode in kDeinterlace: DeinterlaceMode 4 checks
    // ID_PLAYER_DEINTERLACE_FIRST + 2.
    for (UINT i = 0; i < 7; ++i) menu->Check(ID_PLAYER_DEINTERLACE_FIRST + i, DeinterlaceMode == kDeinterlace[i]);
    for (UINT i = 0; i < 6; ++i) menu->Check(kPlayerVideoOutputIds[i], VideoOutputMode == static_cast<int>(i));
    static const int kRotate[] = {-1, 1, 2, 4, 3};
    // In the same way RotateMode 4 checks ID_PLAYER_ROTATE_FIRST + 3 and mode 3 checks + 4. Mode
    // -1 checks the first item.
    for (UINT i = 0; i < 5; ++i) menu->Check(ID_PLAYER_ROTATE_FIRST + i, RotateMode == kRotate[i]);
    for (UINT i = 0; i < 3; ++i) menu->Check(ID_PLAYER_CHANNELS_FIRST + i, ChannelMode == static_cast<int>(i));
    menu->Check(ID_PLAYER_MUTE, Muted);
    // Unlike the toolbar buttons' actions, these use Playlist's current index and ignore the list
    // selection.
    menu->Enable(ID_PLAYER_PREVIOUS, Playlist.CurrentIndex() > 0);
    menu->Enable(ID_PLAYER_NEXT, Playlist.CurrentIndex() + 1 < static_cast<int>(Playlist.Size()));

    // The track and title lists of the running player, in key order.
    const CMplayerTable audio = Player ? Player->Output().GetAudioTracks() : CMplayerTable{};
    const CMplayerTable subtitles = Player ? Player->Output().GetSubtitleTracks() : CMplayerTable{};
    const CMplayerTable titles = Player ? Player->Output().GetDvdTitles() : CMplayerTable{};
    // The list holding `fixedId` gets one entry per table row; where it is a
    // popup of a popup ("Audio Tracks"), it is enabled when there is a row.
    auto fill = [menu](UINT fixedId, UINT firstId, UINT count, const CMplayerTable& rows, int chosen, const wchar_t* format) {
        CMenu* list = menu->FindOwner(fixedId);
        if (!list) return;
        // Removal runs from the last position down, so removing one item does not shift the
        // positions still to be visited.
        for (int i = list->GetItemCount() - 1; i >= 0; --i) {
            const UINT id = static_cast<UINT>(list->GetItemId(i));
            if (id >= firstId && id < firstId + count) list->Remove(static_cast<UINT>(i), EMenuBy::Position);
        }
        UINT position = 0;
        for (const auto& [key, text] : rows) {
            if (position >= count) break;
            list->AppendCommand(firstId + position, FormatW(format, key, text.c_str()));
            list->Check(firstId + position, key == chosen);
            ++position;
        }
        // The menu and its submenu 1 are searched two levels deep for the item whose popup is
        // `list`; that item is enabled when there are rows.
        for (CMenu* parent : {menu, menu->GetSubMenu(1)}) {
            if (!parent) continue;
            for (int i = 0; i < parent->GetItemCount(); ++i)
                if (CMenu* sub = parent->GetSubMenu(i))
                    for (int j = 0; j < sub->GetItemCount(); ++j)
                        if (sub->GetSubMenu(j) == list) sub->Enable(static_cast<UINT>(j), !rows.empty(), EMenuBy::Position);
        }
    };
    // A key of 2 with text "eng" reads "2 - eng". The entry whose key equals AudioId is checked.
    fill(ID_PLAYER_AUDIO_DEFAULT, ID_AUDIO_TRACK_FIRST, kAudioTrackCount, audio, AudioId, L"%d - %ls");
    fill(ID_PLAYER_SUBTITLE_DEFAULT, ID_SUBTITLE_TRACK_FIRST, kSubtitleTrackCount, subtitles, SubtitleId, L"%d - %ls");
    fill(ID_PLAYER_DVD_MENU, ID_DVD_TITLE_FIRST, kDVDTitleCount, titles, CurrentDvdTitle, L"Title %d (%ls)");
    // The DVD menu item is enabled only while a disc plays.
    if (CMenu* dvd = menu->FindOwner(ID_PLAYER_DVD_MENU)) dvd->Enable(ID_PLAYER_DVD_MENU, IsDisc);
    // AudioId -1 checks the default audio item. SubtitleId -2 checks the default subtitle item and
    // -1 the hide item; other ids check a listed track.
    menu->Check(ID_PLAYER_AUDIO_DEFAULT, AudioId == -1);
    menu->Check(ID_PLAYER_SUBTITLE_DEFAULT, SubtitleId == -2);
    menu->Check(ID_PLAYER_SUBTITLE_HIDE, SubtitleId == -1);
}
