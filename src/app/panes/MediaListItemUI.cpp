/*
 * Presents one media item as a row of a media list: it shows the source's name, information line,
 * duration, thumbnail and conversion status, and turns clicks on its buttons into conversion,
 * editing and list notifications. Named sub-controls are reached through Sub, which collects and
 * sorts them once per row and caches each literal's position across rows. A conversion moves
 * through StartConvert, PauseConvert/ResumeConvert, StopConvert and the callbacks OnStopDone,
 * OnJoinDone and UpdateStatus. While they are set, m_stopping and m_tagTicket keep a stop or tag
 * save from overlapping another job. Thumbnails are made on a worker pool, and the outcome comes
 * back as a ticket posted to the list's queue window and applied on the UI thread through
 * ThumbnailDone.
 */
#include "MediaListItemUI.h"

#include "FaultTexts.h"
#include "SharedProfile.h"
#include "WorkPool.h"

#include "AppStartup.h"
#include "FileManager.h"
#include "Log.h"
#include "MediaListUI.h"
#include "MediaStopper.h"
#include "TagWriter.h"
#include "VXMGlobal.h"
#include "VXMSettings.h"
#include "MainFrameMessages.h"
#include "platform/events.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/UICustomControls.h"
#include "ui/UILanguage.h"
#include "ui/desktop/Desktop.h"
#include "ui/UITimeEdit.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <unordered_map>

namespace {
// Timer id armed on a press on the row; if it fires 100 ms later while still armed, the press
// becomes a drag.
constexpr UINT kDragTimer = 121;
constexpr int kUsageGroup = 32;

// Takes the string for `id` from the current language and falls back to built-in English only for
// 167 to 170; any other untranslated id gives an empty string. Example: 168 with no translation
// gives "Completed".
std::wstring StatusText(int id)
{
    std::wstring text = CLanguageManager::GetInstance()->LoadStringW(static_cast<UINT>(id));
    if (!text.empty()) return text;
    switch (id) {
    case 167: return L"Converting...";
    case 168: return L"Completed";
    case 169: return L"Waiting...";
    case 170: return L"Cancelled";
    default: return {};
    }
}

// Keeps a lone "/" so a root path stays non-empty: "/mnt/disc//" becomes "/mnt/disc", and "/"
// stays "/". Only forward slashes are removed.
std::wstring WithoutTrailingSlash(std::wstring path)
{
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    return path;
}

// A "bluray:" source on an optical drive (its device or mount point) is
// named after the disc: its label, else the drive's name and "_". Empty for
// every other source.
std::wstring DiscOutputName(const std::wstring& source)
{
    static const std::wstring prefix = L"bluray:";
    // rfind at position 0 is a starts-with test: "bluray:" must begin the source.
    if (source.rfind(prefix, 0) != 0) return {};
    IOpticalDrives* drives = Desktop().drives;
    if (!drives) return {};
    // Example: "bluray:/dev/sr0/" gives "/dev/sr0".
    const std::wstring where = WithoutTrailingSlash(source.substr(prefix.size()));
    if (where.empty()) return {};
    for (const COpticalDrive& drive : drives->List()) {
        // A drive matches by its device path, or by its mount point once trailing slashes are
        // stripped; a drive with no mount point can match only by device.
        if (drive.device != where && (drive.mountPoint.empty() || WithoutTrailingSlash(drive.mountPoint) != where))
            continue;
        std::wstring name;
        if (!drives->GetVolumeLabel(drive.device, name) || name.empty())
            name = drive.device.substr(drive.device.find_last_of(L'/') + 1) + L"_";
        // The name becomes an output file name, so it goes through ReplaceInvalidFileNameChars
        // first.
        ReplaceInvalidFileNameChars(name);
        return name;
    }
    return {};
}
}  // namespace

// m_manager and m_owner may be null; each method that uses them checks before the call.
CMediaListItemUI::CMediaListItemUI(CPaintManagerUI* manager, CMediaListUI* owner, bool burnList, bool draggable)
    : m_manager(manager), m_owner(owner), m_burnList(burnList), m_draggable(draggable)
{
}

// The task is cancelled and its ticket unregistered before the row goes, so a late ThumbnailDone
// finds no entry for a destroyed row; then the temporary picture is deleted.
CMediaListItemUI::~CMediaListItemUI()
{
    CancelThumbnail();
    RemoveThumbnailFile();
}

namespace {
// The named controls under `parent`, not those inside combo lists (their
// rows come and go).
void CollectNamed(CContainerUI* parent, std::vector<CControlUI*>& out)
{
    // Depth first, each parent before its children, so the output follows tree order before Sub
    // sorts it.
    for (int i = 0; i < parent->GetCount(); ++i) {
        CControlUI* c = parent->GetItemAt(i);
        if (!c) continue;
        if (!c->GetName().empty()) out.push_back(c);
        // A named combo is itself collected, but its inner rows are not.
        if (c->GetInterface(L"Combo")) continue;
        if (auto* inner = static_cast<CContainerUI*>(c->GetInterface(L"Container"))) CollectNamed(inner, out);
    }
}
}  // namespace

namespace {
// The sorted names of the named controls of a row, one copy for all rows
// with the same names (every row of a template); the UI thread's only.
const std::vector<std::wstring>* SharedNames(const std::vector<CControlUI*>& subs)
{
    // A deque keeps references to earlier entries valid when new ones are appended, so the
    // pointers handed to rows stay good; entries are never removed.
    static std::deque<std::vector<std::wstring>> known;
    for (const auto& names : known) {
        // A known list matches only with the same length and the same name at every position; Sub
        // passes its controls already sorted by name.
        if (names.size() != subs.size()) continue;
        size_t i = 0;
        while (i < names.size() && names[i] == subs[i]->GetName()) ++i;
        if (i == names.size()) return &names;
    }
    auto& names = known.emplace_back();
    for (CControlUI* c : subs) names.push_back(c->GetName());
    return &names;
}
}  // namespace

