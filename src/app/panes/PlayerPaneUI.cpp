/*
 * Runs the player page: it builds its controls from a skin, routes toolbar presses through a table
 * of button names and handles the paint manager's notifications in Notify. The player process's
 * answers arrive as posted events, which OnPlayerEvent turns into length, position, video size and
 * DVD state. A position timer polls the running player and moves the slider and time label; when
 * the process has ended, its queued events are handled before playback stops. SetPlayState and
 * SetLoading keep the enabled controls in step with PlayState and the loading ring. Full screen,
 * zoom and always-on-top change the layouts and the main window's widget.
 */
#include "PlayerPaneUI.h"

#include "Log.h"
#include "MPlayerEvents.h"
#include "MPlayerParser.h"
#include "PaneSkin.h"
#include "PlayerCommands.h"
#include "VXMGlobal.h"
#include "VXMSettings.h"
#include "platform/text.h"
#include "ui/UICircularProgress.h"
#include "ui/UICombo.h"
#include "ui/UIDlgBuilder.h"
#include "ui/UILabel.h"
#include "ui/UIList.h"
#include "ui/UIProgress.h"
#include "ui/desktop/Desktop.h"
#include "ui/desktop/IScreens.h"

#include <QCursor>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <random>

namespace {

// Category name under which this file's log calls report.
const char* const kCategory = "CPlayerPaneUI";

// "hh:mm:ss.t" of seconds (tenths truncated).
std::wstring ClockText(double seconds)
{
    // The negated comparison also catches NaN, so NaN and negative seconds both show as zero.
    if (!(seconds >= 0.0)) seconds = 0.0;
    // Tenths are truncated: 3725.67 seconds gives 37256 tenths and 3725 whole seconds, shown as
    // "01:02:05.6". Hours are not capped at two digits.
    const long long tenths = static_cast<long long>(seconds * 10.0);
    const long long whole = tenths / 10;
    return FormatW(L"%02lld:%02lld:%02lld.%01lld", whole / 3600, whole / 60 % 60, whole % 60, tenths % 10);
}

}  // namespace

// The manager given here is preferred over m_manager when the skin is built, and it is the one the
// notifier is removed from.
CPlayerPaneUI::CPlayerPaneUI(CPaintManagerUI* manager) : m_paintManager(manager) {}

CPlayerPaneUI::~CPlayerPaneUI()
{
    // A folder walk still running is dropped with its result.
    m_scanTarget.reset();
    m_scanThread.Stop();
    m_scanThread.Join();
    StopPlayer(Player);
    // The video window goes with the controls, after this pane's members:
    // nothing may call back into the pane then.
    if (m_mediaPlayer) m_mediaPlayer->SetBeforeWindowDestroyed(nullptr);
    if (m_manager) m_manager->KillTimer(this, kPositionTimer);
    if (m_paintManager) m_paintManager->RemoveNotifier(this);
}

void* CPlayerPaneUI::GetInterface(const std::wstring& name)
{
    if (name == L"PlayerPaneUI") return this;
    return CVerticalLayoutUI::GetInterface(name);
}

void CPlayerPaneUI::DoInit()
{
    // From here on Notify receives the manager's notifications.
    if (m_manager) m_manager->AddNotifier(this);
}

void CPlayerPaneUI::DoEvent(TEventUI& event)
{
    // The position timer's tick refreshes the slider and clock; the event still goes to the base
    // layout afterwards.
    if (event.Type == UIEVENT_TIMER && event.wParam == kPositionTimer) UpdatePositionDisplay();
    CVerticalLayoutUI::DoEvent(event);
}

CControlUI* CPlayerPaneUI::CreateControl(const std::wstring& name)
{
    // Called by the skin builder for custom tag names; null leaves the name to other builders.
    if (name == L"MediaPlayer") return new CMediaPlayerUI;
    if (name == L"CircularProgress") return new CCircularProgressUI;
    return nullptr;
}

CControlUI* CPlayerPaneUI::Find(const wchar_t* name) const
{
    // Only controls inside this pane are searched.
    return m_manager ? m_manager->FindSubControlByName(const_cast<CPlayerPaneUI*>(this), name) : nullptr;
}

