#include "SourceFaults.h"

#include "EngineLog.h"
#include "FaultSentence.h"
#include "VXMMediaImpl.h"
#include "platform/text.h"

#include <functional>

namespace {

constexpr const char* kLogCategory = "ConvertDriver";

// Notes the first fault `faultOf` finds in the media's source or a source
// joined to it, naming the source unless `faultOf` names its subject; false
// when it finds none.
bool NoteFirstFault(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined,
                    const std::function<int(const CVXMMediaBase& source, std::wstring& subject)>& faultOf)
{
    std::vector<CVXMMediaBase*> sources = joined;
    sources.insert(sources.begin(), &data);
    for (const CVXMMediaBase* source : sources) {
        std::wstring subject = source->m_strSourcePath;
        const int fault = faultOf(*source, subject);
        if (fault == VXM_FAULT_NONE)
            continue;
        NoteFault(data, fault, subject);
        LogMessageA(kLogCategory, "\"%s\" is not converted: %s", WideToUtf8(source->m_strSourcePath).c_str(),
                    WideToUtf8(data.m_strLastError).c_str());
        return true;
    }
    return false;
}

}  // namespace

int CVXMMediaBase::ProbedFault(std::wstring& subject) const
{
    subject.clear();
    if (m_nSourceFault == VXM_FAULT_ENCRYPTED || m_nSourceFault == VXM_FAULT_SOUND_ENCRYPTED)
        return m_nSourceFault;
    // The sound taken: the one chosen, else the probe's; none when it is off.
    const bool chosen = m_pSelection && m_pSelection->m_nAudio >= 0;
    const VXM_AUDIO_TRACK* sound = m_bNoAudio ? nullptr
                                   : chosen   ? GetAudioTrackAt(m_pSelection->m_nAudio)
                                              : FindSelectedAudioTrack();
    if (sound && sound->m_bScrambled)
        return m_bHasVideo ? VXM_FAULT_SOUND_ENCRYPTED : VXM_FAULT_ENCRYPTED;
    if (sound && sound->m_bUnsupported) {
        subject = sound->m_strFormatName;
        return VXM_FAULT_SOUND_UNSUPPORTED;
    }
    return m_nSourceFault;
}

bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined)
{
    return NoteFirstFault(data, joined, [](const CVXMMediaBase& source, std::wstring& subject) {
        // Named as the row names it. A sound no decoder reads is the
        // transcoder's to judge, unless nothing else would be converted: a
        // copy of it is still made.
        std::wstring format;
        const int fault = source.ProbedFault(format);
        if (fault == VXM_FAULT_SOUND_UNSUPPORTED)
            subject = format;
        const bool judgedLater = fault == VXM_FAULT_SOUND_UNSUPPORTED && source.m_nSourceFault == VXM_FAULT_NONE;
        return judgedLater ? VXM_FAULT_NONE : fault;
    });
}

void NoteRefusedSource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined)
{
    NoteFirstFault(data, joined, [](const CVXMMediaBase& source, std::wstring&) {
        if (source.m_nMediaKind != 0 || source.m_strSourcePath.empty())
            return VXM_FAULT_NONE;
        CVXMMediaImpl probe;
        probe.SetSourcePath(source.m_strSourcePath);
        probe.m_strInputOptions = source.m_strInputOptions;
        const int why = probe.Probe();
        // A source that is gone is named as such by the host.
        return why == VXM_PROBE_NOT_MEDIA ? VXM_FAULT_NOT_MEDIA
               : why == VXM_PROBE_FAILED  ? VXM_FAULT_UNREADABLE
                                          : VXM_FAULT_NONE;
    });
}
