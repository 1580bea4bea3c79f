// Data, stream lists and DVD operations of a DVD title, and its conversion
// (the shared conversion driver; the title's input is a disc address, never
// opened beforehand as a file).
#include "VXMDVDTitle.h"

#include <iterator>
#include <new>

#include "ConvertDriver.h"
#include "EngineHooks.h"
#include "MediaRecords.h"
#include "VXMMediaImpl.h"
#include "Watermarks.h"

namespace {

// Deep-copies each record into a new unique_ptr, so the copy and the source never share a record.
// A null entry is left out, which makes the copy shorter than the source and moves the index of
// every later record.
template <class T>
std::list<std::unique_ptr<T>> CopyList(const std::list<std::unique_ptr<T>>& source)
{
    std::list<std::unique_ptr<T>> copy;
    for (const auto& record : source)
        if (record)
            copy.push_back(std::make_unique<T>(*record));
    return copy;
}

}  // namespace

// Kind 1 marks the media as a DVD title. NoteRefusedSource probes only sources of kind 0, so a
// title is never re-probed there.
CVXMDVDTitleImpl::CVXMDVDTitleImpl()
{
    m_nMediaKind = 1;
}

// The base part is copied first. Then each of the five DVD lists is deep-copied, so releasing
// either title leaves the other's records intact. The kind is set to 1 again once the base copy is
// done.
CVXMDVDTitleImpl::CVXMDVDTitleImpl(const CVXMDVDTitleImpl& other)
    : CVXMMediaObject(other),
      m_nTitleNumber(other.m_nTitleNumber),
      m_nTitleValueB(other.m_nTitleValueB),
      m_strVideoStandard(other.m_strVideoStandard),
      m_strDisplayFormat(other.m_strDisplayFormat),
      m_strDiscName(other.m_strDiscName),
      m_bMainTitle(other.m_bMainTitle),
      m_nAngleCount(other.m_nAngleCount),
      m_lstTitleVideo(CopyList(other.m_lstTitleVideo)),
      m_lstTitleAudio(CopyList(other.m_lstTitleAudio)),
      m_lstDVDChapters(CopyList(other.m_lstDVDChapters)),
      m_lstDVDCells(CopyList(other.m_lstDVDCells)),
      m_lstTitleSubtitle(CopyList(other.m_lstTitleSubtitle)),
      m_nFirstChapter(other.m_nFirstChapter),
      m_nLastChapter(other.m_nLastChapter),
      m_nAngle(other.m_nAngle)
{
    m_nMediaKind = 1;
}

CVXMDVDTitleImpl::~CVXMDVDTitleImpl()
{
    // Runners read the lists: they stop before anything goes.
    StopAndJoinAll();
}

IVXMMedia* CopyDVDTitleMedia(IVXMMedia& source) { return CopyMediaAs<CVXMDVDTitleImpl>(source); }

void CVXMDVDTitleImpl::SetSourcePath(const std::wstring& path)
{
    SetDiscSourcePath(*this, path);  // "dvdnav://3" gives "3"
}

IVXMVideo* CVXMDVDTitleImpl::GetVideoStream()
{
    // Fill pushes exactly one video stream, so this is that stream. Before Fill runs it is
    // nullptr.
    return m_lstTitleVideo.empty() ? nullptr : m_lstTitleVideo.front().get();
}

IVXMVideo* CVXMDVDTitleImpl::GetVideoStreamAt(int index) { return RecordAt(m_lstTitleVideo, index); }
IVXMAudio* CVXMDVDTitleImpl::GetAudioTrackAt(int index) { return RecordAt(m_lstTitleAudio, index); }
IVXMSubtitle* CVXMDVDTitleImpl::GetSubtitleAt(int index) { return RecordAt(m_lstTitleSubtitle, index); }
IVXMDVDChapter* CVXMDVDTitleImpl::GetChapterAt(int index) { return RecordAt(m_lstDVDChapters, index); }
IVXMCell* CVXMDVDTitleImpl::GetCellAt(int index) { return RecordAt(m_lstDVDCells, index); }

// The search is by track id, not by list position. Fill sets m_nAudioTrackId to the first track's
// id, so by default this is the first track. It is nullptr when no track has that id.
IVXMAudio* CVXMDVDTitleImpl::GetAudioTrack()
{
    for (const auto& track : m_lstTitleAudio)
        if (track->m_nId == m_nAudioTrackId)
            return track.get();
    return nullptr;
}

IVXMSubtitle* CVXMDVDTitleImpl::GetSubtitle()
{
    for (const auto& subtitle : m_lstTitleSubtitle)
        if (subtitle->m_nId == m_nSubtitleId)
            return subtitle.get();
    return nullptr;
}

// A `last` of 0 means "from `first` to the end" and is stored as -1. With 12 chapters, (3, 0)
// gives 3..-1, (3, 5) gives 3..5, and (5, 3) or (2, 13) return -1 and leave the range as it was.
int CVXMDVDTitleImpl::SetChapterRange(int first, int last)
{
    const int count = GetChapterCount();
    if (last == 0) {
        if (first < 1 || first > count)
            return -1;
        m_nFirstChapter = first;
        m_nLastChapter = -1;
        return 0;
    }
    if (first < 1 || first > last || last > count)
        return -1;
    m_nFirstChapter = first;
    m_nLastChapter = last;
    return 0;
}

// Valid angles are 1..m_nAngleCount. A title filled with zero angles refuses every call.
int CVXMDVDTitleImpl::SetAngle(int angle)
{
    if (angle < 1 || angle > m_nAngleCount)
        return -1;
    m_nAngle = angle;
    return 0;
}

// A stored value past the end is clamped to the chapter count: a first chapter of 8 on a 5-chapter
// title reads as 5. The unset -1 passes through unchanged.
int CVXMDVDTitleImpl::GetFirstChapter() const
{
    return m_nFirstChapter > GetChapterCount() ? GetChapterCount() : m_nFirstChapter;
}

int CVXMDVDTitleImpl::GetLastChapter() const
{
    return m_nLastChapter > GetChapterCount() ? GetChapterCount() : m_nLastChapter;
}

int CVXMDVDTitleImpl::GetAngle() const
{
    return m_nAngle > m_nAngleCount ? m_nAngleCount : m_nAngle;
}

// Both watermarks come from the shared free functions, which read this title's settings.
SDL_Surface* CVXMDVDTitleImpl::RenderTextWatermark() { return ::RenderTextWatermark(*this); }
SDL_Surface* CVXMDVDTitleImpl::LoadImageWatermark() { return ::LoadImageWatermark(*this); }
