/*
 * Keeps the conversion rows of one pane: builds them from per-kind markup templates, adds, moves,
 * drags and removes them, and turns row and list notifications into actions. Media leaving the
 * list are released later through a hidden message window (GetQueueTarget), whose queue also
 * brings stop, tag-save, join and thumbnail results back onto the UI thread, where each is matched
 * to a row by media pointer or ticket. In join mode the first row heads the joined output, and
 * SetJoinMode is re-run after adds, removals and moves so that later rows' layout, buttons and
 * audio follow it. A "Join Selected Files" run (m_joinRun) holds its media; media released during
 * it wait in m_afterJoin until OnJoinDone. Converting, downloading and the profile catalogue go to
 * injected hooks when set, else to the CMediaHandler singleton.
 */
#include "MediaListUI.h"

#include "AppStartup.h"
#include "FaultTexts.h"
#include "FileManager.h"
#include "Log.h"
#include "MediaHandler.h"
#include "MediaListDragWnd.h"
#include "MediaStopper.h"
#include "TagWriter.h"
#include "OnlineMediaListItemUI.h"
#include "RowDisposer.h"
#include "VXMDownloader.h"
#include "VXMGlobal.h"
#include "VXMMediaBase.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "platform/messages.h"
#include "ui/UIEdit.h"
#include "ui/UIMenu.h"
#include "ui/desktop/Desktop.h"
#include "platform/paths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <utility>
#include <vector>

// Builder callback that turns the template's four custom element names into rows of the matching
// kind through NewRow; any other element name answers null.
class CMediaListUI::CRowBuilder : public IDialogBuilderCallback {
public:
    explicit CRowBuilder(CMediaListUI* list) : m_list(list) {}
    CControlUI* CreateControl(const std::wstring& name) override
    {
        EMediaRowKind kind;
        if (!KindOfElement(name, kind)) return nullptr;
        return m_list->NewRow(kind);
    }

private:
    CMediaListUI* m_list;
};

CMediaListUI::CMediaListUI(bool burnList) : m_burnList(burnList)
{
    // Several rows can be selected at once, which RemoveSelected, JoinSelected and the menu's
    // enabling rules rely on.
    SetMultiSelect(true);
}

CMediaListUI::~CMediaListUI()
{
    // Workers stop before any row or media goes away.
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i)) row->CancelThumbnail();
    // The join run is dropped before the media it holds are released below.
    m_joinRun.reset();
    CloseDragWindow();
    if (m_profileWnd && m_profileWnd->GetHWND()) m_profileWnd->DestroyWindow();
    // Media still waiting for their release go now (the target hands them on).
    if (m_releaseTarget) DestroyMessageWindow(m_releaseTarget);
    // The rows' media stop, then each is released once, after whatever the
    // stopper was still doing for them; the rows go with the base list.
    std::vector<IVXMMedia*> owned = std::move(m_afterJoin);
    for (int i = 0; i < GetCount(); ++i) {
        CMediaListItemUI* row = GetMediaItem(i);
        IVXMMedia* media = row ? row->TakeMedia() : nullptr;
        if (!media || std::find(owned.begin(), owned.end(), media) != owned.end()) continue;
        // Each row's preview stops before its media is handed to the stopper.
        media->StopPreview();
        owned.push_back(media);
    }
    // From the last row: a child segment's media goes before its parent's.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) MediaStopper().Release(*it);
    MediaStopper().Drain();
}

namespace {
// A message of this list's own message window only; WM_USER + 1 keeps it clear of the system's
// messages.
constexpr UINT kReleaseMedia = WM_USER + 1;

// A plain function with a void* parameter, so it serves both the queued message and
// PostMessageOwned's cleanup argument.
void ReleaseMedia(void* media)
{
    MediaStopper().Release(static_cast<IVXMMedia*>(media));
}
}  // namespace

// Creates the hidden message window on first use and keeps it until the destructor; every result
// posted from another thread arrives here on the UI thread, each message carrying its pointer in
// lParam and a ticket in wParam where there is one.
HWND CMediaListUI::GetQueueTarget()
{
    if (!m_releaseTarget)
        m_releaseTarget = CreateMessageWindow([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (msg == kReleaseMedia && lParam) {
                ReleaseMedia(reinterpret_cast<void*>(lParam));
            } else if (msg == kStopDone) {
                OnStopDone(reinterpret_cast<IVXMMedia*>(lParam));
            } else if (msg == kTagsSaved) {
                // The posted result is owned from here: the unique_ptr deletes it after
                // OnTagsSaved, and a null result is skipped.
                std::unique_ptr<CTagWriteResult> result(reinterpret_cast<CTagWriteResult*>(lParam));
                if (result) OnTagsSaved(static_cast<unsigned>(wParam), *result);
            } else if (msg == kJoinDone) {
                OnJoinDone(reinterpret_cast<IVXMMedia*>(lParam));
            } else if (msg == kThumbnailDone) {
                // A row that was removed or restarted meanwhile has another ticket.
                CMediaListItemUI::ThumbnailDone(static_cast<unsigned>(wParam));
            }
            return 0;
        });
    return m_releaseTarget;
}

// Three ways out: media the join still reads wait for OnJoinDone, a list without a paint window
// releases at once, and otherwise the release is queued behind any engine messages already posted
// for the media.
void CMediaListUI::ReleaseLater(IVXMMedia* media)
{
    if (!media) return;
    // The join reads it until it ends.
    if (m_joinRun && m_joinRun->Holds(media)) {
        m_afterJoin.push_back(media);
        return;
    }
    // Engine messages reach a list only through its window's queue: without
    // a window none can be waiting.
    if (!GetManager() || !GetManager()->GetPaintWindow()) {
        ReleaseMedia(media);
        return;
    }
    // If the post fails the media is released here at once, so it is never left without a release.
    if (!PostMessageOwned(GetQueueTarget(), kReleaseMedia, 0, media, ReleaseMedia)) ReleaseMedia(media);
}