HWND CPlayerPaneUI::PaintWindow() const { return m_manager ? m_manager->GetPaintWindow() : nullptr; }

// Maps button names to actions. `running` is true while playing or paused: Play then toggles pause
// instead of starting again, and Pause and Stop do nothing otherwise. Three names all open files.
const CPlayerPaneUI::CButtonAction CPlayerPaneUI::kButtonActions[] = {
    {L"ID_BTN_PLAYER_PLAY",
     [](CPlayerPaneUI& p, bool running) {
         if (running) p.TogglePause();
         else p.Start();
     }},
    {L"ID_BTN_PLAYER_PAUSE", [](CPlayerPaneUI& p, bool running) { if (running) p.TogglePause(); }},
    {L"ID_BTN_PLAYER_STOP", [](CPlayerPaneUI& p, bool running) { if (running) p.StopPlayback(); }},
    {L"ID_BTN_PLAYER_PREV", [](CPlayerPaneUI& p, bool) { p.PlayPrevious(); }},
    {L"ID_BTN_PLAYER_NEXT", [](CPlayerPaneUI& p, bool) { p.PlayNext(); }},
    {L"ID_BTN_PLAYER_MUTEON", [](CPlayerPaneUI& p, bool) { p.SetMute(true); }},
    {L"ID_BTN_PLAYER_MUTEOFF", [](CPlayerPaneUI& p, bool) { p.SetMute(false); }},
    {L"ID_BTN_PLAYER_FORWARD", [](CPlayerPaneUI& p, bool) { p.SeekByCombo(true); }},
    {L"ID_BTN_PLAYER_BACKWARD", [](CPlayerPaneUI& p, bool) { p.SeekByCombo(false); }},
    {L"ID_BTN_PLAYER_OPEN", [](CPlayerPaneUI& p, bool) { p.OpenFiles(); }},
    {L"ID_BTN_PLAYER_ADDFILE", [](CPlayerPaneUI& p, bool) { p.OpenFiles(); }},
    {L"ID_BTN_PLAYLIST_ADD", [](CPlayerPaneUI& p, bool) { p.OpenFiles(); }},
    {L"ID_BTN_PLAYER_OPEN_MENU", [](CPlayerPaneUI& p, bool) { p.ShowOpenMenu(); }},
    {L"ID_BTN_PLAYER_SHOW_LISTS", [](CPlayerPaneUI& p, bool) { p.TogglePlaylist(); }},
    {L"ID_BTN_PLAYER_FULLSCREEN", [](CPlayerPaneUI& p, bool) { p.ToggleFullScreen(); }},
    {L"ID_BTN_PLAYLIST_DEL", [](CPlayerPaneUI& p, bool) { p.RemoveSelectedEntry(); }},
    {L"ID_BTN_PLAYLIST_CLEAR", [](CPlayerPaneUI& p, bool) { p.ClearPlaylist(); }},
    {L"ID_BTN_ADD_CONVERTER", [](CPlayerPaneUI& p, bool) { p.AddToConverter(); }},
};

