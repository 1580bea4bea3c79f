// Shared data operations of the media objects.
#include "MediaRecords.h"

#include "VXMMediaImpl.h"
#include "platform/text.h"

int AddExternalAudio(std::list<std::unique_ptr<VXM_AUDIO_TRACK>>& list, const std::wstring& path)
{
    // An empty path appends nothing.
    if (path.empty())
        return -1;
    std::wstring folder, name, ext;
    SplitMediaPath(path, folder, name, ext);
    auto track = std::make_unique<VXM_AUDIO_TRACK>();
    // m_bExternal marks the record, and RemoveExternal removes only marked records. The display
    // name drops the folder.
    track->m_nId = -1;
    track->m_bExternal = 1;
    track->m_strFilePath = path;
    track->m_strDisplayName = name + ext;
    list.push_back(std::move(track));
    return 0;
}

int AddExternalSubtitle(std::list<std::unique_ptr<VXM_SUBTITLE>>& list, const std::wstring& path)
{
    if (path.empty())
        return -1;
    std::wstring folder, name, ext;
    SplitMediaPath(path, folder, name, ext);
    // The extension compare ignores case, so ".SRT" is accepted; any other type appends nothing.
    if (CompareNoCaseW(ext, L".srt") != 0 && CompareNoCaseW(ext, L".ass") != 0 && CompareNoCaseW(ext, L".ssa") != 0)
        return -1;
    auto subtitle = std::make_unique<VXM_SUBTITLE>();
    subtitle->m_bExternal = 1;
    subtitle->m_strFilePath = path;
    subtitle->m_strDisplayName = name + ext;
    list.push_back(std::move(subtitle));
    return 0;
}

int SelectMediaStreams(CVXMMediaBase& data, int video, int audio, int subtitle, int audioCount, int subtitleCount)
{
    // -1 means "none"; any value below -1 is refused.
    if (video < -1 || audio < -1 || subtitle < -1 || audio > audioCount || subtitle > subtitleCount)
        return -1;
    // A scrambled track is not to be taken.
    const VXM_AUDIO_TRACK* sound = audio >= 0 ? data.GetAudioTrackAt(audio) : nullptr;
    const VXM_SUBTITLE* text = subtitle >= 0 ? data.GetSubtitleAt(subtitle) : nullptr;
    // A scrambled audio or subtitle choice is refused before anything changes, so the old
    // selection stays.
    if ((sound && sound->m_bScrambled) || (text && text->m_bScrambled))
        return -1;
    // The selection is stored before the channel is followed, so the calls below see the new
    // choice.
    data.SetStreamSelection(video, audio, subtitle);
    // The picture of a broadcast capture is the one of the sound's channel;
    // a picture chosen with the sound untouched brings its channel's sound.
    if (audio < 0 && video >= 0)
        data.ChoosePicture(video);
    else
        data.FollowSoundChannel(audio >= 0 ? data.GetAudioTrackAt(audio) : data.FindSelectedAudioTrack());
    return 0;
}

void SetDiscSourcePath(CVXMMediaBase& data, const std::wstring& path)
{
    data.m_strSourcePath = path;
    // An empty path also clears the title, extension and folder.
    if (path.empty()) {
        data.m_strSourceTitle.clear();
        data.m_strSourceExt.clear();
        data.m_strSourceFolder.clear();
        return;
    }
    std::wstring folder, name, ext;
    SplitMediaPath(path, folder, name, ext);
    data.m_strSourceTitle = name + ext;
    // A disc source has no extension, and its folder is the disc path.
    data.m_strSourceExt.clear();
    data.m_strSourceFolder = data.m_strDiscPath;
}