// Stop results arrive by media pointer; a row removed meanwhile has given its media up (TakeMedia)
// and so is not found. The notification carries the media and 1 for a burn list, 0 otherwise.
void CMediaListUI::OnStopDone(IVXMMedia* media)
{
    CMediaListItemUI* row = FindItem(media);
    if (!row) return;  // removed meanwhile
    row->OnStopDone();
    if (GetManager()) GetManager()->SendNotify(this, L"item_stopped", reinterpret_cast<WPARAM>(media), m_burnList ? 1 : 0);
}

// Only the first row whose current ticket matches ends its save; EndTagSave clears the ticket, so
// IsSavingTags turns false. The hook hears every result, with the row's media or null.
void CMediaListUI::OnTagsSaved(unsigned ticket, const CTagWriteResult& result)
{
    for (int i = 0; i < GetCount(); ++i) {
        CMediaListItemUI* row = GetMediaItem(i);
        if (!row || !row->IsSavingTags() || row->TagTicket() != ticket) continue;
        row->EndTagSave();
        if (m_tagsSaved) m_tagsSaved(row->GetMedia(), result);
        return;
    }
    // The row was removed meanwhile: the queue still goes on.
    if (m_tagsSaved) m_tagsSaved(nullptr, result);
}

namespace {
// Lowercases the class name and compares it with "listcontainerelementui"; a null control or any
// other class fails.
bool IsListRow(CControlUI* control)
{
    if (!control) return false;
    std::wstring cls = control->GetClass();
    for (wchar_t& c : cls) c = static_cast<wchar_t>(std::towlower(c));
    return cls == L"listcontainerelementui";
}
}  // namespace

// Add, AddAt, Remove and RemoveAt refuse anything but a list row and then answer false without
// touching the base list.
bool CMediaListUI::Add(CControlUI* control)
{
    return IsListRow(control) && CListUI::Add(control);
}

bool CMediaListUI::AddAt(CControlUI* control, int index)
{
    return IsListRow(control) && CListUI::AddAt(control, index);
}

bool CMediaListUI::Remove(CControlUI* control, bool doNotDestroy)
{
    return IsListRow(control) && CListUI::Remove(control, doNotDestroy);
}

bool CMediaListUI::RemoveAt(int index, bool doNotDestroy)
{
    return IsListRow(GetItemAt(index)) && CListUI::RemoveAt(index, doNotDestroy);
}

void CMediaListUI::DoEvent(TEventUI& event)
{
    // A mouse event forwarded here ends the event at once.
    if (ForwardDisabledMouseEvent(event)) return;
    if (event.Type == UIEVENT_CONTEXTMENU) {
        if (CPaintManagerUI* manager = GetManager()) {
            // The mouse point is shifted by the paint window's screen position so the notification
            // carries screen coordinates, e.g. window at (100,50) and mouse at (20,30) give
            // (120,80); if GetWindowRect fails the point stays in window coordinates.
            POINT pt = event.ptMouse;
            RECT frame{};
            if (GetWindowRect(manager->GetPaintWindow(), &frame)) {
                pt.x += frame.left;
                pt.y += frame.top;
            }
            manager->SendNotify(this, L"media_contextmenu", static_cast<WPARAM>(pt.x), static_cast<LPARAM>(pt.y));
        }
        return;
    }
    // Delete removes the selected rows, as the menu's "Remove" does; never
    // while a name is being typed.
    if (event.Type == UIEVENT_KEYDOWN && event.chKey == VK_DELETE) {
        // 32791 is the command OnMenuCommand maps to RemoveSelected.
        if (!IsEditingName()) OnMenuCommand(32791);
        return;
    }
    CListUI::DoEvent(event);
}

bool CMediaListUI::SelectItem(int index, bool takeFocus)
{
    // Clicking the already current row while several are selected answers true without
    // reselecting, so the multi-selection survives; a negative index is refused.
    if (index >= 0 && index == GetCurSel() && IsMultiSelectState()) return true;
    if (index < 0) return false;
    if (!CListUI::SelectItem(index, takeFocus)) return false;
    // Sent only after the base list accepted the selection, with 1 for a burn list.
    if (GetManager()) GetManager()->SendNotify(this, L"item_selected", static_cast<WPARAM>(index), m_burnList ? 1 : 0);
    return true;
}

IProfileManager* CMediaListUI::GetProfileManager() const
{
    // An injected catalogue wins; otherwise the handler's, and null when there is no handler.
    if (m_profileManager) return m_profileManager;
    CMediaHandler* handler = CMediaHandler::GetInstance();
    return handler ? handler->GetProfileManager() : nullptr;
}

bool CMediaListUI::Convert(IVXMMedia* media, IProfile* profile)
{
    // An injected conversion hook wins; without a handler the conversion answers false.
    if (m_convert) return m_convert(media, profile);
    CMediaHandler* handler = CMediaHandler::GetInstance();
    return handler && handler->ConvertMedia(media, profile);
}

CMediaListItemUI* CMediaListUI::AddMedia(IVXMMedia* media, EMediaRowKind kind, bool makeThumbnail, int index,
                                         int downloadFlag)
{
    if (!media) return nullptr;
    CMediaListItemUI* row = nullptr;
    const int slot = static_cast<int>(kind);
    // Each row kind has its own template slot; an empty template skips the markup and makes a
    // plain row with NewRow.
    const std::wstring& xml = m_templates[slot];
    if (!xml.empty()) {
        // The template is read once per kind; each row is built from the parsed markup.
        CRowBuilder callback(this);
        CControlUI* built = nullptr;
        // The parsed builder is cached per kind, so later rows of that kind are created from it
        // without parsing the markup again.
        if (m_builders[slot]) {
            built = m_builders[slot]->Create(&callback);
        } else {
            auto builder = std::make_unique<CDialogBuilder>();
            built = builder->Create(xml, {}, &callback);
            // The builder is kept only when it produced a control, so a template that failed is
            // parsed again on the next add.
            if (built) m_builders[slot] = std::move(builder);
        }
        row = dynamic_cast<CMediaListItemUI*>(built);
        // A template whose root is not a media row is deleted and the row is made by NewRow
        // instead.
        if (!row) delete built;
    }
    if (!row) row = NewRow(kind);
    // An index below 0 or past the end appends: with 3 rows, index 5 appends and index 1 inserts
    // before the second row. A refused add deletes the row and answers null.
    const bool added = index < 0 || index >= GetCount() ? Add(row) : AddAt(row, index);
    if (!added) {
        delete row;
        return nullptr;
    }
    // The download flag is set before SetMedia so the row knows it while taking its media.
    if (auto* online = dynamic_cast<COnlineMediaListItemUI*>(row)) online->SetDownloadFlag(downloadFlag);
    row->SetMedia(media, makeThumbnail);
    // A row that comes in join mode is a part of the joined output.
    if (m_joinMode) {
        // A row landing at the top becomes the new head, so the whole join is rebuilt; any other
        // row only follows the current first row.
        if (GetItemIndex(row) == 0) SetJoinMode(true);
        else ShowJoined(row, true, FirstRowSilent());
    }
    return row;
}