void CPlayerPaneUI::LoadLayout()
{
    // Runs once: a bound media player marks the layout as built. A failed skin binds nothing, so a
    // later call tries again.
    if (m_mediaPlayer) return;
    if (!LoadPaneSkin(*this, L"pane_player.xml", this, m_paintManager ? m_paintManager : m_manager)) {
        LogError(kCategory, "The player page's skin could not be built");
        return;
    }
    m_mediaPlayer = dynamic_cast<CMediaPlayerUI*>(Find(L"ID_MEDIA_PLAYER"));
    // The player is stopped before its video window is destroyed, because it draws into that
    // window.
    if (m_mediaPlayer) m_mediaPlayer->SetBeforeWindowDestroyed([this] { StopPlayer(Player); });
    m_playlist = dynamic_cast<CListUI*>(Find(L"ID_LIST_PLAYLIST"));
    m_slider = dynamic_cast<CSliderUI*>(Find(L"ID_SLIDER_PLAYER"));
    m_volumeSlider = dynamic_cast<CSliderUI*>(Find(L"ID_SLIDER_PLAYER_VOLUME"));
    m_playModeCombo = dynamic_cast<CComboUI*>(Find(L"ID_COMBO_PLAYLIST_PLAYMODE"));
    m_sliderLayout = Find(L"ID_LAYOUT_PLAYER_SLIDER");
    m_toolbarLayout = Find(L"ID_LAYOUT_PLAYER_TOOLBAR");
    m_playlistLayout = Find(L"ID_LAYOUT_PLAYER_PLAYLIST");
    if (m_slider) {
        // The seek slider's 0 to 1000 range is the scale Notify and ShowPosition use: value =
        // position / length × 1000.
        m_slider->SetMinValue(0);
        m_slider->SetMaxValue(1000);
        m_slider->SetValue(0);
    }
    if (m_volumeSlider) {
        m_volumeSlider->SetMinValue(0);
        m_volumeSlider->SetMaxValue(100);
        m_volumeSlider->SetValue(Volume);
    }
    if (m_playModeCombo) m_playModeCombo->SelectItem(PlayMode, false, false);
    for (const wchar_t* name : {L"ID_COMBO_PLAYER_BACKWARD", L"ID_COMBO_PLAYER_FORWARD"})
        if (auto* combo = dynamic_cast<CComboUI*>(Find(name))) combo->SelectItem(0, false, false);
    for (const CButtonAction& action : kButtonActions)
        if (CControlUI* button = Find(action.name)) button->OnEvent += MakeDelegate(this, &CPlayerPaneUI::OnButtonEvent);
    // The video output mode comes from settings; SetPlayState then sets up the idle controls.
    if (CVXMSettings* settings = CVXMSettings::GetInstance()) VideoOutputMode = settings->MPLAYER_VO_N;
    SetPlayState(PLAY_STATE_IDLE);
}

bool CPlayerPaneUI::OnButtonEvent(void* param)
{
    auto* event = static_cast<TEventUI*>(param);
    // Only a press on an enabled button runs an action; every event returns true.
    if (event->Type != UIEVENT_BUTTONDOWN || !event->pSender || !event->pSender->IsEnabled()) return true;
    RunButton(event->pSender->GetName());
    return true;
}

void CPlayerPaneUI::RunButton(const std::wstring& name)
{
    const bool running = PlayState == PLAY_STATE_PLAYING || PlayState == PLAY_STATE_PAUSED;
    for (const CButtonAction& action : kButtonActions) {
        // The first entry with a matching name runs; an unknown name does nothing.
        if (name != action.name) continue;
        action.run(*this, running);
        return;
    }
}

void CPlayerPaneUI::SeekByCombo(bool forward)
{
    auto* combo = dynamic_cast<CComboUI*>(Find(forward ? L"ID_COMBO_PLAYER_FORWARD" : L"ID_COMBO_PLAYER_BACKWARD"));
    static const int kSeconds[] = {10, 60, 600};
    const int selection = combo ? combo->GetCurSel() : -1;
    // Selections 0, 1 and 2 seek 10, 60 and 600 seconds, negated for backward. A missing combo or
    // selection seeks by 0.
    const int seconds = selection >= 0 && selection < 3 ? kSeconds[selection] : 0;
    Seek(forward ? seconds : -seconds, 0);
}