// Finds a named child of the row. The first call collects and sorts the row's named controls and
// ties them to a name list shared by rows with the same names; later lookups use a per-literal
// cache of positions in that list, then a binary search, and finally the manager's own search for
// controls not collected.
CControlUI* CMediaListItemUI::Sub(const wchar_t* name) const
{
    // Without a manager nothing is looked up, not even collected controls.
    if (!m_manager) return nullptr;
    // Collected once per row; a control named or added after this call is not in m_subs and is
    // found only by the fallback below.
    if (!m_names) {
        CollectNamed(const_cast<CMediaListItemUI*>(this), m_subs);
        // stable_sort keeps controls with equal names in tree order, so lower_bound lands on the
        // first of them.
        std::stable_sort(m_subs.begin(), m_subs.end(),
                         [](CControlUI* a, CControlUI* b) { return a->GetName() < b->GetName(); });
        m_names = SharedNames(m_subs);
    }
    // Where a name stands among the shared names is kept by the name's
    // address: a row asks with the same literals as the rows before it, and
    // finds its control without reading a name of its own.
    struct CPlace {
        const std::vector<std::wstring>* names = nullptr;
        size_t index = 0;
    };
    // Keyed by pointer, not text: the same name at two addresses gets two entries.
    static std::unordered_map<const wchar_t*, CPlace> places;
    // Non-literal names add a new entry per call; the cap keeps the map from growing without
    // bound.
    if (places.size() > 1024) places.clear();  // names not from literals
    // operator[] creates an entry with null names on first use, which never equals a row's
    // non-null m_names, so the search below runs.
    CPlace& place = places[name];
    // A hit needs the cache to belong to this row's name list; a row of another template searches
    // again and overwrites the entry.
    if (place.names == m_names) return m_subs[place.index];
    // m_names is sorted, so a binary search finds the name in logarithmic time.
    auto it = std::lower_bound(m_names->begin(), m_names->end(), name,
                               [](const std::wstring& n, const wchar_t* wanted) { return n.compare(wanted) < 0; });
    if (it != m_names->end() && *it == name) {
        // The position is valid for every row sharing this name list, since their m_subs are
        // sorted the same way.
        place = {m_names, static_cast<size_t>(it - m_names->begin())};
        return m_subs[place.index];
    }
    // Named later, or inside a combo.
    return m_manager->FindSubControlByName(const_cast<CMediaListItemUI*>(this), name);
}

void CMediaListItemUI::Show(const wchar_t* name, bool visible) const
{
    if (CControlUI* c = Sub(name)) c->SetVisible(visible);
}

// The buttons DoInit wires to OnSubEvent, together with the name edit.
constexpr const wchar_t* kButtons[] = {
    L"ID_BUTTON_ITEM_CHANGE_FILENAME", L"ID_BUTTON_ITEM_EDIT_OK", L"ID_BUTTON_ITEM_CONVER_START",
    L"ID_BUTTON_ITEM_CONVERT_STOP", L"ID_BUTTON_ITEM_CONVERT_PAUSE", L"ID_BUTTON_ITEM_CONVERT_RESUME",
    L"ID_BUTTON_ITEM_CLIP", L"ID_BUTTON_ITEM_EFFECT", L"ID_BUTTON_ITEM_EDIT", L"ID_BUTTON_ITEM_OUTPUT_FORMAT",
    L"ID_BUTTON_ITEM_CLONE", L"ID_BUTTON_ITEM_REMOVE"};

void CMediaListItemUI::DoInit()
{
    for (const wchar_t* name : kButtons)
        if (CControlUI* b = Sub(name)) {
            // Each wired control's tag holds this row's address.
            b->SetTag(reinterpret_cast<UINT_PTR>(this));
            b->OnEvent += MakeDelegate(this, &CMediaListItemUI::OnSubEvent);
        }
    if (CControlUI* edit = Sub(L"ID_EDIT_ITEM_CHANGE_FILENAME")) {
        edit->SetTag(reinterpret_cast<UINT_PTR>(this));
        edit->OnEvent += MakeDelegate(this, &CMediaListItemUI::OnSubEvent);
    }
    // A burn list has no per-row output format choice.
    if (m_burnList) Show(L"ID_BUTTON_ITEM_OUTPUT_FORMAT", false);
    if (auto* p = dynamic_cast<CProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) {
        p->SetMinValue(0);
        // The bar runs 0 to 1000, matching the clamp in SetProgress: 500 is half done.
        p->SetMaxValue(1000);
    }
    RefreshProfileIcon(false);
}

void CMediaListItemUI::DoEvent(TEventUI& event)
{
    // Only a press on the row itself, not on a child, arms the drag timer, and not while the list
    // is in multi-select.
    if (event.Type == UIEVENT_BUTTONDOWN && event.pSender == this && IsEnabled() && m_draggable &&
        !(m_owner && m_owner->IsMultiSelectState())) {
        if (m_manager) m_manager->SetTimer(this, kDragTimer, 100);
    }
    // The timer fires only if no button-up killed it first; it is one-shot, so it is killed at
    // once, and the event is not passed on.
    if (event.Type == UIEVENT_TIMER && event.wParam == kDragTimer) {
        if (m_manager) m_manager->KillTimer(this, kDragTimer);
        if (m_draggable) {
            m_dragging = true;
            if (m_manager)
                m_manager->SendNotify(this, L"item_begin_drag",
                                      reinterpret_cast<WPARAM>(static_cast<IListOwnerUI*>(m_owner)));
        }
        return;
    }
    if (event.Type == UIEVENT_MOUSEMOVE && m_dragging && m_draggable) {
        if (m_manager) m_manager->SendNotify(this, L"item_dragging");
    }
    // Button-up always kills the timer, so a short click never becomes a drag; item_end_drag goes
    // out only if a drag began.
    if (event.Type == UIEVENT_BUTTONUP && m_draggable) {
        const bool wasDragging = m_dragging;
        m_dragging = false;
        if (m_manager) m_manager->KillTimer(this, kDragTimer);
        if (wasDragging && m_manager) m_manager->SendNotify(this, L"item_end_drag");
    }
    // Losing focus closes the name edit without applying its text.
    if (event.Type == UIEVENT_KILLFOCUS) ShowNameEdit(false);
    // A double click on the row or on any part of it that passes the click
    // on (its name, its thumbnail, its layouts) is the row's; buttons keep theirs.
    if (event.Type == UIEVENT_DBLCLICK) OnDoubleClick();
    // Hover and set-cursor events stop here and never reach the base list element.
    if (event.Type == UIEVENT_MOUSEHOVER || event.Type == UIEVENT_SETCURSOR) return;
    CListContainerElementUI::DoEvent(event);
}