// File rows are made draggable; the child row's constructor passes false.
CMediaListItemUI* CMediaListUI::NewRow(EMediaRowKind kind)
{
    switch (kind) {
    case EMediaRowKind::Child: return new CChildListItemUI(GetManager(), this, m_burnList);
    case EMediaRowKind::Online: return new COnlineMediaListItemUI(GetManager(), this, m_burnList);
    case EMediaRowKind::DVD: return new CDVDMediaListItemUI(GetManager(), this, m_burnList);
    default: return new CMediaListItemUI(GetManager(), this, m_burnList, true);
    }
}

void CMediaListUI::SetRowTemplate(EMediaRowKind kind, std::wstring xml)
{
    m_templates[static_cast<int>(kind)] = std::move(xml);
    // Dropping the cached builder makes the next AddMedia of this kind parse the new markup.
    m_builders[static_cast<int>(kind)].reset();
}

bool CMediaListUI::Download(IVXMMedia* media, int flag)
{
    // An injected download hook wins; without a handler it answers false.
    if (m_download) return m_download(media, flag);
    CMediaHandler* handler = CMediaHandler::GetInstance();
    return handler && handler->DownloadMedia(media, flag);
}

void CMediaListUI::CancelDownload(IVXMMedia* media)
{
    // An injected cancel hook wins; otherwise the handler's downloader cancels, if there is one.
    if (m_cancel) {
        m_cancel(media);
        return;
    }
    CMediaHandler* handler = CMediaHandler::GetInstance();
    if (handler && handler->GetDownloader()) handler->GetDownloader()->CancelDownload(media);
}

bool CMediaListUI::KindOfElement(const std::wstring& element, EMediaRowKind& kind)
{
    // On an unknown name `kind` is left untouched and the answer is false.
    if (element == L"MediaListContainerElement") kind = EMediaRowKind::File;
    else if (element == L"DVDMediaListContainerElement") kind = EMediaRowKind::DVD;
    else if (element == L"OnlineMediaListContainerElement") kind = EMediaRowKind::Online;
    else if (element == L"ChildListContainerElement") kind = EMediaRowKind::Child;
    else return false;
    return true;
}

CMediaListItemUI* CMediaListUI::GetMediaItem(int index) const
{
    return dynamic_cast<CMediaListItemUI*>(GetItemAt(index));
}

CMediaListItemUI* CMediaListUI::FindItem(IVXMMedia* media) const
{
    if (!media) return nullptr;
    // A row carries its media as its tag: rows are told apart without a cast
    // each, which a list of thousands asks for on every change.
    const auto tag = reinterpret_cast<UINT_PTR>(media);
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        if (!item || item->GetTag() != tag) continue;
        if (CMediaListItemUI* row = dynamic_cast<CMediaListItemUI*>(item); row && row->GetMedia() == media) return row;
    }
    return nullptr;
}

// A row going: its download is cancelled and its preview stopped at once;
// its conversion stops with its release, off the UI thread.
static void StopForRemoval(CMediaListItemUI* row)
{
    // For online rows StopConvert is what cancels the download.
    if (row->IsOnlineItem()) row->StopConvert();
    if (IVXMMedia* media = row->GetMedia()) media->StopPreview();
}

void CMediaListUI::ReleaseRow(CMediaListItemUI* row)
{
    // The sequence matters: the segment leaves its parent while the row still knows its range, and
    // the media is taken before the row goes.
    StopForRemoval(row);
    // A child row's segment leaves its parent's segment list.
    if (auto* child = dynamic_cast<CChildListItemUI*>(row))
        if (auto* parent = dynamic_cast<CVXMMediaBase*>(child->GetParentMedia())) {
            // The segment is found by its start and end, not by index, and only the first equal
            // one is erased.
            auto& segments = parent->m_lstClipSegments;
            for (auto it = segments.begin(); it != segments.end(); ++it)
                if (it->m_nStart == child->GetSegmentStart() && it->m_nEnd == child->GetSegmentEnd()) {
                    segments.erase(it);
                    break;
                }
        }
    // The row lets go of its media first: later engine messages for it find no row.
    IVXMMedia* media = row->TakeMedia();
    // The row is removed from the base list here; it must not be used afterwards.
    Remove(row);
    ReleaseLater(media);
    // The stopper stops it before the media joined to it go.
    if (media && media == m_joinedRunning) SetJoinedRunning(nullptr);
}

// Children of the row's media go first, then the row itself; a row without media has no children
// to look for.
void CMediaListUI::ReleaseRowAndChildren(CMediaListItemUI* row)
{
    IVXMMedia* media = row->GetMedia();
    if (media) {
        std::vector<CMediaListItemUI*> children;
        for (int i = 0; i < GetCount(); ++i) {
            CMediaListItemUI* r = GetMediaItem(i);
            if (r && r != row && r->GetParentMedia() == media) children.push_back(r);
        }
        // Children from the last: each takes its own segment out of the parent.
        for (auto it = children.rbegin(); it != children.rend(); ++it) ReleaseRow(*it);
    }
    ReleaseRow(row);
}

void CMediaListUI::SendRemoved()
{
    if (GetManager()) GetManager()->SendNotify(this, L"item_removed", reinterpret_cast<WPARAM>(this), m_burnList ? 1 : 0);
}