void CPlayerPaneUI::Notify(TNotifyUI& msg)
{
    CControlUI* sender = msg.pSender;
    const std::wstring& type = msg.sType;
    const std::wstring name = sender ? sender->GetName() : std::wstring();
    const bool fromPlayer = sender && sender == m_mediaPlayer;
    if (type == L"itemselect") {
        if (sender && sender == m_playModeCombo) PlayMode = static_cast<int>(msg.wParam);
        else if (name == L"ID_COMBO_PLAYER_FORWARD" || name == L"ID_COMBO_PLAYER_BACKWARD")
            SeekByCombo(name == L"ID_COMBO_PLAYER_FORWARD");
    } else if (type == L"valuechanged" && sender && sender == m_slider) {
        // With a counted length the slider gives absolute seconds: 500 of 1000 on a 120-second
        // entry gives 60, sent with 2. Otherwise the value divided by 10 is sent with 1, so 500
        // gives 50.
        if (LengthCounted) Seek(static_cast<int>(std::lround(m_slider->GetValue() * LengthSeconds / 1000.0)), 2);
        else Seek(m_slider->GetValue() / 10, 1);
    } else if ((type == L"valuechanged" || type == L"valuechanging") && sender && sender == m_volumeSlider) {
        // Volume follows both the drag and its release.
        SetVolume(m_volumeSlider->GetValue());
    } else if (type == L"mouseclick" && fromPlayer) {
        // A click on the video goes to the DVD menu while one shows; otherwise it toggles pause
        // during a run.
        if (InDvdMenu) DvdMenuClick();
        else if (PlayState == PLAY_STATE_PLAYING || PlayState == PLAY_STATE_PAUSED) TogglePause();
    } else if (type == L"fullscreen" && (fromPlayer || sender == this)) {
        // ToggleFullScreen sends this with the pane as sender; wParam 1 turns full screen on.
        SetFullScreen(msg.wParam == 1);
    } else if ((type == L"showbottombar" || type == L"hidebottombar") && fromPlayer) {
        // The bars are shown and hidden by the player only in full screen; otherwise
        // SetFullScreen's layout stays.
        if (m_mediaPlayer->FullScreen) {
            if (m_toolbarLayout) m_toolbarLayout->SetVisible(type == L"showbottombar");
            if (m_sliderLayout) m_sliderLayout->SetVisible(type == L"showbottombar");
        }
    } else if (type == L"itemdbclick" && sender && m_playlist && sender->GetParent() &&
               m_playlist->GetItemIndex(sender) >= 0) {
        // A double-click on a row plays that row's index.
        PlayEntry(m_playlist->GetItemIndex(sender));
    } else if (type == L"dvdnavmousemove" && fromPlayer) {
        SetMousePosition(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    } else if (type == L"add_to_player" && msg.wParam) {
        // The preview hands its media over with its position in milliseconds.
        PlayMedia(reinterpret_cast<IVXMMedia*>(msg.wParam), static_cast<double>(msg.lParam) / 1000.0);
    } else if (type == L"showmainrightkeymenu" && fromPlayer) {
        // The context menu is posted at the cursor's global position.
        const QPoint at = QCursor::pos();
        ::PostMessage(PaintWindow(), WM_CONTEXTMENU, 0, MAKELPARAM(at.x(), at.y()));
    }
}

int CPlayerPaneUI::GetState() const
{
    // Playing gives 1, paused 2, and every other state 0.
    if (PlayState == PLAY_STATE_PLAYING) return 1;
    if (PlayState == PLAY_STATE_PAUSED) return 2;
    return 0;
}

void CPlayerPaneUI::SetPlayState(int state)
{
    PlayState = state;
    // Stopped and idle states put the slider back to zero.
    if ((state == PLAY_STATE_STOPPED || state == PLAY_STATE_IDLE) && m_slider) m_slider->SetValue(0);
    const bool playing = state == PLAY_STATE_PLAYING;
    const bool running = playing || state == PLAY_STATE_PAUSED;
    auto enable = [this](const wchar_t* name, bool on) {
        if (CControlUI* c = Find(name)) c->SetEnabled(on);
    };
    // While loading, the whole toolbar, the slider and the full screen button are disabled.
    if (LoadingShown) {
        if (m_slider) m_slider->SetEnabled(false);
        if (m_toolbarLayout) m_toolbarLayout->SetEnabled(false);
        enable(L"ID_BTN_PLAYER_FULLSCREEN", false);
    } else {
        if (m_toolbarLayout) m_toolbarLayout->SetEnabled(true);
        if (m_slider) m_slider->SetEnabled(running);
        // Pause toggles: pressed again while paused it resumes.
        enable(L"ID_BTN_PLAYER_PLAY", !playing);
        enable(L"ID_BTN_PLAYER_PAUSE", running);
        enable(L"ID_BTN_PLAYER_STOP", running);
        enable(L"ID_BTN_PLAYER_FORWARD", running);
        enable(L"ID_BTN_PLAYER_BACKWARD", running);
        enable(L"ID_BTN_PLAYER_FULLSCREEN", running);
        enable(L"ID_BTN_ADD_CONVERTER", state != PLAY_STATE_IDLE);
        enable(L"ID_BTN_PLAYER_PREV", Playlist.CurrentIndex() > 0);
        enable(L"ID_BTN_PLAYER_NEXT", Playlist.CurrentIndex() + 1 < static_cast<int>(Playlist.Size()));
    }
    // Screen-saver suppression is held only while playing and released in every other state.
    if (playing && !m_screenSaverGuard) m_screenSaverGuard = std::make_unique<CDisableScreenSave>();
    else if (!playing) m_screenSaverGuard.reset();
}

void CPlayerPaneUI::SetLoading(int state, bool shown, const std::wstring* text)
{
    // LoadingShown is set before SetPlayState at the end, which reads it to choose the enabled
    // controls.
    LoadingShown = shown;
    if (CControlUI* c = Find(L"ID_LAYOUT_PLAYER_STARTUP_BTN")) c->SetVisible(!shown);
    if (CControlUI* c = Find(L"ID_LAYOUT_PLAYER_STARTUP_PROGRESS")) c->SetVisible(shown);
    if (CControlUI* ring = Find(L"ID_PLAYER_CIRCULAR_PROGRESS"); ring && m_manager) {
        // The ring's animation ticks every 50 ms only while shown.
        if (shown) m_manager->SetTimer(ring, CCircularProgressUI::kAnimationTimerId, 50);
        else m_manager->KillTimer(ring, CCircularProgressUI::kAnimationTimerId);
    }
    // The video window is hidden while loading.
    if (m_mediaPlayer && m_mediaPlayer->VideoWindow) m_mediaPlayer->VideoWindow->ShowWindow(!shown, false);
    if (text)
        if (CControlUI* label = Find(L"ID_LABEL_PLAYER_TIME")) label->SetText(*text);
    SetPlayState(state);
}

void CPlayerPaneUI::ResetMediaInfo()
{
    // Clears everything learned about the last entry. The picture's shape is reset, so it no
    // longer uses the old video size.
    LengthSeconds = PositionSeconds = 0.0;
    LengthCounted = false;
    VideoWidth = VideoHeight = 0;
    IsDisc = false;
    InDvdMenu = false;
    if (m_slider) m_slider->SetValue(0);
    UpdatePictureShape();
}

void CPlayerPaneUI::UpdatePositionDisplay()
{
    // Without a player the slider shows zero.
    if (!Player) {
        if (m_slider) m_slider->SetValue(0);
        return;
    }
    if (!Player->IsChildRunning()) {
        // The process has ended but its last output is still being read, so the next tick checks
        // again.
        if (Player->m_bRunning) return;  // its last output is still being read
        // Its last answers first (the end of the file among them), as they
        // would come before a timer on a quiet queue.
        const CCmdMplayer* ended = Player.get();
        MSG msg;
        // Handling an event here, such as end of file, may start another run. The loop stops once
        // Player is no longer the ended run, and that run is left alone.
        while (Player.get() == ended &&
               ::PeekMessage(&msg, PaintWindow(), WM_VXM_MPLAYER_EVENT, WM_VXM_MPLAYER_EVENT, PM_REMOVE))
            OnPlayerEvent(msg.wParam, msg.lParam);
        if (Player.get() == ended && PlayState != PLAY_STATE_STOPPED) StopPlayback();
        return;
    }
    // Both the position and the length query must succeed. A NaN or non-positive length leaves the
    // display as it is.
    if (!Send(PlayerCommand::kTimePosition) || !Send(PlayerCommand::kTimeLength)) return;
    if (!(PositionSeconds >= 0.0) || !(LengthSeconds > 0.0)) return;
    if (SeekPending) {
        // The answers still tell the position before the seek.
        if (++m_seekTicks < 3) return;
        SeekPending = false;
        m_seekTicks = 0;
    }
    ShowPosition();
}

void CPlayerPaneUI::ShowPosition()
{
    if (!(PositionSeconds >= 0.0) || !(LengthSeconds > 0.0)) return;
    // The slider uses the position clamped to the length, while the label shows it unclamped. 30
    // of 120 seconds gives 250, and the slider is not moved while the user drags it.
    const double position = std::min(PositionSeconds, LengthSeconds);
    if (m_slider && !m_slider->IsDragging()) m_slider->SetValue(static_cast<int>(position / LengthSeconds * 1000.0));
    if (CControlUI* label = Find(L"ID_LABEL_PLAYER_TIME"))
        label->SetText(ClockText(PositionSeconds) + L"/" + ClockText(LengthSeconds));
}

void CPlayerPaneUI::UpdatePictureShape()
{
    if (!m_mediaPlayer) return;
    // An aspect mode that yields no ratio falls back to the video's own: 1920 × 1080 gives about
    // 1.78. With no size known, 0 is passed.
    double aspect = AspectMode != 0 ? PlayerAspectRatio(AspectMode, VideoWidth, VideoHeight) : 0.0;
    if (aspect <= 0.0 && VideoWidth > 0 && VideoHeight > 0) aspect = static_cast<double>(VideoWidth) / VideoHeight;
    m_mediaPlayer->SetPictureAspect(aspect);
}

void CPlayerPaneUI::OnPlayerEvent(WPARAM code, LPARAM value)
{
    // Codes without a payload read an empty payload, so their fields hold default values.
    std::unique_ptr<CMplayerEventPayload> payload = TakeMplayerEventPayload(code, value);
    const CMplayerEventPayload empty;
    const CMplayerEventPayload& p = payload ? *payload : empty;
    switch (code) {
    case MPLAYER_EVENT_EXIT: OnEndOfFile(); break;
    case MPLAYER_EVENT_VIDEO_WIDTH: VideoWidth = static_cast<int>(value); break;
    case MPLAYER_EVENT_VIDEO_HEIGHT:
        VideoHeight = static_cast<int>(value);
        // Zoom is applied once, when both dimensions are known, no zoom has been applied yet, and
        // the factor is not fit.
        if (VideoWidth > 0 && VideoHeight > 0 && !Zoomed && ZoomFactor != 0.0) ApplyZoom();
        UpdatePictureShape();
        break;
    case MPLAYER_EVENT_LENGTH:
        // The first length answer during playback ends the loading screen.
        if (PlayState == PLAY_STATE_PLAYING && LoadingShown) SetLoading(PLAY_STATE_PLAYING, false);
        // A file that states no length (a live recording): the engine counts it.
        LengthSeconds = p.dValue > 0.0 || IsDisc ? p.dValue : CountedLength();
        // LengthCounted switches slider seeking to absolute seconds. A disc with no stated length
        // keeps 0 and is not measured.
        LengthCounted = !(p.dValue > 0.0) && LengthSeconds > 0.0;
        break;
    case MPLAYER_EVENT_TIME_POSITION:
        PositionSeconds = p.dValue;
        // Each position answer is also stored as the current entry's resume point.
        Playlist.SetCurrentResume(p.dValue);
        // Paused, the timer sleeps: a seek's answer shows at once.
        if (PlayState == PLAY_STATE_PAUSED) ShowPosition();
        break;
    case MPLAYER_EVENT_DVDNAV_MENU: InDvdMenu = true; break;
    case MPLAYER_EVENT_DVDNAV_MOVIE: InDvdMenu = false; break;
    case MPLAYER_EVENT_FILE_SUB_ID: SelectSubtitleFile(p.nValue); break;
    case MPLAYER_EVENT_BLURAY_TITLE_LENGTH: LengthSeconds = p.fValue; break;
    case MPLAYER_EVENT_VO_SIZE: {
        // "1280x720" gives 1280 and 720. Text without an 'x', or a non-positive side, leaves the
        // size unchanged.
        const size_t x = p.text.find(L'x');
        if (x == std::wstring::npos) break;
        const int width = MplayerReadInt(std::wstring_view(p.text).substr(0, x));
        const int height = MplayerReadInt(std::wstring_view(p.text).substr(x + 1));
        if (width > 0 && height > 0) {
            VideoWidth = width;
            VideoHeight = height;
            UpdatePictureShape();
        }
        break;
    }
    case MPLAYER_EVENT_DVDNAV_TITLE:
        // A new title resets audio and subtitles to the default ids, -1 and -2, that the menu
        // checks.
        AudioId = -1;
        SubtitleId = -2;
        CurrentDvdTitle = static_cast<int>(value);
        break;
    case MPLAYER_EVENT_SCAN_DONE:
        if (PlayState == PLAY_STATE_PLAYING) SetLoading(PLAY_STATE_PLAYING, true, &p.text);
        break;
    default: break;
    }
}

void CPlayerPaneUI::OnEndOfFile()
{
    // Only a running or paused run moves on.
    if (PlayState == PLAY_STATE_IDLE || PlayState == PLAY_STATE_STOPPED) return;  // an answer of a stopped run
    // A finished entry resumes from the start next time.
    Playlist.ClearCurrentResume();
    std::minstd_rand random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The picker returns 0 to n-1 from a generator seeded from the clock. Which entry follows
    // depends on PlayMode inside NextAfterEnd; a negative result ends playback.
    const int next = Playlist.NextAfterEnd(PlayMode, [&random](int n) { return static_cast<int>(random() % n); });
    if (next < 0) {
        LeaveFullScreen();
        StopPlayback();
        IsDisc = false;
        return;
    }
    PlayEntry(next);
}

void CPlayerPaneUI::LeaveFullScreen()
{
    // Full screen is left through ToggleFullScreen, so the same notification path runs.
    if (m_mediaPlayer && m_mediaPlayer->FullScreen) ToggleFullScreen();
}

void CPlayerPaneUI::SetFullScreen(bool on)
{
    if (!m_mediaPlayer) return;
    // The player draws into the video window, which covers the screen with
    // the main window: the player itself is not switched to full screen.
    m_mediaPlayer->FullScreen = on;
    // In full screen the playlist, toolbar and slider are hidden. On leaving, the playlist comes
    // back only if PlaylistShown.
    if (m_playlistLayout) m_playlistLayout->SetVisible(PlaylistShown && !on);
    if (m_toolbarLayout) m_toolbarLayout->SetVisible(!on);
    if (m_sliderLayout) m_sliderLayout->SetVisible(!on);
    m_mediaPlayer->OnPlayerResize(nullptr);
    if (m_mediaPlayer->VideoWindow && m_mediaPlayer->VideoWindow->GetWidget())
        m_mediaPlayer->VideoWindow->GetWidget()->setFocus();
    if (PlayState == PLAY_STATE_PAUSED) {
        // While paused, a frame step and two pause toggles are sent in that order.
        FrameStep();
        TogglePause();
        TogglePause();
    }
}

void CPlayerPaneUI::ToggleFullScreen()
{
    // The state is not changed here: the pane notifies itself, and Notify calls SetFullScreen. The
    // menu is updated before that happens.
    const bool on = !(m_mediaPlayer && m_mediaPlayer->FullScreen);
    UpdatePlayerMenu();
    if (m_manager) m_manager->SendNotify(this, L"fullscreen", on ? 1 : 0, 0);
}

void CPlayerPaneUI::TogglePlaylist()
{
    // SetFullScreen re-applies the layout, so in full screen the playlist stays hidden whatever
    // PlaylistShown becomes.
    PlaylistShown = !PlaylistShown;
    if (m_playlistLayout) m_playlistLayout->SetVisible(PlaylistShown);
    SelectRow(Playlist.CurrentIndex());
    SetFullScreen(m_mediaPlayer && m_mediaPlayer->FullScreen);
}

void CPlayerPaneUI::ToggleAlwaysOnTop()
{
    CWindowWnd* window = CWindowWnd::FromHandle(PaintWindow());
    QWidget* widget = window ? window->GetWidget() : nullptr;
    AlwaysOnTop = !AlwaysOnTop;
    if (widget) {
        const bool visible = widget->isVisible();
        // In Qt, changing a visible widget's window flags hides it, so it is shown again
        // afterwards.
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, AlwaysOnTop);
        if (visible) widget->show();
    }
    UpdatePlayerMenu();
}