// Handles events from the row's buttons and name edit. It returns false after Escape in the edit
// and after clone or remove, which in this UI library keeps the control from handling the event
// itself; every other path returns true.
bool CMediaListItemUI::OnSubEvent(void* param)
{
    auto* event = static_cast<TEventUI*>(param);
    // An event with no sender is left to the control.
    if (!event || !event->pSender) return true;
    const std::wstring name = event->pSender->GetName();
    if (event->Type == UIEVENT_SETFOCUS && name == L"ID_EDIT_ITEM_CHANGE_FILENAME") {
        // Focus reaching the name edit opens it.
        CControlUI* box = Sub(L"ID_CONTAINER_ITEM_EDIT_NAME");
        // Only a closed edit is opened: opening refills the text, which would wipe what the user
        // has typed.
        if (box && !box->IsVisible()) ShowNameEdit(true);
        return true;
    }
    if (event->Type == UIEVENT_KEYDOWN && event->chKey == VK_ESCAPE && name == L"ID_EDIT_ITEM_CHANGE_FILENAME") {
        // Escape leaves the name as it was.
        ShowNameEdit(false);
        return false;
    }
    if (event->Type == UIEVENT_DBLCLICK) {
        // A double click on any wired control except clone, remove and start counts as a double
        // click on the row.
        if (name != L"ID_BUTTON_ITEM_CLONE" && name != L"ID_BUTTON_ITEM_REMOVE" && name != L"ID_BUTTON_ITEM_CONVER_START")
            OnDoubleClick();
        return true;
    }
    // From here on only a button-up from an enabled control acts.
    if (event->Type != UIEVENT_BUTTONUP || !event->pSender->IsEnabled()) return true;
    // Toggles the edit: it opens when its container is missing or hidden, and closes otherwise.
    if (name == L"ID_BUTTON_ITEM_CHANGE_FILENAME") ShowNameEdit(!Sub(L"ID_CONTAINER_ITEM_EDIT_NAME") ||
                                                                !Sub(L"ID_CONTAINER_ITEM_EDIT_NAME")->IsVisible());
    else if (name == L"ID_BUTTON_ITEM_EDIT_OK") {
        ShowNameEdit(false);
        // Hiding the edit leaves its text in place, so ApplyNameEdit still reads what was typed.
        ApplyNameEdit();
    }
    else if (name == L"ID_BUTTON_ITEM_CONVER_START") {
        SendUsageAction(kUsageGroup, 110);
        StartConvert();
    } else if (name == L"ID_BUTTON_ITEM_CONVERT_STOP") StopConvert();
    else if (name == L"ID_BUTTON_ITEM_CONVERT_PAUSE") PauseConvert();
    else if (name == L"ID_BUTTON_ITEM_CONVERT_RESUME") ResumeConvert();
    else if (name == L"ID_BUTTON_ITEM_CLIP") {
        SendUsageAction(kUsageGroup, 111);
        ShowClipDialog();
    } else if (name == L"ID_BUTTON_ITEM_EFFECT") {
        SendUsageAction(kUsageGroup, 112);
        ShowEffectDialog();
    } else if (name == L"ID_BUTTON_ITEM_EDIT") {
        SendUsageAction(kUsageGroup, 118);
        ShowTagEditor();
    } else if (name == L"ID_BUTTON_ITEM_OUTPUT_FORMAT") {
        // The button is passed along so the receiver knows which control asked for the profile
        // window.
        if (m_manager) m_manager->SendNotify(this, L"show_item_profilewnd", reinterpret_cast<WPARAM>(event->pSender));
    } else if (name == L"ID_BUTTON_ITEM_CLONE" || name == L"ID_BUTTON_ITEM_REMOVE") {
        const bool clone = name == L"ID_BUTTON_ITEM_CLONE";
        SendUsageAction(kUsageGroup, clone ? 114 : 115);
        // The row may be gone once the notification returns.
        if (m_manager) m_manager->SendNotify(this, clone ? L"item_clone" : L"item_remove");
        return false;
    }
    return true;
}

// True when any video stream reports a frame rate above 0; a stream at rate 0 does not count.
bool CMediaListItemUI::HasPlayableVideo() const
{
    if (!m_media) return false;
    for (int i = 0; i < m_media->GetVideoStreamCount(); ++i)
        if (IVXMVideo* v = m_media->GetVideoStreamAt(i); v && v->GetFrameRate() > 0) return true;
    // Media that answer only with their selected stream.
    IVXMVideo* v = m_media->GetVideoStreamCount() == 0 ? m_media->GetVideoStream() : nullptr;
    return v && v->GetFrameRate() > 0;
}

// Builds "CODEC | WxH | N FPS". Example: "h264", 1920x1080 at 29.97 gives "H264 | 1920x1080 | 29
// FPS"; the rate is truncated and the codec cut to five characters, so "mpeg4video" becomes
// "MPEG4".
void CMediaListItemUI::FillInfoLine(IVXMVideo* video)
{
    CControlUI* info = Sub(L"ID_LABEL_MEDIA_INFO");
    if (!info || !video) return;
    std::wstring codec = video->GetCodecName();
    std::transform(codec.begin(), codec.end(), codec.begin(), [](wchar_t c) { return std::towupper(c); });
    codec = codec.substr(0, 5);
    info->SetText(codec + L" | " + std::to_wstring(video->GetWidth()) + L"x" + std::to_wstring(video->GetHeight()) +
                  L" | " + std::to_wstring(static_cast<int>(video->GetFrameRate())) + L" FPS");
}

// A failed post is only logged; nothing is retried.
void CMediaListItemUI::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) const
{
    HWND window = m_manager ? m_manager->GetPaintWindow() : nullptr;
    if (!window || !PostMessage(window, message, wParam, lParam))
        LogError("CMediaListItemUI", "message %u could not reach the main window", message);
}

