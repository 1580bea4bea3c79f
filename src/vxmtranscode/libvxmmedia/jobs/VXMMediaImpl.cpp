/*
 * Splits source paths into folder, name and extension, and answers the data questions of the file
 * media object from the data half. The constructors only forward to CVXMMediaObject, so a copy
 * carries the data half and the position offset, while the join gate starts fresh. The stream
 * getters read the track lists directly, and the selection getters read the selection record; -1
 * means nothing is selected.
 */
#include "VXMMediaImpl.h"

#include "MediaRecords.h"

// For "C:\v\clip.part.mp4" the folder is "C:\v\", the name "clip.part" and the extension ".mp4":
// only the last dot counts, and the extension keeps it.
void SplitMediaPath(const std::wstring& path, std::wstring& folder, std::wstring& name, std::wstring& ext)
{
    size_t slash = path.find_last_of(L"/\\");
    size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    folder = path.substr(0, nameStart);
    size_t dot = path.rfind(L'.');
    // A dot before the name start sits in a folder. For "a.b/file" the dot is at 1 and the name
    // starts at 4, so the name is "file" and the extension stays empty.
    if (dot == std::wstring::npos || dot < nameStart) {
        name = path.substr(nameStart);
        ext.clear();
    } else {
        name = path.substr(nameStart, dot - nameStart);
        ext = path.substr(dot);
    }
}

CVXMMediaImpl::CVXMMediaImpl() = default;

CVXMMediaImpl::CVXMMediaImpl(const CVXMMediaImpl& other)
    : CVXMMediaObject(other)
{
}

CVXMMediaImpl::CVXMMediaImpl(const CVXMMediaBase& data, int positionOffset)
    : CVXMMediaObject(data, positionOffset)
{
}

CVXMMediaImpl::~CVXMMediaImpl()
{
    // Runs in the body, so m_join and the base members still exist while the work is stopped and
    // joined.
    StopAndJoinAll();
}

void CVXMMediaImpl::SetSourcePath(const std::wstring& path)
{
    m_strSourcePath = path;
    // An empty path leaves all three parts empty.
    if (path.empty()) {
        m_strSourceFolder.clear();
        m_strSourceTitle.clear();
        m_strSourceExt.clear();
        return;
    }
    SplitMediaPath(path, m_strSourceFolder, m_strSourceTitle, m_strSourceExt);
}

void CVXMMediaImpl::SetHasVideo(int hasVideo) { m_bHasVideo = hasVideo; }

int CVXMMediaImpl::GetVideoStreamIndex() const { return m_nVideoStreamIndex; }
// Returns the stream the selection points to, found by lookup, not read from m_nVideoStreamIndex.
IVXMVideo* CVXMMediaImpl::GetVideoStream() { return FindSelectedVideoStream(); }
int CVXMMediaImpl::GetVideoStreamCount() const { return static_cast<int>(m_lstVideo.size()); }
IVXMVideo* CVXMMediaImpl::GetVideoStreamAt(int index) { return CVXMMediaBase::GetVideoStreamAt(index); }
int CVXMMediaImpl::GetAudioTrackId() const { return m_nAudioTrackId; }
IVXMAudio* CVXMMediaImpl::GetAudioTrack() { return FindSelectedAudioTrack(); }
int CVXMMediaImpl::GetAudioTrackCount() const { return static_cast<int>(m_lstAudio.size()); }
IVXMAudio* CVXMMediaImpl::GetAudioTrackAt(int index) { return CVXMMediaBase::GetAudioTrackAt(index); }
int CVXMMediaImpl::GetSubtitleId() const { return m_nSubtitleId; }
IVXMSubtitle* CVXMMediaImpl::GetSubtitle() { return FindSelectedSubtitle(); }
int CVXMMediaImpl::GetSubtitleCount() const { return static_cast<int>(m_lstSubtitle.size()); }
IVXMSubtitle* CVXMMediaImpl::GetSubtitleAt(int index) { return CVXMMediaBase::GetSubtitleAt(index); }

// A missing selection record reads as -1, the value BuildPreviewCommandLine treats as "no track".
int CVXMMediaImpl::GetSelectedVideoStream() const { return m_pSelection ? m_pSelection->m_nVideo : -1; }
int CVXMMediaImpl::GetSelectedAudioStream() const { return m_pSelection ? m_pSelection->m_nAudio : -1; }
int CVXMMediaImpl::GetSelectedSubtitleStream() const { return m_pSelection ? m_pSelection->m_nSubtitle : -1; }
int CVXMMediaImpl::GetMediaKind() const { return m_nMediaKind; }