void CPlayerPaneUI::SetZoom(double factor)
{
    // Setting the same factor again does nothing, so the window is not resized.
    if (factor == ZoomFactor) return;
    ZoomFactor = factor;
    ApplyZoom();
}

void CPlayerPaneUI::ApplyZoom()
{
    // Nothing happens in full screen, with the fit factor 0, or while the video size is unknown.
    if ((m_mediaPlayer && m_mediaPlayer->FullScreen) || ZoomFactor == 0.0 || VideoWidth <= 0 || VideoHeight <= 0) return;
    CWindowWnd* window = CWindowWnd::FromHandle(PaintWindow());
    QWidget* widget = window ? window->GetWidget() : nullptr;
    if (!widget) return;
    double width = ZoomFactor * VideoWidth;
    double height = ZoomFactor * VideoHeight;
    // The 1920 × 1080 area is used when there is no screen service or no screen is found near the
    // widget.
    RECT area{0, 0, 1920, 1080};
    if (Desktop().screens) {
        const auto screens = Desktop().screens->List();
        const int at = NearestScreen(screens, POINT{widget->x(), widget->y()});
        if (at >= 0) area = screens[static_cast<size_t>(at)].workArea;
    }
    const double maxWidth = area.right - area.left;
    // Example: 1280 × 720 at factor 2 wants 2560 × 1440. In a 1920 × 1040 work area the limits are
    // 1920 and 940, so shrink = min(0.75, 0.653) = 0.653. The window becomes about 1671 × 1040,
    // since 100 pixels are kept off the height limit and added back.
    const double maxHeight = area.bottom - area.top - 100;
    if (width > maxWidth || height > maxHeight) {
        const double shrink = std::min(maxWidth / width, std::max(1.0, maxHeight) / height);
        width *= shrink;
        height *= shrink;
    }
    // The window's size is saved only before the first zoom.
    if (!Zoomed) SavedWindowSize = RECT{0, 0, widget->width(), widget->height()};
    Zoomed = true;
    widget->setMinimumSize(640, 480);
    widget->resize(static_cast<int>(width), static_cast<int>(height) + 100);
}