void CMediaListItemUI::SetMedia(IVXMMedia* media, bool makeThumbnail)
{
    m_media = media;
    // The row's tag holds the media's address; TakeMedia sets it back to 0.
    SetTag(reinterpret_cast<UINT_PTR>(media));
    if (!media) return;
    // Only an IsProtected() result of exactly 1 counts as protected.
    const bool prot = media->IsProtected() == 1;
    // Clip, effect and edit are disabled now; the track combos and clone follow once they are
    // filled.
    if (prot)
        for (const wchar_t* n : {L"ID_BUTTON_ITEM_CLIP", L"ID_BUTTON_ITEM_EFFECT", L"ID_BUTTON_ITEM_EDIT"})
            if (CControlUI* c = Sub(n)) c->SetEnabled(false);
    // The disc name is set before the label is filled, so the label shows it.
    if (const std::wstring disc = DiscOutputName(media->GetSourcePath()); !disc.empty()) media->SetOutputName(disc);
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_SHORT_NAME")) {
        const std::wstring out = media->GetOutputName();
        // The label shows the output name, or the source title when there is none; the tooltip
        // shows the output name or the full source path.
        label->SetText(out.empty() ? media->GetSourceTitle() : out);
        label->SetToolTip(out.empty() ? media->GetSourcePath() : out);
    }
    IVXMVideo* video = media->GetVideoStream();
    if (video) {
        FillInfoLine(video);
    } else {
        // Without a video stream the row shows the audio picture and hides the information line.
        m_shownImage = L"media_list/audio.png";
        if (CControlUI* t = Sub(L"ID_LAYOUT_THUMBNAIL_V")) t->SetBkImage(m_shownImage);
        Show(L"ID_LAYOUT_MEDIA_INFO", false);
    }
    UpdateDuration();
    FillTrackCombos();
    // The probed fault check comes last among the status steps, so a fault found at probing is
    // what the row shows.
    ShowProbedFault();
    if (CControlUI* icon = Sub(L"ID_LAYOUT_EFFECT_ICONR")) {
        std::wstring ext = media->GetSourceExtension();
        // The leading dot is dropped: ".mp3" gives "music_thumb/mp3.png".
        if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
        icon->SetBkImage(L"music_thumb/" + ext + L".png");
    }
    // A protected row returns before any thumbnail is made.
    if (prot) {
        for (const wchar_t* n : {L"ID_COMBO_AUDIO_TRACK", L"ID_COMBO_SUBTITLE", L"ID_BUTTON_ITEM_CLONE"})
            if (CControlUI* c = Sub(n)) c->SetEnabled(false);
        return;
    }
    if (makeThumbnail) StartThumbnail();
}

void CMediaListItemUI::SetChecked(bool checked)
{
    m_checked = checked;
    if (auto* box = dynamic_cast<COptionUI*>(Sub(L"ID_ITEM_CHECKED"))) box->Selected(checked, false);
}

void CMediaListItemUI::SetDuration(int ms)
{
    if (CControlUI* c = Sub(L"ID_LABEL_MEDIA_DURATION")) c->SetText(FormatTime(ms));
}

// In join mode any listed row refreshes the joined length; the first row stops there, since its
// own clip length would overwrite that total, and the other rows go on to show their own length.
void CMediaListItemUI::UpdateDuration()
{
    // In join mode the first row shows the length of the joined output.
    if (m_owner && m_owner->IsJoinMode() && m_owner->GetItemIndex(this) >= 0) {
        m_owner->ShowJoinedDuration();
        if (m_owner->GetItemIndex(this) == 0) return;
    }
    if (m_media) SetDuration(m_media->GetClipLength());
}

// Calling with the current id does nothing, even if the group or category differ; an unknown id
// leaves all three unchanged.
void CMediaListItemUI::SetProfile(int profileId, int groupId, int categoryId)
{
    if (profileId == m_profileId) return;
    if (!SelectProfileById(profileId)) return;
    m_groupId = groupId;
    m_categoryId = categoryId;
    RefreshProfileIcon(false);
}

// Gives the row its own clone of the catalogue profile, so changes to it leave the catalogue
// alone. Size mode and source bitrate come from the list's current profile, and disabled audio is
// carried over from the row's previous profile.
bool CMediaListItemUI::SelectProfileById(int id)
{
    IProfileManager* catalogue = m_owner ? m_owner->GetProfileManager() : nullptr;
    IProfile* found = catalogue ? catalogue->FindProfileById(id) : nullptr;
    std::unique_ptr<IProfile> copy = found ? found->Clone() : nullptr;
    if (!copy) {
        // The row keeps its profile rather than losing it to an unknown id.
        LogError("CMediaListItemUI", "profile %d is not in the catalogue; the row keeps its profile", id);
        return false;
    }
    // Read before m_ownProfile is replaced; afterwards the old profile's setting would be gone.
    const bool audioWasDisabled = m_ownProfile && m_ownProfile->IsAudioDisabled();
    if (IProfile* listProfile = m_owner ? m_owner->GetCurrentProfile() : nullptr) {
        copy->SetSizeMode(listProfile->IsSizeMode());
        copy->SetSourceBitrate(listProfile->IsSourceBitrate());
    }
    if (audioWasDisabled) copy->SetAudioDisabled(1);
    m_ownProfile = std::move(copy);
    m_profileId = id;
    return true;
}

void CMediaListItemUI::RefreshProfileIcon(bool reset)
{
    // A reset forgets the row's profile, group and category ids together.
    if (reset) m_profileId = m_groupId = m_categoryId = -1;
    IProfileManager* catalogue = m_owner ? m_owner->GetProfileManager() : nullptr;
    int groupId = m_groupId;
    // With no group of its own the row uses the default group from the settings, the burner one
    // for a burn list.
    if (groupId == -1) {
        const CVXMSettings* settings = CVXMSettings::GetInstance();
        groupId = m_burnList ? settings->nBurnerProfileGroup : settings->nProfileGroup;
    }
    IProfileGroup* group = catalogue ? catalogue->FindGroupById(groupId) : nullptr;
    if (CControlUI* button = Sub(L"ID_BUTTON_ITEM_OUTPUT_FORMAT")) {
        if (group) button->SetBkImage(L"file='profile_wnd/icons/small/" + group->GetIcon() + L"'");
        IProfile* profile = GetProfile();
        CLanguageManager* language = CLanguageManager::GetInstance();
        // The profile is named as the chooser names it, in the user's language.
        const std::wstring desc = profile ? language->TranslateDictionary(profile->GetDesc()) : std::wstring();
        button->SetToolTip(language->FormatString(155, desc.c_str()));
    }
    // True only when the group was found and reports audio.
    m_audioOnlyGroup = group && group->GetAudio();
    EnableNoAudioChoice();
}

