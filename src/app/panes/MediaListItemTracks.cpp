// A row's audio and subtitle combos: track rows, the no-track and
// add-a-file choices, and files added through the main window.
#include "MediaListItemUI.h"

#include "AppStartup.h"
#include "Log.h"
#include "MainFrameMessages.h"
#include "MediaListUI.h"
#include "TrackNames.h"
#include "VXMMediaBase.h"
#include "ui/UILanguage.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>

namespace {
constexpr int kUsageGroup = 32;

// The joined rows show the sound of the first row, which just changed.
void RefreshJoinedRows(CMediaListUI* list, CMediaListItemUI* row)
{
    // Only the first row's change matters here: when the list is in join mode and this row sits at
    // index 0, join mode is applied again. Any other row, or a list not joining, leaves the list
    // untouched.
    if (list && list->IsJoinMode() && list->GetItemIndex(row) == 0) list->SetJoinMode(true);
}

}  // namespace

// Each track is inserted at its own index, so the tracks come ahead of the entries the combo
// already holds (the no-track and add-a-file choices). m_curAudio and m_curSubtitle are set to
// what is shown, so the select handlers can tell a real change.
void CMediaListItemUI::FillTrackCombos()
{
    // A scrambled track is listed, and cannot be chosen.
    auto addRow = [](CComboUI* combo, int index, const std::wstring& text, const std::wstring& tip, bool scrambled) {
        auto* item = new CListLabelElementUI;
        item->SetText(text);
        item->SetToolTip(tip);
        item->SetEnabled(!scrambled);
        // If the combo refuses the element, it does not own it, so it is freed here.
        if (!combo->AddAt(item, index)) delete item;
    };
    CLanguageManager* language = CLanguageManager::GetInstance();
    if (auto* audio = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_AUDIO_TRACK"))) {
        for (int i = 0; i < m_media->GetAudioTrackCount(); ++i)
            if (IVXMAudio* a = m_media->GetAudioTrackAt(i))
                addRow(audio, i, AudioTrackName(*a), AudioTrackName(*a, true), IsScrambled(*a));
        audio->SetEnabled(true);
        IProfile* profile = GetProfile();
        // A profile with audio off selects the next-to-last entry, the no-audio one. For example,
        // three tracks plus the no-audio and add-audio entries make a count of 5, so row 3 is
        // chosen. Otherwise the row of the track being converted is chosen.
        const int sel = profile && profile->IsAudioDisabled() ? audio->GetCount() - 2 : ConvertedAudioRow();
        audio->SelectItem(sel, false, false);
        audio->SetToolTip(language->LoadStringW(156));
        m_curAudio = sel;
    }
    if (auto* subs = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_SUBTITLE"))) {
        for (int i = 0; i < m_media->GetSubtitleCount(); ++i)
            if (IVXMSubtitle* s = m_media->GetSubtitleAt(i))
                addRow(subs, i, SubtitleTrackName(m_media, i), SubtitleTrackName(m_media, i, true), IsScrambled(*s));
        m_curSubtitle = ConvertedSubtitleRow(subs);
        subs->SelectItem(m_curSubtitle, false, false);
        subs->SetToolTip(language->LoadStringW(157));
    }
}

// Gives the audio row to show: an explicitly selected stream index wins. Otherwise it is the index
// of the track whose id matches the media's audio track id. A negative id skips the search, and
// with no match it falls back to row 0.
int CMediaListItemUI::ConvertedAudioRow() const
{
    if (const int chosen = m_media->GetSelectedAudioStream(); chosen >= 0) return chosen;
    const int id = m_media->GetAudioTrackId();
    for (int i = 0; id >= 0 && i < m_media->GetAudioTrackCount(); ++i)
        if (IVXMAudio* a = m_media->GetAudioTrackAt(i); a && a->GetId() == id) return i;
    return 0;
}