bool CPlayerPaneUI::GetVideoSize(int& width, int& height) const
{
    // Both outputs are always written; the result is true only with a player and positive sizes.
    width = VideoWidth;
    height = VideoHeight;
    return Player && width > 0 && height > 0;
}

void CPlayerPaneUI::OnDriveRemoved(const std::wstring& device, const std::wstring& mountPoint)
{
    if (!IsDisc || DiscDevice.empty()) return;
    // Playback stops when the removed device equals DiscDevice, or when DiscDevice starts with the
    // mount point: mount point "/media/dvd" matches "/media/dvd/VIDEO_TS".
    if (DiscDevice == device || (!mountPoint.empty() && DiscDevice.rfind(mountPoint, 0) == 0)) StopPlayback();
}

void CPlayerPaneUI::AddToConverter()
{
    // The running entry is stopped and full screen left before its path and device are handed
    // over.
    if (PlayState == PLAY_STATE_PLAYING || PlayState == PLAY_STATE_PAUSED) StopPlayback();
    if (!m_manager) return;
    if (m_mediaPlayer && m_mediaPlayer->FullScreen) m_manager->SendNotify(this, L"fullscreen", 0, 0);
    const std::wstring path = CurrentPath;
    const std::wstring device = DiscDevice;
    // Path and device are sent as pointers into locals of this call.
    m_manager->SendNotify(this, L"add_to_converter", reinterpret_cast<WPARAM>(path.c_str()),
                          reinterpret_cast<LPARAM>(device.c_str()));
}

void CPlayerPaneUI::Play()
{
    // Play resumes a paused run and starts anything not playing. Pause acts only while playing,
    // and Stop only while playing or paused.
    if (PlayState == PLAY_STATE_PAUSED) TogglePause();
    else if (PlayState != PLAY_STATE_PLAYING) Start();
}

void CPlayerPaneUI::Pause()
{
    if (PlayState == PLAY_STATE_PLAYING) TogglePause();
}

void CPlayerPaneUI::Stop()
{
    if (PlayState == PLAY_STATE_PLAYING || PlayState == PLAY_STATE_PAUSED) StopPlayback();
}

void CPlayerPaneUI::SetOutputDriversForTesting(std::wstring video, std::wstring audio)
{
    // These drivers are only stored here.
    m_testVideoDriver = std::move(video);
    m_testAudioDriver = std::move(audio);
}