// Shares the row's own profile, or wraps the list's current profile through BorrowProfile when the
// row has none.
std::shared_ptr<IProfile> CMediaListItemUI::ShareProfile() const
{
    if (m_ownProfile) return m_ownProfile;
    return BorrowProfile(m_owner ? m_owner->GetCurrentProfile() : nullptr);
}

// The row's own profile, else the list's current one; null with neither.
IProfile* CMediaListItemUI::GetProfile() const
{
    if (m_ownProfile) return m_ownProfile.get();
    return m_owner ? m_owner->GetCurrentProfile() : nullptr;
}

// Each guard returns with the row unchanged except a protected source, which may show why it
// cannot be converted.
void CMediaListItemUI::StartConvert()
{
    // A row whose stop has not ended yet cannot start again.
    if (!m_media || m_stopping) return;
    if (m_burnList) {
        // The burn pane says whether a burn may start now.
        HWND window = m_manager ? m_manager->GetPaintWindow() : nullptr;
        // SendMessage waits for the burn pane's answer; a missing window or a 0 answer stops the
        // start.
        if (!window || SendMessage(window, WM_VXM_CHECK_BURN, 0, 0) == 0) return;
    }
    // State 1 is the converting state UpdateStatus shows, so a running job is not started twice.
    if (m_media->GetConvertState() == 1) return;
    if (m_media->IsProtected() == 1) {
        if (const std::wstring why = ProtectedReason(m_media); !why.empty()) ShowFailed(why);
        return;
    }
    // The join list is built before Convert so the owner converts with it in place.
    if (m_owner) m_owner->BuildJoinList(m_media);
    // If the owner refuses, the row does not switch to its progress display.
    if (!m_owner || !m_owner->Convert(m_media, GetProfile())) return;
    ShowConverting();
}

// Resets the pause and stop flags and shows the progress bar at 0 in place of the information
// line.
void CMediaListItemUI::ShowConverting()
{
    m_paused = false;
    m_stopAsked = false;
    Show(L"ID_BUTTON_ITEM_CONVERT_RESUME", false);
    Show(L"ID_BUTTON_ITEM_CONVERT_PAUSE", true);
    Show(L"ID_CONTAINER_ITEM_CONVERT", true);
    Show(L"ID_CONTAINER_ITEM_INFORMATION", false);
    if (auto* p = dynamic_cast<CProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) p->SetValue(0);
    // The tick is set only when the bar is a text progress control; it is the start of the rate
    // measurement.
    if (auto* t = dynamic_cast<CTextProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) t->SetStartTick(GetTickCount());
}

void CMediaListItemUI::ShowJoining()
{
    ShowConverting();
    m_status = ITEM_STATUS_CONVERTING;
    SetStatusText(192);  // "Joining source files, please wait..."
}

void CMediaListItemUI::OnJoinDone()
{
    Show(L"ID_CONTAINER_ITEM_CONVERT", false);
    Show(L"ID_CONTAINER_ITEM_INFORMATION", true);
    // A stopped join is told by the end of its stop.
    if (!m_stopAsked) UpdateStatus();
}

void CMediaListItemUI::PauseConvert()
{
    if (!m_media) return;
    Show(L"ID_BUTTON_ITEM_CONVERT_RESUME", true);
    Show(L"ID_BUTTON_ITEM_CONVERT_PAUSE", false);
    m_media->PauseConvert();
    m_paused = true;
    // Shown as paused only while the row is converting; other statuses stay.
    if (m_status == ITEM_STATUS_CONVERTING) SetStatusKey(L"ID_STRING_PAUSED");
    // A paused job has no time left to tell.
    if (auto* t = dynamic_cast<CTextProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) t->SetStartTick(0);
}

void CMediaListItemUI::ResumeConvert()
{
    if (!m_media) return;
    Show(L"ID_BUTTON_ITEM_CONVERT_RESUME", false);
    Show(L"ID_BUTTON_ITEM_CONVERT_PAUSE", true);
    m_media->ResumeConvert();
    m_paused = false;
    if (m_status == ITEM_STATUS_CONVERTING) SetStatusText(167);
    // The time paused is no part of the rate: it is measured again from here.
    if (auto* t = dynamic_cast<CTextProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) t->SetStartTick(GetTickCount());
}

// Stops a running or queued conversion through the media stopper, which waits for the engine in
// the background and has kStopDone posted to the owner's queue window when done; until then
// m_stopping blocks another stop or start. A row that is not running goes straight to its stopped
// display.
void CMediaListItemUI::StopConvert()
{
    // A tag save is not cut short: it ends in seconds with the file whole.
    if (!m_media || m_media->IsProtected() == 1 || m_stopping || m_tagTicket) return;
    // Running, or between two steps of its job.
    if (m_status == ITEM_STATUS_CONVERTING || m_media->GetConvertState() != 0) {
        // The engine waits for the conversion to end: the media stopper does
        // that waiting, and the row says so until it is over.
        m_stopping = true;
        // m_stopAsked outlives the stop, so OnJoinDone does not overwrite the stopped status;
        // ShowConverting clears it.
        m_stopAsked = true;
        m_paused = false;
        if (CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS")) {
            label->SetVisible(true);
            label->SetText(CLanguageManager::GetInstance()->TranslateDictionary(L"ID_STRING_STOPPING"));
        }
        MediaStopper().Stop(m_media, m_owner ? m_owner->GetQueueTarget() : nullptr, CMediaListUI::kStopDone);
        return;
    }
    ShowStopped();
}

// Queues a tag write to the output file; the owner's queue window gets kTagsSaved with the ticket.
// Returns false, with the row unchanged, when there is no media or owner, when a save is already
// running, or when the write could not be queued.
bool CMediaListItemUI::SaveTagsToOutput()
{
    if (!m_media || !m_owner || m_tagTicket) return false;
    static unsigned tickets = 0;
    unsigned ticket = ++tickets;
    // 0 means no save is running, so it is skipped: after the counter wraps to 0 the next ticket
    // is 1.
    if (ticket == 0) ticket = ++tickets;
    if (!WriteMediaTagsLater(m_media->GetOutputPath(), m_tags, false, m_owner->GetQueueTarget(),
                             CMediaListUI::kTagsSaved, ticket))
        return false;
    // Set only once queued; while nonzero it blocks another save and StopConvert.
    m_tagTicket = ticket;
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS")) {
        label->SetVisible(true);
        label->SetText(CLanguageManager::GetInstance()->TranslateDictionary(L"ID_STRING_SAVING"));
    }
    return true;
}