// The same order applies as for audio. If no track matches, it falls back to the ID_NO_SUBTITLE
// entry, and to row 0 only when the combo has none.
int CMediaListItemUI::ConvertedSubtitleRow(CComboUI* combo) const
{
    // The tracks lead the combo, in the media's order.
    if (const int chosen = m_media->GetSelectedSubtitleStream(); chosen >= 0) return chosen;
    const int id = m_media->GetSubtitleId();
    for (int i = 0; id >= 0 && i < m_media->GetSubtitleCount(); ++i)
        if (IVXMSubtitle* s = m_media->GetSubtitleAt(i); s && s->GetId() == id) return i;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetItemAt(i)->GetName() == L"ID_NO_SUBTITLE") return i;
    return 0;
}

// Rewrites the text and tooltip of the source subtitle rows from the media's track names. It stops
// at whichever is shorter, the track count or the combo's count.
void CMediaListItemUI::RenameSubtitleTracks()
{
    auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_SUBTITLE"));
    if (!combo || !m_media) return;
    for (int i = 0; i < m_media->GetSubtitleCount() && i < combo->GetCount(); ++i) {
        IVXMSubtitle* s = m_media->GetSubtitleAt(i);
        // An added file's row keeps its file name.
        if (!s || s->GetId() < 0) continue;
        combo->GetItemAt(i)->SetText(SubtitleTrackName(m_media, i));
        combo->GetItemAt(i)->SetToolTip(SubtitleTrackName(m_media, i, true));
    }
}

// Gives the row its own copy of the list's profile, at most once. It does nothing when the row
// already has one or the list has no profile. If the clone fails, m_ownProfile stays null, which
// is why the callers check it before each setter.
void CMediaListItemUI::TakeListProfile()
{
    IProfile* listProfile = m_owner ? m_owner->GetCurrentProfile() : nullptr;
    if (m_ownProfile || !listProfile) return;
    m_ownProfile = listProfile->Clone();
    if (!m_ownProfile) return;
    // The size mode and source bit-rate flags are copied explicitly onto the clone after cloning.
    m_ownProfile->SetSizeMode(listProfile->IsSizeMode());
    m_ownProfile->SetSourceBitrate(listProfile->IsSourceBitrate());
}

void CMediaListItemUI::SelectAudio(int index)
{
    auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_AUDIO_TRACK"));
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    // Picking the row already shown, an index with no entry, or a row without media changes
    // nothing.
    if (!item || index == m_curAudio || !m_media) return;
    m_curAudio = index;
    auto* data = dynamic_cast<CVXMMediaBase*>(m_media);
    const std::wstring name = item->GetName();
    // The choice is this row's: no audio, or a track where the list's profile
    // has none, takes a copy of the list's profile; the list's stays as it is.
    const bool off = name == L"ID_NO_AUDIO";
    IProfile* listProfile = m_owner ? m_owner->GetCurrentProfile() : nullptr;
    // A copy is taken only when turning audio off, or when the list's profile has audio off.
    // Otherwise the row keeps following the list's profile.
    if (listProfile && (off || listProfile->IsAudioDisabled() != 0)) TakeListProfile();
    if (off) {
        if (m_ownProfile) m_ownProfile->SetAudioDisabled(1);
        if (data) data->m_bNoAudio = 1;
        // The pane is told of the change with 1 for off and 0 for on, and the media pointer as the
        // second value.
        if (m_manager) m_manager->SendNotify(this, L"mediaitem_audiodisabled", 1, reinterpret_cast<LPARAM>(m_media));
        RefreshJoinedRows(m_owner, this);
        return;
    }
    if (m_ownProfile) m_ownProfile->SetAudioDisabled(0);
    if (data) data->m_bNoAudio = 0;
    if (m_manager) m_manager->SendNotify(this, L"mediaitem_audiodisabled", 0, reinterpret_cast<LPARAM>(m_media));
    RefreshJoinedRows(m_owner, this);
    // The main window asks for the file. m_audioBeforeDrop travels with the request, so a refused
    // or cancelled file can put the earlier choice back (see AddStreamFile).
    if (name == L"ID_ADD_AUDIO")
        PostToMainWindow(WM_VXM_ADD_AUDIO_TRACK, reinterpret_cast<WPARAM>(this), m_audioBeforeDrop);
    else if (m_media->SelectStreams(m_media->GetSelectedVideoStream(), index, m_media->GetSelectedSubtitleStream()) == 0)
        FillInfoLine(m_media->GetVideoStream());  // a capture's sound brings its channel's picture
}