void CMediaListUI::RemoveItem(CMediaListItemUI* row)
{
    // A row that is null or not in this list is ignored and no notice is sent.
    if (!row || GetItemIndex(row) < 0) return;
    ReleaseRowAndChildren(row);
    if (m_joinMode) SetJoinMode(true);
    SendRemoved();
}

void CMediaListUI::RemoveItem(CMediaListItemUI* row, IVXMMedia* media)
{
    // Without a row, the row holding `media` is looked up; if none, nothing happens.
    RemoveItem(row ? row : FindItem(media));
}

void CMediaListUI::RemoveAllItems()
{
    // Files still being probed for this list are not added any more.
    CancelQueuedMediaFiles();
    // Every row goes at once: no search for children, one join rebuild and
    // one notice for all, rows taken from the end.
    std::vector<CMediaListItemUI*> rows;
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i)) rows.push_back(row);
    if (rows.empty()) return;
    // Cleared directly rather than through SetJoinedRunning, since no row will be left whose
    // buttons need enabling.
    m_joinedRunning = nullptr;
    for (CMediaListItemUI* row : rows) StopForRemoval(row);
    // The list is empty at once; the rows' controls and temporary files go
    // on the disposer's thread.
    std::vector<CControlUI*> gone;
    std::vector<std::wstring> files;
    gone.reserve(rows.size());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        IVXMMedia* media = (*it)->TakeMedia();
        // Removed with doNotDestroy, so the control stays alive for the disposer; only controls
        // the list actually removed, and their thumbnail files, are handed on.
        if (Remove(*it, true)) {
            gone.push_back(*it);
            if (std::wstring file = (*it)->TakeThumbnailFile(); !file.empty()) files.push_back(std::move(file));
        }
        // The media is released even when the list refused to remove its row.
        ReleaseLater(media);
    }
    // The list is already empty here; destruction of the controls and deletion of the files happen
    // on the disposer's thread.
    m_disposer.Dispose(GetManager(), std::move(gone), std::move(files));
    if (m_joinMode) SetJoinMode(true);
    SendRemoved();
}

bool CMediaListUI::IsConverting() const
{
    // True as soon as any row's media reports convert state 1, the same test the menu's enabling
    // uses.
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i); row && row->GetMedia() && row->GetMedia()->GetConvertState() == 1)
            return true;
    return false;
}

int CMediaListUI::CountChecked() const
{
    int n = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i); row && row->IsChecked()) ++n;
    return n;
}

CChildListItemUI* CMediaListUI::FindChildItem(int segmentIndex, IVXMMedia* parent) const
{
    // Scans from the end, so with duplicates the last matching child wins; null when none matches.
    for (int i = GetCount() - 1; i >= 0; --i) {
        auto* child = dynamic_cast<CChildListItemUI*>(GetItemAt(i));
        if (child && child->GetParentMedia() == parent && child->GetSegmentIndex() == segmentIndex) return child;
    }
    return nullptr;
}

void CMediaListUI::SyncChildItems(IVXMMedia* parent)
{
    // When the parent is not a CVXMMediaBase, `data` is null and every child of it counts as
    // stale.
    auto* data = dynamic_cast<CVXMMediaBase*>(parent);
    if (!parent) return;
    std::vector<CChildListItemUI*> stale;
    for (int i = 0; i < GetCount(); ++i) {
        auto* child = dynamic_cast<CChildListItemUI*>(GetItemAt(i));
        if (!child || child->GetParentMedia() != parent) continue;
        bool stands = false;
        if (data && child->GetSegmentIndex() >= 0 &&
            child->GetSegmentIndex() < static_cast<int>(data->m_lstClipSegments.size())) {
            auto it = std::next(data->m_lstClipSegments.begin(), child->GetSegmentIndex());
            // A child stands only when the segment at its index has its exact range: with segments
            // 0-1000 and 1000-5000, a child at index 1 with 1000-5000 stays, one at index 2 goes.
            stands = it->m_nStart == child->GetSegmentStart() && it->m_nEnd == child->GetSegmentEnd();
        }
        if (!stands) stale.push_back(child);
    }
    // Their segments are already gone from the parent: release the rows only.
    for (CChildListItemUI* child : stale) {
        IVXMMedia* media = child->TakeMedia();
        Remove(child);
        ReleaseLater(media);
    }
    // The join rebuild and the removal notice happen once, and only when something was removed.
    if (!stale.empty()) {
        if (m_joinMode) SetJoinMode(true);
        SendRemoved();
    }
}

void CMediaListUI::SetChildItemRange(IVXMMedia* parent, int segmentIndex, int startMs, int endMs)
{
    // A range ending before it starts is refused; otherwise the media gets the range and a
    // duration of end minus start, e.g. 30000 to 90000 gives 60000, for every matching child.
    if (endMs < startMs) return;
    for (int i = 0; i < GetCount(); ++i) {
        auto* child = dynamic_cast<CChildListItemUI*>(GetItemAt(i));
        if (!child || child->GetParentMedia() != parent || child->GetSegmentIndex() != segmentIndex) continue;
        if (IVXMMedia* media = child->GetMedia()) {
            media->SetStartTime(startMs);
            media->SetEndTime(endMs);
            media->SetDuration(endMs - startMs);
        }
        child->SetSegment(segmentIndex, startMs, endMs);
        child->UpdateDuration();
    }
}

bool CMediaListUI::MoveItem(int from, int to)
{
    const int count = GetCount();
    // Indices past either end are refused; moving a row onto itself counts as done.
    if (from < 0 || to < 0 || from >= count || to >= count) return false;
    if (from == to) return true;
    CControlUI* row = GetItemAt(from);
    const int selected = GetCurSel();
    // Removed without destroying, then inserted at `to` in the shortened list: with 5 rows, moving
    // 1 to 3 leaves the row at index 3. The selection follows only when the moved row was the
    // current one.
    Remove(row, true);
    AddAt(row, to);
    if (selected == from) SelectItem(to);
    NeedUpdate();
    return true;
}