void CMediaListItemUI::OnStopDone()
{
    // Cleared first, so StartConvert and StopConvert accept the row again.
    m_stopping = false;
    ShowStopped();
}

// The bar returns to 0; the row shows cancelled only when no output file exists, otherwise its
// status stays as it was.
void CMediaListItemUI::ShowStopped()
{
    if (auto* p = dynamic_cast<CProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"))) p->SetValue(0);
    // The error_code overload does not throw; an error reads as no file.
    std::error_code ec;
    const std::wstring out = m_media ? m_media->GetOutputPath() : std::wstring();
    if (out.empty() || !std::filesystem::is_regular_file(PathFromWide(out), ec)) ShowCancelled();
}

void CMediaListItemUI::ShowCancelled()
{
    m_status = ITEM_STATUS_FAILED;
    SetStatusText(170);
}

void CMediaListItemUI::ShowFailed(const std::wstring& why)
{
    m_status = ITEM_STATUS_FAILED;
    SetStatusKey(L"ID_STRING_FAILED");
    SetStatusToolTip(why);
}

// Clamps to the bar's range: 1200 shows as 1000 and -5 as 0. A report while the bar is at 0 counts
// as the first, so reports of 0 keep the next one first too.
void CMediaListItemUI::SetProgress(int value)
{
    auto* p = dynamic_cast<CProgressUI*>(Sub(L"ID_PROGRESS_ITEM_CONVERT"));
    if (!p) return;
    const bool first = p->GetValue() == 0;
    p->SetValue(std::clamp(value, 0, 1000));
    if (first) {
        // The rate is measured from the first report on: the time left shows
        // from the next one.
        if (auto* t = dynamic_cast<CTextProgressUI*>(p)) t->SetStartTick(GetTickCount());
        // The first report switches the row from its information line to the progress display.
        Show(L"ID_CONTAINER_ITEM_CONVERT", true);
        Show(L"ID_CONTAINER_ITEM_INFORMATION", false);
    }
}

// Status text by id and status by dictionary key exclude each other: setting an id clears the key
// and the tooltip, and an id below 1 hides the label.
void CMediaListItemUI::SetStatusText(int textId)
{
    CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS");
    // Stored even without a label, so GetStatusText and ApplyLanguage still know the status.
    m_statusToolTip.clear();
    m_statusTextId = textId;
    m_statusKey.clear();
    if (!label) return;
    label->SetToolTip(std::wstring());
    if (textId < 1) {
        label->SetVisible(false);
        return;
    }
    label->SetVisible(true);
    label->SetText(StatusText(textId));
}

void CMediaListItemUI::SetStatusKey(const std::wstring& key)
{
    // Clears the id and tooltip first; the key is set after, since SetStatusText(0) empties it.
    SetStatusText(0);
    m_statusKey = key;
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS")) {
        label->SetVisible(true);
        label->SetText(CLanguageManager::GetInstance()->TranslateDictionary(key));
    }
}

std::wstring CMediaListItemUI::GetStatusText() const
{
    if (m_statusTextId > 0) return StatusText(m_statusTextId);
    return m_statusKey.empty() ? std::wstring() : CLanguageManager::GetInstance()->TranslateDictionary(m_statusKey);
}

// Retranslates what the row shows from stored ids and keys rather than from the current texts.
void CMediaListItemUI::ApplyLanguage()
{
    CLanguageManager* lang = CLanguageManager::GetInstance();
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS")) {
        if (m_statusTextId > 0) label->SetText(StatusText(m_statusTextId));
        else if (!m_statusKey.empty()) label->SetText(lang->TranslateDictionary(m_statusKey));
    }
    // A fault the row shows since it was added: its reason in the new language too.
    if (std::wstring key, reason; !m_statusKey.empty() && ProbedFault(m_media, key, reason) && key == m_statusKey)
        SetStatusToolTip(reason);
    // Only tooltips already set are retranslated, so an empty one stays empty.
    for (const auto& [name, id] : {std::pair{L"ID_COMBO_AUDIO_TRACK", 156u}, std::pair{L"ID_COMBO_SUBTITLE", 157u}})
        if (CControlUI* combo = Sub(name); combo && !combo->GetToolTip().empty()) combo->SetToolTip(lang->LoadStringW(id));
    // The joined-audio tooltip replaces the plain audio one just set.
    if (CControlUI* combo = Sub(L"ID_COMBO_AUDIO_TRACK"); combo && m_joinedAudio)
        combo->SetToolTip(lang->TranslateDictionary(L"ID_STRING_JOINED_AUDIO"));
    RenameSubtitleTracks();
    RefreshProfileIcon(false);
}

void CMediaListItemUI::SetStatusToolTip(const std::wstring& text)
{
    m_statusToolTip = text;
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_STATUS")) label->SetToolTip(text);
}

// Returns false and leaves the status as it is when probing found no fault.
bool CMediaListItemUI::ShowProbedFault()
{
    std::wstring key, reason;
    if (!ProbedFault(m_media, key, reason)) return false;
    SetStatusKey(key);
    SetStatusToolTip(reason);
    return true;
}

// State 1 disables the whole row and shows converting or paused; 0 and -1 enable it and show
// nothing or "Completed"; any other state changes nothing.
void CMediaListItemUI::UpdateStatus()
{
    if (!m_media) return;
    const int state = m_media->GetConvertState();
    if (state == 1) {
        SetEnabled(false);
        m_status = ITEM_STATUS_CONVERTING;
        if (m_paused) SetStatusKey(L"ID_STRING_PAUSED");
        else SetStatusText(167);
    } else if (state == 0 || state == -1) {
        m_paused = false;
        SetEnabled(true);
        if (CControlUI* c = Sub(L"ID_BUTTON_ITEM_CLONE")) c->SetEnabled(true);
        m_status = state == -1 ? ITEM_STATUS_DONE : ITEM_STATUS_NONE;
        SetStatusText(state == -1 ? 168 : 0);
    }
}