void CMediaListItemUI::ShowAudioOff(bool off)
{
    auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_AUDIO_TRACK"));
    if (!combo) return;
    // The next-to-last entry is the no-audio one.
    const int index = off ? combo->GetCount() - 2 : (m_media ? ConvertedAudioRow() : 0);
    // This guards combos with fewer than two entries, where count - 2 would fall outside the list.
    if (index < 0 || index >= combo->GetCount()) return;
    m_curAudio = index;
    combo->SelectItem(index, false, false);
}

void CMediaListItemUI::FollowJoinedAudio(bool joined, bool firstSilent)
{
    // A row that is not being joined and was not joined before is left alone. A row leaving the
    // join still runs once, to go back to its profile's audio.
    if (!joined && !m_joinedAudio) return;
    m_joinedAudio = joined;
    auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_AUDIO_TRACK"));
    if (!combo || !m_media) return;
    IProfile* profile = GetProfile();
    const bool silent = joined ? firstSilent : profile && profile->IsAudioDisabled() != 0;
    // The next-to-last entry is the no-audio one; the tracks lead.
    const int index = silent ? combo->GetCount() - 2 : ConvertedAudioRow();
    if (index >= 0 && index < combo->GetCount()) {
        m_curAudio = index;
        combo->SelectItem(index, false, false);
    }
    // The combo is locked for media whose IsProtected() is 1, and while the row is joined behind a
    // silent first row.
    combo->SetEnabled(m_media->IsProtected() != 1 && !(joined && firstSilent));
    CLanguageManager* lang = CLanguageManager::GetInstance();
    combo->SetToolTip(joined ? lang->TranslateDictionary(L"ID_STRING_JOINED_AUDIO") : lang->LoadStringW(156));
    EnableNoAudioChoice();
}