void CMediaListUI::MoveChildrenAfter(CMediaListItemUI* parent, int scanFrom)
{
    IVXMMedia* media = parent->GetMedia();
    if (!media) return;
    std::vector<CMediaListItemUI*> children;
    for (int i = 0; i < GetCount(); ++i) {
        CMediaListItemUI* r = GetMediaItem(i);
        if (r && r->GetParentMedia() == media) children.push_back(r);
    }
    (void)scanFrom;
    for (CMediaListItemUI* child : children) {
        const int at = GetItemIndex(child);
        // Each child's slot is one past the parent plus the number of children listed before it,
        // so children keep their order directly after the parent.
        int dest = GetItemIndex(parent) + 1;
        // Keep the children in their order, directly after the parent.
        for (CMediaListItemUI* c : children) {
            if (c == child) break;
            ++dest;
        }
        // A child above its slot shifts everything after it up by one when removed: parent at 2
        // and child at 0 give slot 3, lowered to 2, which after removal is right after the parent.
        if (at < dest) --dest;
        MoveItem(at, dest);
    }
}

void CMediaListUI::DropItem(CMediaListItemUI* dragged, CMediaListItemUI* target)
{
    // Only top-level rows are dragged, and never onto a row that belongs to a parent; otherwise
    // the dragged row takes the target's index and both rows gather their children behind them
    // again.
    if (!dragged || !target || dragged == target) return;
    if (target->IsChildItem() && target->GetParentMedia()) return;
    if (dragged->IsChildItem()) return;
    const int from = GetItemIndex(dragged);
    const int to = GetItemIndex(target);
    if (from < 0 || to < 0) return;
    MoveItem(from, to);
    MoveChildrenAfter(dragged, from);
    MoveChildrenAfter(target, to);
    // The first row may have changed, so the join is rebuilt.
    if (m_joinMode) SetJoinMode(true);
}

void CMediaListUI::SetJoinMode(bool on)
{
    m_joinMode = on;
    const bool firstSilent = FirstRowSilent();
    // Every row after the first takes the joined layout, buttons and audio; the first row always
    // keeps the plain layout and its own audio choice.
    for (int i = 1; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i)) ShowJoined(row, on, firstSilent);
    CMediaListItemUI* first = GetCount() > 0 ? GetMediaItem(0) : nullptr;
    if (!first) return;
    first->SetJoinLayout(false);
    first->FollowJoinedAudio(false, false);
    IVXMMedia* media = first->GetMedia();
    if (!media) return;
    if (on) {
        // On, the first row shows the joined length; off, its media's join list is cleared and it
        // shows its own duration again.
        ShowJoinedDuration();
    } else {
        media->ClearJoinList();
        first->UpdateDuration();
    }
}

void CMediaListUI::ShowJoined(CMediaListItemUI* row, bool joined, bool firstSilent)
{
    row->SetJoinLayout(joined);
    // While a joined conversion runs, the joined rows' buttons stay disabled.
    row->SetButtonsEnabled(!m_joinedRunning);
    row->FollowJoinedAudio(joined, firstSilent);
}

bool CMediaListUI::FirstRowSilent() const
{
    CMediaListItemUI* first = GetCount() > 0 ? GetMediaItem(0) : nullptr;
    IProfile* profile = first ? first->GetProfile() : nullptr;
    // True only when the first row has a profile whose audio is disabled; an empty list counts as
    // not silent.
    return profile && profile->IsAudioDisabled() != 0;
}

bool CMediaListUI::JoinsAsPart(CMediaListItemUI* row) const
{
    IVXMMedia* media = row ? row->GetMedia() : nullptr;
    // A row that cannot be converted (encrypted, a sound no decoder reads...)
    // is left out, and a title of a disc left unchecked (only the main title
    // comes checked).
    return media && !IsUnconvertible(media) && !(media->GetMediaKind() == 1 && !row->IsChecked());
}

long long CMediaListUI::JoinedLength() const
{
    CMediaListItemUI* first = GetCount() > 0 ? GetMediaItem(0) : nullptr;
    IVXMMedia* head = first ? first->GetMedia() : nullptr;
    if (!head) return 0;
    std::vector<IVXMMedia*> parts;
    for (int i = 1; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i); JoinsAsPart(row) && row->GetMedia() != head)
            parts.push_back(row->GetMedia());
    // Pieces of one recording last as long as the recording.
    const int recording = GetJoinedLength(head, parts.data(), static_cast<int>(parts.size()), first->GetProfile());
    // A negative answer means the pieces are not of one recording, and the lengths are summed
    // instead.
    if (recording >= 0) return recording;
    // A running joined conversion's first media holds the rows joined to it.
    const auto* data = dynamic_cast<CVXMMediaBase*>(head);
    long long sum = head->GetClipLength();
    for (IVXMMedia* media : parts)
        if (!(data && std::find(data->m_lstJoin.begin(), data->m_lstJoin.end(), media) != data->m_lstJoin.end()))
            sum += media->GetClipLength();
    return sum;
}

void CMediaListUI::ShowJoinedDuration()
{
    if (CMediaListItemUI* first = GetCount() > 0 ? GetMediaItem(0) : nullptr)
        first->SetDuration(static_cast<int>(std::min<long long>(JoinedLength(), INT_MAX)));
}

// A non-null media disables the buttons of every row after the first; null enables them again.
void CMediaListUI::SetJoinedRunning(IVXMMedia* first)
{
    m_joinedRunning = first;
    for (int i = 1; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i)) row->SetButtonsEnabled(!first);
}

// Outside join mode, or without media, nothing changes; otherwise the join list is rebuilt from
// scratch with every row after the first that JoinsAsPart accepts.
void CMediaListUI::BuildJoinList(IVXMMedia* media)
{
    if (!m_joinMode || !media) return;
    media->ClearJoinList();
    for (int i = 1; i < GetCount(); ++i) {
        CMediaListItemUI* row = GetMediaItem(i);
        if (JoinsAsPart(row) && row->GetMedia() != media) media->AddJoinMedia(row->GetMedia());
    }
}

