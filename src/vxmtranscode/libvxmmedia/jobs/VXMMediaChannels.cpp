// The channels of a broadcast capture: the picture goes with the sound.
#include "VXMMediaBase.h"

bool CVXMMediaBase::HasSeveralChannels() const
{
    // Every stream is compared with the first picture's channel, or with the first sound's channel
    // when there is no picture. External sounds are not compared. Empty lists give false.
    const int first = !m_lstVideo.empty() ? m_lstVideo.front()->m_nChannel
                      : !m_lstAudio.empty() ? m_lstAudio.front()->m_nChannel
                                            : -1;
    for (const auto& video : m_lstVideo)
        if (video->m_nChannel != first)
            return true;
    for (const auto& audio : m_lstAudio)
        if (!audio->m_bExternal && audio->m_nChannel != first)
            return true;
    return false;
}

VXM_VIDEO_STREAM* CVXMMediaBase::FindChannelPicture(int channel) const
{
    VXM_VIDEO_STREAM* largest = nullptr;
    for (const auto& video : m_lstVideo) {
        if (video->m_nChannel != channel)
            continue;
        // The picture with the largest area wins; on a tie the earlier stream is kept. Null when
        // the channel has no picture.
        if (!largest || video->m_nWidth * video->m_nHeight > largest->m_nWidth * largest->m_nHeight)
            largest = video.get();
    }
    return largest;
}

void CVXMMediaBase::ShowPicture(const VXM_VIDEO_STREAM& picture)
{
    const VXM_VIDEO_STREAM* shown = FindSelectedVideoStream();
    // A crop that covered the whole old picture is resized to the new one, so it stays a
    // full-frame crop. Any other crop is kept as it is.
    if (shown && m_nCropLeft == 0 && m_nCropTop == 0 && m_nCropWidth == shown->m_nWidth &&
        m_nCropHeight == shown->m_nHeight) {
        m_nCropWidth = picture.m_nWidth;
        m_nCropHeight = picture.m_nHeight;
    }
    m_nVideoStreamIndex = picture.m_nStreamIndex;
}

void CVXMMediaBase::FollowSoundChannel(const VXM_AUDIO_TRACK* track)
{
    // Does nothing for external sounds or single-channel sources, or when the shown picture is
    // already on the sound's channel.
    if (!track || track->m_bExternal || !HasSeveralChannels())
        return;
    const VXM_VIDEO_STREAM* shown = FindSelectedVideoStream();
    if (shown && shown->m_nChannel == track->m_nChannel)
        return;
    if (const VXM_VIDEO_STREAM* picture = FindChannelPicture(track->m_nChannel))
        ShowPicture(*picture);
}

void CVXMMediaBase::ChoosePicture(int position)
{
    const VXM_VIDEO_STREAM* picture = GetVideoStreamAt(position);
    if (!picture || !HasSeveralChannels())
        return;
    ShowPicture(*picture);
    const VXM_AUDIO_TRACK* sound = FindSelectedAudioTrack();
    if (sound && !sound->m_bExternal && sound->m_nChannel == picture->m_nChannel)
        return;
    // A clear sound of the channel; a scrambled one when it has no other.
    const VXM_AUDIO_TRACK* taken = nullptr;
    // The first match is taken, and a scrambled pick is replaced by the next match. The result is
    // the first clear sound, or the last match when every match is scrambled.
    for (const auto& audio : m_lstAudio)
        if (!audio->m_bExternal && audio->m_nChannel == picture->m_nChannel && (!taken || taken->m_bScrambled))
            taken = audio.get();
    if (taken)
        m_nAudioTrackId = taken->m_nId;
}

bool CVXMMediaBase::ChooseFirstWholeChannel()
{
    if (!HasSeveralChannels())
        return false;
    // Picks the first clear, non-external sound whose channel has a picture, then switches the
    // picture to that channel.
    for (const auto& audio : m_lstAudio) {
        if (audio->m_bExternal || audio->m_bScrambled || !FindChannelPicture(audio->m_nChannel))
            continue;
        m_nAudioTrackId = audio->m_nId;
        FollowSoundChannel(audio.get());
        return true;
    }
    return false;
}
