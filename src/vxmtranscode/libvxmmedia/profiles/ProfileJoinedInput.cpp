// A join of pieces of one recording (the segments a player saves of a live
// stream, a camera's or a disc's pieces of one stream) is read as that
// stream: one input of the pieces' bytes in order, on the stream's own clock,
// encoded once. Encoding each piece alone and copying the pieces together
// adds every piece's encoder delay and padding to the sound.
#include "EngineLog.h"
#include "PartialOutput.h"
#include "ProfileJobBuild.h"
#include "ToolFiles.h"
#include "platform/text.h"

namespace {

constexpr const char* kLogCategory = "JobBuild";

}  // namespace

std::wstring JoinedStreamInput(CVXMMediaBase* media, const VXM_JOIN_DECISION& decision)
{
    if (decision.road != EJoinRoad::OneRecording)
        return {};
    const std::vector<std::wstring>& sources = decision.sources;
    const std::wstring list = RecordPartialPath(EngineTempFolder() + L"/join.txt");
    if (WriteConcatList(sources, list, EConcatList::Protocol) != 0) {
        DropPartialOutput(list);
        return {};
    }
    media->m_vecJobTempFiles.push_back(list);
    LogMessageW(kLogCategory, L"%s: the %zu parts are pieces of one stream, read as one input",
                media->m_strSourcePath.c_str(), sources.size());
    return L"concatf:" + FileInputName(list);
}

std::wstring JoinSilenceSource(CVXMMediaBase* media)
{
    for (CVXMMediaBase* part : JoinedParts(media)) {
        if (!part->m_bHasAudio)
            continue;
        const VXM_AUDIO_TRACK* sound = part->FindSelectedAudioTrack();
        if (!sound && !part->m_lstAudio.empty())
            sound = part->m_lstAudio.front().get();
        const int rate = sound && sound->m_nSampleRate > 0 ? sound->m_nSampleRate : 48000;
        return FormatW(L"anullsrc=r=%d:cl=%s", rate, sound && sound->m_nChannels == 1 ? L"mono" : L"stereo");
    }
    return {};
}