namespace {
// Climbs from a control through its parents to the row that contains it, so a combo or button
// inside a row maps to that row; null outside any row.
CMediaListItemUI* RowOf(CControlUI* control)
{
    for (CControlUI* c = control; c; c = c->GetParent())
        if (auto* row = dynamic_cast<CMediaListItemUI*>(c)) return row;
    return nullptr;
}

}  // namespace

void CMediaListUI::CheckAll(bool check)
{
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i)) row->SetChecked(check);
}

bool CMediaListUI::IsMenuEntryEnabled(UINT id, bool clipboardHasText) const
{
    // One pass over the rows gathers whether any is checked and any converting; ids not listed
    // below count as enabled.
    const int count = GetCount();
    CMediaListItemUI* selected = GetCurSel() >= 0 ? GetMediaItem(GetCurSel()) : nullptr;
    IVXMMedia* selMedia = selected ? selected->GetMedia() : nullptr;
    bool anyChecked = false, anyConverting = false;
    for (int i = 0; i < count; ++i) {
        CMediaListItemUI* row = GetMediaItem(i);
        if (!row) continue;
        anyChecked |= row->IsChecked();
        anyConverting |= row->GetMedia() && row->GetMedia()->GetConvertState() == 1;
    }
    switch (id) {
    case 32791: case 32796: return selected != nullptr;
    case 32792: case 32793: return count > 0;
    case 32972: return anyChecked;
    case 32794: return selected && !selected->IsChecked();
    case 32795: return selected && selected->IsChecked();
    case 32973: {
        // Enabled only with no join running and two or more selected rows; a child or online row
        // among them disables it unless a converting row comes first in the selection.
        if (m_joinRun) return false;
        const std::vector<int> sel = GetSelectedItems();
        if (sel.size() < 2) return false;
        for (int index : sel) {
            CMediaListItemUI* row = GetMediaItem(index);
            if (!row) continue;
            if (row->GetMedia() && row->GetMedia()->GetConvertState() == 1) break;
            if (row->IsChildItem() || row->IsOnlineItem()) return false;
        }
        return true;
    }
    case 32950: return !m_joinMode && count >= 2;
    case 32951: return m_joinMode && count > 0;
    case 32805: return clipboardHasText;
    // These need the selected row's media to have a source path.
    case 32806: case 32798: return selMedia && !selMedia->GetSourcePath().empty();
    case 32801: return anyChecked && !anyConverting;
    case 32802: return anyConverting;
    // Needs the selected media's output file to exist on disk.
    case 32799: return selMedia && IsExistingFile(selMedia->GetOutputPath());
    default: return true;
    }
}

CMediaListItemUI* CMediaListUI::GetSelectedMediaItem() const
{
    return GetCurSel() >= 0 ? GetMediaItem(GetCurSel()) : nullptr;
}

void CMediaListUI::UpdateContextMenu(CMenu* menu) const
{
    if (!menu) return;
    // The clipboard is asked once and each listed entry is then enabled or disabled through
    // IsMenuEntryEnabled.
    const IClipboard* clipboard = Desktop().clipboard;
    const bool hasText = clipboard && clipboard->HasText();
    for (UINT id : {32791u, 32792u, 32793u, 32972u, 32794u, 32795u, 32796u, 32973u, 32950u, 32951u, 32805u, 32806u,
                    32801u, 32802u, 32798u, 32799u})
        menu->Enable(id, IsMenuEntryEnabled(id, hasText));
}

void CMediaListUI::RemoveSelected()
{
    // The rows are collected first because each removal shifts the indices that GetSelectedItems
    // gave.
    std::vector<CMediaListItemUI*> rows;
    for (int index : GetSelectedItems())
        if (CMediaListItemUI* row = GetMediaItem(index)) rows.push_back(row);
    if (rows.empty()) return;
    // From the last: a segment row goes before its parent would take it along.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (GetItemIndex(*it) >= 0) ReleaseRowAndChildren(*it);
    if (m_joinMode) SetJoinMode(true);
    SendRemoved();
}

bool CMediaListUI::IsEditingName() const
{
    CPaintManagerUI* manager = GetManager();
    // Any focused edit control counts, not only a row's name edit.
    if (manager && dynamic_cast<CEditUI*>(manager->GetFocus())) return true;
    for (int i = 0; i < GetCount(); ++i)
        if (CMediaListItemUI* row = GetMediaItem(i); row && row->IsNameEditShown()) return true;
    return false;
}

void CMediaListUI::CheckSelected()
{
    if (CMediaListItemUI* row = GetSelectedMediaItem()) row->SetChecked(true);
}

void CMediaListUI::UncheckSelected()
{
    if (CMediaListItemUI* row = GetSelectedMediaItem()) row->SetChecked(false);
}

void CMediaListUI::RenameSelected()
{
    if (CMediaListItemUI* row = GetSelectedMediaItem()) row->ShowNameEdit(true);
}

void CMediaListUI::CopyURLToClipboard()
{
    CMediaListItemUI* row = GetSelectedMediaItem();
    IVXMMedia* media = row ? row->GetMedia() : nullptr;
    // Nothing is copied when no row is selected or its source path is empty.
    if (!media || media->GetSourcePath().empty()) return;
    if (IClipboard* clipboard = Desktop().clipboard) clipboard->SetText(media->GetSourcePath());
}

void CMediaListUI::OpenSourceLocation()
{
    CMediaListItemUI* row = GetSelectedMediaItem();
    IVXMMedia* media = row ? row->GetMedia() : nullptr;
    // Opens the file manager on the selected media's source path, with the paint window when there
    // is one.
    if (media) ShowInFileManager(GetManager() ? GetManager()->GetPaintWindow() : nullptr, media->GetSourcePath(), true);
}

void CMediaListUI::OpenDestinationLocation()
{
    if (CMediaListItemUI* row = GetSelectedMediaItem()) row->ShowOutputInFolder();
}

bool CMediaListUI::OnMenuCommand(UINT id)
{
    // Answers false for an id it does not handle, so the caller can act on it.
    switch (id) {
    case 32791: RemoveSelected(); return true;
    case 32792: RemoveAllItems(); return true;
    case 32793: CheckAll(true); return true;
    case 32972: CheckAll(false); return true;
    case 32794: CheckSelected(); return true;
    case 32795: UncheckSelected(); return true;
    case 32796: RenameSelected(); return true;
    case 32806: CopyURLToClipboard(); return true;
    case 32798: OpenSourceLocation(); return true;
    case 32799: OpenDestinationLocation(); return true;
    default: return false;
    }
}