void CMediaListItemUI::SetButtonsEnabled(bool enabled)
{
    // Protection matters only when enabling; disabling turns every button off anyway.
    const bool prot = enabled && m_media && m_media->IsProtected() == 1;
    const bool cdTrack = m_media && m_media->GetMediaKind() == 2;
    for (const wchar_t* n : {L"ID_BUTTON_ITEM_CONVER_START", L"ID_BUTTON_ITEM_REMOVE"})
        if (CControlUI* c = Sub(n)) c->SetEnabled(enabled);
    for (const wchar_t* n : {L"ID_BUTTON_ITEM_CLIP", L"ID_BUTTON_ITEM_EFFECT", L"ID_BUTTON_ITEM_CLONE"})
        if (CControlUI* c = Sub(n)) c->SetEnabled(enabled && !prot);
    // Edit also stays off for media of kind 2.
    if (CControlUI* c = Sub(L"ID_BUTTON_ITEM_EDIT")) c->SetEnabled(enabled && !prot && !cdTrack);
}

void CMediaListItemUI::SetJoinLayout(bool joined)
{
    // A zoom of 0 or less is treated as 1.
    const double zoom = CPaintManagerUI::GetZoom() > 0 ? CPaintManagerUI::GetZoom() : 1.0;
    // A joined row is an indented part of the first row's output; both hold
    // the name, the information or progress line and the track choices.
    SetFixedHeight(static_cast<int>((joined ? kJoinedRowHeight : kRowHeight) * zoom));
    // It is lower by the room above and below its content, which stays whole.
    if (!m_rowInset) m_rowInset = GetInset();
    // The row's own inset is captured on the first call, so later calls start from it and never
    // shrink twice.
    RECT inset = *m_rowInset;
    if (joined) {
        // Half the height difference comes off the top and half off the bottom, clamped at 0: for
        // a difference of 20 at zoom 1.5, 15 goes from each.
        const int less = static_cast<int>((kRowHeight - kJoinedRowHeight) * zoom / 2);
        inset.top = std::max(0, static_cast<int>(inset.top) - less);
        inset.bottom = std::max(0, static_cast<int>(inset.bottom) - less);
    }
    SetInset(inset);
    // A joined row is indented 20 pixels at the left.
    SetPadding(RECT{joined ? 20 : 0, 0, 0, 0});
    SetBorderSize(joined ? 1 : 0);
    // The thumbnail column is 55 wide on a joined row and 60 otherwise, both scaled by zoom.
    if (CControlUI* column = Sub(L"ID_LAYOUT_THUMBNAIL_H")) column->SetFixedWidth(static_cast<int>((joined ? 55 : 60) * zoom));
    Show(L"ID_PADDING_GENTER", !joined);
    Show(L"ID_PROFILE_SEP", !joined);
    Show(L"ID_BUTTON_ITEM_OUTPUT_FORMAT", !joined && !m_burnList);
}

namespace {
// Rows with a thumbnail task by ticket (UI thread only); a row leaves it when
// its task is cancelled or applied, and at the latest in its destructor.
std::unordered_map<unsigned, CMediaListItemUI*>& ThumbnailRows()
{
    // One map for all rows, reached through this function.
    static std::unordered_map<unsigned, CMediaListItemUI*> rows;
    return rows;
}
}  // namespace

// Static entry for the list: an unknown or already removed ticket returns false without touching
// any row.
bool CMediaListItemUI::ThumbnailDone(unsigned ticket)
{
    auto it = ThumbnailRows().find(ticket);
    return it != ThumbnailRows().end() && it->second->OnThumbnailDone(ticket);
}

void CMediaListItemUI::StartThumbnail()
{
    // A running task is left alone rather than started twice.
    if (IsThumbnailRunning() || !m_media) return;  // never two at once
    const std::wstring file = GetTempThumbnailPath();
    if (file.empty()) return;
    // The previous temporary picture is deleted before the new path is taken.
    RemoveThumbnailFile();
    m_thumbFile = file;
    const bool video = HasPlayableVideo();
    const bool cdTrack = m_media->GetMediaKind() == 2;
    // Track and subtitle choices and the effect button show only for playable video; edit shows
    // for the rest unless tag editing is off, and is disabled for media of kind 2.
    Show(L"TRACKANDSUBTITLE", video);
    Show(L"ID_BUTTON_ITEM_EFFECT", video);
    if (CControlUI* edit = Sub(L"ID_BUTTON_ITEM_EDIT")) {
        edit->SetVisible(!video && !m_tagEditOff);
        edit->SetEnabled(!cdTrack);
    }
    m_media->SetThumbnailPath(file);
    // Without playable video the path is still set on the media, but no task is started.
    if (!video) return;
    // Atomic counter; 0 means no task, so it is skipped after a wrap.
    static std::atomic<unsigned> tickets{0};
    unsigned ticket = ++tickets;
    if (ticket == 0) ticket = ++tickets;
    m_thumbTicket = ticket;
    // Registered before the task is queued, so a posted ticket already finds its row.
    ThumbnailRows()[ticket] = this;
    // Shared with the task so it outlives the row: 0 pending, 1 made, -1 failed.
    auto result = std::make_shared<std::atomic<int>>(0);
    m_thumbResult = result;
    IVXMMedia* media = m_media;
    const HWND done = m_owner ? m_owner->GetQueueTarget() : nullptr;
    // Seconds into the source: start 12500 ms with a 60000 ms clip gives 12 + 5 = 17; a clip of
    // 5000 ms or less gives 12 + 1 = 13.
    const int seconds = media->GetStartTime() / 1000 + (media->GetClipLength() < 5001 ? 1 : 5);
    // The task only calls the engine, stores the result and posts its ticket;
    // the UI thread applies the result to the controls. Removing the row
    // cancels it (or waits for it) before the media goes.
    // After the result is stored the task touches nothing of the row's.
    auto post = [result, done, ticket](int outcome) {
        result->store(outcome);
        if (done) PostMessage(done, CMediaListUI::kThumbnailDone, ticket, 0);
    };
    // The picture is looked for here: a lookup in the temporary folder waits
    // while other workers create files there, which the UI thread must not.
    m_thumbTask = MediaWorkPool().Submit([media, seconds, post, file] {
                                             const bool made = media->MakeThumbnail(seconds, 58, 38) == 0;
                                             std::error_code ec;
                                             // Success needs the engine to return 0 and the file
                                             // to exist afterwards.
                                             post(made && std::filesystem::exists(PathFromWide(file), ec) ? 1 : -1);
                                         },
                                         [post](const std::string& what) {
                                             LogError("CMediaListItemUI", "Making a thumbnail failed: %s", what.c_str());
                                             // A thrown error also posts -1, so the row gets an
                                             // outcome either way.
                                             post(-1);
                                         });
    // A task id of 0 means nothing was queued, so the ticket is unregistered at once.
    if (m_thumbTask == 0) ForgetThumbnailTask();
}