// The no-audio entry is disabled while the row belongs to an audio-only group or is joined.
void CMediaListItemUI::EnableNoAudioChoice()
{
    if (auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_AUDIO_TRACK")))
        for (int i = 0; i < combo->GetCount(); ++i)
            if (CControlUI* item = combo->GetItemAt(i); item && item->GetName() == L"ID_NO_AUDIO")
                item->SetEnabled(!m_audioOnlyGroup && !m_joinedAudio);
}

void CMediaListItemUI::SelectSubtitle(int index)
{
    auto* combo = dynamic_cast<CComboUI*>(Sub(L"ID_COMBO_SUBTITLE"));
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    if (!item || !m_media) return;
    // Unlike SelectAudio, this runs even when the same index is picked again, and it sends the
    // usage action each time.
    SendUsageAction(kUsageGroup, 117);
    m_curSubtitle = index;
    auto* data = dynamic_cast<CVXMMediaBase*>(m_media);
    const std::wstring name = item->GetName();
    if (name == L"ID_NO_SUBTITLE") {
        // Choosing no subtitle always gives the row its own profile copy, which is then set to
        // skip the source tracks.
        TakeListProfile();
        if (m_ownProfile) m_ownProfile->SetSkipSourceTracks(1);
        if (data) data->m_bNoSubtitle = 1;
        return;
    }
    if (m_ownProfile) m_ownProfile->SetSkipSourceTracks(0);
    if (data) data->m_bNoSubtitle = 0;
    if (name == L"ID_ADD_SUBTITLE")
        PostToMainWindow(WM_VXM_ADD_SUBTITLE, reinterpret_cast<WPARAM>(this), m_subtitleBeforeDrop);
    else
        m_media->SelectStreams(m_media->GetSelectedVideoStream(), m_media->GetSelectedAudioStream(), index);
}

// Remembers each combo's selection before it drops down, so the add-a-file path can return to it.
void CMediaListItemUI::OnComboDropDown(CControlUI* combo)
{
    auto* c = dynamic_cast<CComboUI*>(combo);
    if (!c) return;
    if (c->GetName() == L"ID_COMBO_AUDIO_TRACK") {
        SendUsageAction(kUsageGroup, 116);
        m_audioBeforeDrop = c->GetCurSel();
    } else if (c->GetName() == L"ID_COMBO_SUBTITLE") {
        m_subtitleBeforeDrop = c->GetCurSel();
    }
}

namespace {
// A combo row for an added file: its name, the full path as tooltip and data.
CListLabelElementUI* FileRow(const std::wstring& path)
{
    auto* item = new CListLabelElementUI;
    item->SetFixedHeight(25);
    // The text is the file name without its folder or last extension: "C:\subs\movie.en.srt" shows
    // as "movie.en".
    item->SetText(WideFromPath(PathFromWide(path).stem()));
    item->SetToolTip(path);
    item->SetUserData(path);
    return item;
}
}  // namespace

// This is the shared path for added audio and subtitle files. `add` returns the media's new track
// count, or -1 when the file is refused. On an empty path, missing media or refusal, the combo and
// `current` go back to `previous`, and the result is -1.
int CMediaListItemUI::AddStreamFile(const wchar_t* comboName, const wchar_t* kind, const wchar_t* path, int previous,
                                    int& current, const std::function<int(const wchar_t*)>& add)
{
    auto* combo = dynamic_cast<CComboUI*>(Sub(comboName));
    auto restore = [&] {
        if (combo) combo->SelectItem(previous, false, false);
        current = previous;
        return -1;
    };
    if (!path || !*path || !m_media) return restore();
    const int count = add(path);
    if (count < 0) {
        LogErrorW("CMediaListItemUI", L"%ls file %ls was refused", kind, path);
        return restore();
    }
    // The file's row goes right after the existing tracks, at count - 1. With two tracks, add
    // returns 3 and the row is inserted at 2. std::max keeps a count of 0 from giving -1.
    const int at = std::max(0, count - 1);
    if (combo) {
        CListLabelElementUI* item = FileRow(path);
        // As in FillTrackCombos, a refused element is freed. The index is still selected.
        if (!combo->AddAt(item, at)) delete item;
        combo->SelectItem(at, false, false);
    }
    current = at;
    return at;
}

void CMediaListItemUI::AddAudioFile(const wchar_t* path, int previous)
{
    const int at = AddStreamFile(L"ID_COMBO_AUDIO_TRACK", L"audio", path, previous, m_curAudio, [this](const wchar_t* file) {
        // The media's -1 from AddAudioFile is passed on as a refusal; otherwise the new track
        // count is the result.
        return m_media->AddAudioFile(file) == -1 ? -1 : m_media->GetAudioTrackCount();
    });
    // The added track also becomes the converted audio stream, with the video and subtitle streams
    // kept as they were.
    if (at >= 0) m_media->SelectStreams(m_media->GetSelectedVideoStream(), at, m_media->GetSelectedSubtitleStream());
}

int CMediaListItemUI::AddSubtitleFile(int previous, const wchar_t* path)
{
    const int at = AddStreamFile(L"ID_COMBO_SUBTITLE", L"subtitle", path, previous, m_curSubtitle, [this](const wchar_t* file) {
        return m_media->AddSubtitleFile(file) == -1 ? -1 : m_media->GetSubtitleCount();
    });
    // The added subtitle becomes the selected subtitle stream. The row index, or -1, is returned
    // to the caller.
    if (at >= 0) m_media->SelectStreams(m_media->GetSelectedVideoStream(), m_media->GetSelectedAudioStream(), at);
    return at;
}