void CMediaListUI::OnItemM4vRecorded(IVXMMedia* oldMedia, IVXMMedia* newMedia)
{
    // The old row is removed; the new media is converted with the profile of a row that already
    // holds it, if there is one.
    if (oldMedia) RemoveItem(nullptr, oldMedia);
    if (!oldMedia || !newMedia) return;
    if (CMediaListItemUI* row = FindItem(newMedia)) Convert(newMedia, row->GetProfile());
}

void CMediaListUI::OnItemClip()
{
    CMediaListItemUI* row = GetSelectedMediaItem();
    // A clip on a segment row edits its parent's row instead.
    if (row && row->IsChildItem()) row = FindItem(row->GetParentMedia());
    if (row) row->ShowClipDialog();
}

void CMediaListUI::OnItemEffect()
{
    if (CMediaListItemUI* row = GetSelectedMediaItem()) row->ShowEffectDialog();
}

void CMediaListUI::LoadAppleProfiles()
{
    // Cleared first, so it stays empty when there is no catalogue or no category named "apple";
    // otherwise it takes the name of every profile in each of that category's groups.
    m_appleProfiles.clear();
    IProfileManager* catalogue = GetProfileManager();
    if (!catalogue) return;
    IProfileCategory* apple = catalogue->FindCategoryById(catalogue->FindCategoryIndexByName(L"apple"));
    if (!apple) return;
    for (int g = 0; g < apple->GetGroupCount(); ++g) {
        IProfileGroup* group = apple->GetGroup(static_cast<unsigned>(g));
        if (!group) continue;
        for (int p = 0; p < group->GetProfileCount(); ++p)
            if (IProfile* profile = group->GetProfile(static_cast<unsigned>(p))) m_appleProfiles.push_back(profile->GetName());
    }
}

bool CMediaListUI::JoinSelected()
{
    // At most one join runs; selected rows that cannot be converted are left out, and fewer than
    // two parts refuse it.
    if (m_joinRun) return false;  // one at a time
    const std::vector<int> selected = GetSelectedItems();
    std::vector<IVXMMedia*> media;
    // A row that cannot be converted is no part of it.
    for (int index : selected)
        if (CMediaListItemUI* row = GetMediaItem(index); row && row->GetMedia() && !IsUnconvertible(row->GetMedia()))
            media.push_back(row->GetMedia());
    if (media.size() < 2) return false;
    SendUsageAction(32, 113);
    IVXMMedia* base = media.front();
    std::vector<IVXMMedia*> others(media.begin() + 1, media.end());
    // The joined output goes to a "Join" folder under the settings' output folder, made first.
    const std::wstring folder = CVXMSettings::GetInstance()->OutputFolder + L"/Join";
    if (!CreateFolderTree(folder)) {
        LogErrorW("CMediaListUI", L"The join folder %ls could not be made", folder.c_str());
        return false;
    }
    JoinFn join = m_join;
    if (!join) {
        HWND window = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
        // Without an injected hook the first media joins the others itself, reporting to the paint
        // window.
        join = [window](IVXMMedia* first, std::vector<IVXMMedia*> rest, const std::wstring& to) {
            first->Join(std::move(rest), to, window);
        };
    }
    auto run = std::make_unique<CMediaJoinRun>(base, std::move(others), folder, std::move(join));
    // The run reports through this list's message window with kJoinDone; if it cannot start, it is
    // discarded and m_joinRun stays empty.
    if (!run->Start(GetQueueTarget(), kJoinDone)) {
        LogErrorW("CMediaListUI", L"The join of %ls could not start", base->GetSourcePath().c_str());
        return false;
    }
    m_joinRun = std::move(run);
    // The first row shows the join's progress and stops it.
    if (CMediaListItemUI* row = FindItem(base)) row->ShowJoining();
    return true;
}

void CMediaListUI::OnJoinDone(IVXMMedia* base)
{
    // A finish for another base, or after the run was dropped, is ignored.
    if (!m_joinRun || m_joinRun->Base() != base) return;
    m_joinRun.reset();
    if (CMediaListItemUI* row = FindItem(base)) {
        row->OnJoinDone();
        // A join refused, or one that lost a part, says why on its first row.
        if (const std::wstring why = JoinFailureReason(base); !why.empty()) row->ShowFailed(why);
    }
    // m_joinRun is already empty, so ReleaseLater releases the waiting media instead of deferring
    // them again.
    for (IVXMMedia* media : std::exchange(m_afterJoin, {})) ReleaseLater(media);
    if (GetManager()) GetManager()->SendNotify(this, L"join_ended", reinterpret_cast<WPARAM>(base), m_burnList ? 1 : 0);
}