// Only unregisters and clears; it does not cancel a queued task.
void CMediaListItemUI::ForgetThumbnailTask()
{
    if (m_thumbTicket) ThumbnailRows().erase(m_thumbTicket);
    m_thumbTask = 0;
    m_thumbResult.reset();
    m_thumbTicket = 0;
}

bool CMediaListItemUI::OnThumbnailDone(unsigned ticket)
{
    // A stale ticket, from a task since replaced or forgotten, is ignored.
    if (ticket == 0 || ticket != m_thumbTicket) return false;
    ApplyThumbnailResult();
    return true;
}

void CMediaListItemUI::ApplyThumbnailResult()
{
    const int result = m_thumbResult ? m_thumbResult->load() : 0;
    // 0 means the outcome is not stored yet; the row keeps waiting.
    if (result == 0) return;
    // Done with the media: no need to wait for the worker to leave the task.
    ForgetThumbnailTask();
    if (!m_media) return;
    if (result != 1) {
        LogErrorW("CMediaListItemUI", L"Getting thumbnail %ls of file %ls failed!", m_thumbFile.c_str(),
                  m_media->GetSourcePath().c_str());
        return;
    }
    // The row's own path wins; the media's path is used only when the row has none.
    const std::wstring file = m_thumbFile.empty() ? m_media->GetThumbnailPath() : m_thumbFile;
    if (!file.empty()) {
        m_shownImage = file;
        if (CControlUI* t = Sub(L"ID_LAYOUT_THUMBNAIL_V")) t->SetBkImage(file);
    }
}

void CMediaListItemUI::CancelThumbnail()
{
    // Cancels a queued task before forgetting it.
    if (m_thumbTask) MediaWorkPool().Cancel(m_thumbTask);
    ForgetThumbnailTask();
}

// The row's temporary picture goes with the row (the history keeps copies).
void CMediaListItemUI::RemoveThumbnailFile()
{
    if (m_thumbFile.empty()) return;
    std::error_code ec;
    std::filesystem::remove(PathFromWide(m_thumbFile), ec);
    m_thumbFile.clear();
}

// Hands the media back to the caller: the thumbnail task is cancelled first, and the row keeps no
// pointer to it afterwards.
IVXMMedia* CMediaListItemUI::TakeMedia()
{
    CancelThumbnail();
    IVXMMedia* media = m_media;
    m_media = nullptr;
    SetTag(0);
    return media;
}

// While the name edit is open, remove and clone are hidden.
void CMediaListItemUI::ShowNameEdit(bool show)
{
    CControlUI* box = Sub(L"ID_CONTAINER_ITEM_EDIT_NAME");
    if (!box) return;
    box->SetVisible(show);
    // The edit takes the name's place: nothing else in the row moves.
    Show(L"ID_LABEL_ITEM_SHORT_NAME", !show);
    if (show) {
        if (CControlUI* edit = Sub(L"ID_EDIT_ITEM_CHANGE_FILENAME")) {
            edit->SetVisible(true);
            if (m_media) {
                const std::wstring out = m_media->GetOutputName();
                // Opening refills the edit with the output name, or the source title when there is
                // none, replacing any text it held.
                edit->SetText(out.empty() ? m_media->GetSourceTitle() : out);
            }
            edit->SetFocus();
        }
    }
    Show(L"ID_BUTTON_ITEM_REMOVE", !show);
    Show(L"ID_BUTTON_ITEM_CLONE", !show);
}

bool CMediaListItemUI::IsNameEditShown() const
{
    CControlUI* box = Sub(L"ID_CONTAINER_ITEM_EDIT_NAME");
    return box && box->IsVisible();
}

void CMediaListItemUI::ApplyNameEdit()
{
    CControlUI* edit = Sub(L"ID_EDIT_ITEM_CHANGE_FILENAME");
    // The change is announced only when SetOutputName accepted the text.
    if (edit && SetOutputName(edit->GetText()) && m_manager)
        m_manager->SendNotify(this, L"mediaitem_name_changed", reinterpret_cast<WPARAM>(edit));
}

// Rejects empty text, text equal to the current output name, and the source title when there is no
// output name yet. The comparison runs before invalid characters are replaced, so text differing
// only in them still counts as a change.
bool CMediaListItemUI::SetOutputName(std::wstring text)
{
    if (!m_media || text.empty()) return false;
    const std::wstring out = m_media->GetOutputName();
    if (!out.empty() && out == text) return false;
    if (out.empty() && text == m_media->GetSourceTitle()) return false;
    ReplaceInvalidFileNameChars(text);
    m_media->SetOutputName(text);
    if (CControlUI* label = Sub(L"ID_LABEL_ITEM_SHORT_NAME")) {
        label->SetText(text);
        label->SetToolTip(text);
    }
    return true;
}

void CMediaListItemUI::ShowOutputInFolder()
{
    if (!m_media) return;
    const std::wstring out = m_media->GetOutputPath();
    std::error_code ec;
    // Only an existing regular output file is shown.
    if (out.empty() || !std::filesystem::is_regular_file(PathFromWide(out), ec)) return;
    ShowInFileManager(m_manager ? m_manager->GetPaintWindow() : nullptr, out, true);
}

// In join mode the rows after the first are joined; the first row (index 0) and a row not in the
// list (index -1) are not.
bool CMediaListItemUI::IsJoinedItem() const
{
    return m_owner && m_owner->IsJoinMode() && m_owner->GetItemIndex(const_cast<CMediaListItemUI*>(this)) > 0;
}