bool CMediaListUI::HandleNotify(TNotifyUI& msg)
{
    // Answers true when the notification was consumed here.
    const std::wstring& type = msg.sType;
    // Notifications of the list as a whole.
    if (type == L"global_profile_changed") {
        // Another pane's list speaks for its own rows.
        if (msg.pSender != this && dynamic_cast<CMediaListUI*>(msg.pSender)) return false;
        for (int i = 0; i < GetCount(); ++i)
            if (CMediaListItemUI* row = GetMediaItem(i)) row->RefreshProfileIcon(msg.wParam != 0);
        // Every row follows a change sent by this list or by a sender that is not a list; only
        // this list's own change is consumed.
        return msg.pSender == this;
    }
    if (type == L"language_changed") {
        // The rows' own texts follow the new language; everyone else hears it too.
        for (int i = 0; i < GetCount(); ++i)
            if (CMediaListItemUI* row = GetMediaItem(i)) row->ApplyLanguage();
        return false;
    }
    if (type == L"item_m4v_recorded") {
        auto* oldMedia = reinterpret_cast<IVXMMedia*>(msg.wParam);
        if (!FindItem(oldMedia)) return false;
        OnItemM4vRecorded(oldMedia, reinterpret_cast<IVXMMedia*>(msg.lParam));
        return true;
    }
    if ((type == L"item_clip" || type == L"item_effect") && !m_burnList) {
        if (type == L"item_clip") OnItemClip();
        else OnItemEffect();
        return true;
    }
    if (type == L"selectall" && msg.pSender == this) {
        SelectAllItems();
        return true;
    }
    // What remains concerns a control inside one of this list's rows.
    CMediaListItemUI* row = RowOf(msg.pSender);
    if (!row || row->GetOwner() != static_cast<IListOwnerUI*>(this)) return false;
    if (type == L"itemclick") {
        // A click that left nothing selected tells listeners with index -1; false lets the base
        // handling go on.
        if (GetCurSel() < 0 && GetManager())
            GetManager()->SendNotify(this, L"item_selected", static_cast<WPARAM>(-1), m_burnList ? 1 : 0);
        return false;
    }
    // Row notifications that name a list name this one.
    if (msg.wParam != 0 && (type == L"item_begin_drag" || type == L"item_dbclick") &&
        msg.wParam != reinterpret_cast<WPARAM>(static_cast<IListOwnerUI*>(this)))
        return false;
    if (type == L"item_begin_drag") {
        OnItemBeginDrag(row);
        return true;
    }
    if (type == L"item_dragging") {
        OnItemDragging(row);
        return true;
    }
    if (type == L"item_end_drag") {
        CloseDragWindow();
        CMediaListItemUI* target = nullptr;
        // The drop target is the first row under the mouse (hot); with none, DropItem does
        // nothing.
        for (int i = 0; i < GetCount() && !target; ++i) {
            CMediaListItemUI* r = GetMediaItem(i);
            if (r && r->IsHot()) target = r;
        }
        DropItem(row, target);
        return true;
    }
    if (type == L"item_remove") {
        RemoveItem(row);
        return true;
    }
    if (type == L"item_dbclick") return true;
    if (type == L"show_item_profilewnd") {
        OnShowItemProfileWnd(row, reinterpret_cast<CControlUI*>(msg.wParam));
        return true;
    }
    const std::wstring name = msg.pSender->GetName();
    if (type == L"dropdown" && (name == L"ID_COMBO_AUDIO_TRACK" || name == L"ID_COMBO_SUBTITLE")) {
        row->OnComboDropDown(msg.pSender);
        return true;
    }
    if (type == L"itemselect" && name == L"ID_COMBO_AUDIO_TRACK") {
        row->SelectAudio(static_cast<int>(msg.wParam));
        return true;
    }
    if (type == L"itemselect" && name == L"ID_COMBO_SUBTITLE") {
        row->SelectSubtitle(static_cast<int>(msg.wParam));
        return true;
    }
    if (type == L"itemselect" && name == L"ID_COMBO_DVDANGLE") {
        if (auto* dvd = dynamic_cast<CDVDMediaListItemUI*>(row)) dvd->SelectAngle(static_cast<int>(msg.wParam));
        return true;
    }
    if (type == L"return" && name == L"ID_EDIT_ITEM_CHANGE_FILENAME") {
        // The edit is hidden before the name is applied.
        row->ShowNameEdit(false);
        msg.pSender->SetVisible(false);
        row->ApplyNameEdit();
        return true;
    }
    if (type == L"selectchanged" && name == L"ID_ITEM_CHECKED") {
        auto* box = dynamic_cast<COptionUI*>(msg.pSender);
        // A sender that is not an option toggles the row's check instead.
        row->SetChecked(box ? box->IsSelected() : !row->IsChecked());
        if (GetManager()) GetManager()->SendNotify(row, L"item_checked", 0, m_burnList ? 1 : 0);
        return true;
    }
    return false;
}

void CMediaListUI::CloseDragWindow()
{
    if (!m_dragWnd) return;
    if (m_dragWnd->GetHWND()) m_dragWnd->DestroyWindow();
    m_dragWnd.reset();
}

void CMediaListUI::OnItemBeginDrag(CMediaListItemUI* row)
{
    // The dragged row becomes the selection; its position and the mouse position are kept as the
    // drag's starting point.
    SelectItem(GetItemIndex(row));
    CloseDragWindow();
    CPaintManagerUI* manager = GetManager();
    if (!manager) return;
    m_dragRect = row->GetPos();
    m_dragStart = manager->GetMousePos();
    HWND window = manager->GetPaintWindow();
    // Without a window there is nothing to float over.
    if (!window) return;
    // The row's rectangle is shifted to screen coordinates for the popup, which is dropped if it
    // cannot be created.
    RECT onScreen = m_dragRect;
    RECT frame{};
    if (GetWindowRect(window, &frame)) {
        onScreen.left += frame.left;
        onScreen.right += frame.left;
        onScreen.top += frame.top;
        onScreen.bottom += frame.top;
    }
    m_dragWnd = std::make_unique<CMediaItemDragWnd>(manager, row);
    if (!m_dragWnd->Create(window, L"MediaDragWnd", WS_POPUP, 0, onScreen)) {
        m_dragWnd.reset();
        return;
    }
    m_dragWnd->ShowWindow(true, false);
}

void CMediaListUI::OnItemDragging(CMediaListItemUI* row)
{
    CPaintManagerUI* manager = GetManager();
    if (!m_dragWnd || !manager) return;
    const POINT now = manager->GetMousePos();
    RECT moved = m_dragRect;
    // The popup follows the mouse's movement since the drag began: started at (10,100) and now at
    // (10,130), the rectangle moves 30 down and is then shifted to screen coordinates.
    const int dx = now.x - m_dragStart.x, dy = now.y - m_dragStart.y;
    moved.left += dx;
    moved.right += dx;
    moved.top += dy;
    moved.bottom += dy;
    RECT frame{};
    if (GetWindowRect(manager->GetPaintWindow(), &frame)) {
        moved.left += frame.left;
        moved.right += frame.left;
        moved.top += frame.top;
        moved.bottom += frame.top;
    }
    m_dragWnd->MoveTo(moved);
}
