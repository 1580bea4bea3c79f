/*
 * Turns a fault code and its subject into the engine's English sentence, and records a run's fault
 * on a media object. FaultSentence is a plain switch over the codes. NoteFault stores the code and
 * subject in the media's last-error fields and takes the sentence text from FaultSentence, so both
 * rely on the same set of codes.
 */
#include "FaultSentence.h"

#include "IVXMMedia.h"
#include "VXMMediaBase.h"

// Only VXM_FAULT_SOUND_UNSUPPORTED has its own wording for an empty subject; every other case that
// names a subject inserts it exactly as given.
std::wstring FaultSentence(int fault, const std::wstring& subject)
{
    switch (fault) {
    case VXM_FAULT_ENCRYPTED:
        return L"The file is encrypted (copy-protected) and cannot be converted.";
    case VXM_FAULT_SOUND_ENCRYPTED:
        return L"The sound of the file is encrypted (copy-protected) and cannot be converted.";
    case VXM_FAULT_NO_SAMPLES:
        return L"The file holds no samples: it is the header of a stream alone (an initialisation segment), with "
               L"nothing to convert.";
    case VXM_FAULT_SOUND_UNSUPPORTED:
        return subject.empty() ? L"The sound format is not supported: the sound cannot be converted."
                               : L"The sound format " + subject + L" is not supported: the sound cannot be converted.";
    case VXM_FAULT_NO_SOUND:
        return L"The source has no sound, so it cannot be converted to a sound format.";
    case VXM_FAULT_NO_PICTURE:
        return L"The source has no picture, so it cannot be converted to a picture or a video without sound.";
    case VXM_FAULT_NOT_MEDIA:
        return L"The file holds no audio or video the program can read.";
    case VXM_FAULT_UNREADABLE:
        return L"The streams of the file cannot be read.";
    case VXM_FAULT_WEBVTT_AS_SRT:
        return L"The subtitle file " + subject + L" is WebVTT, not SubRip: it cannot be read as an SRT file.";
    case VXM_FAULT_JOIN_UNLIKE:
        return subject + L" cannot be joined to the first file without converting: its format or its streams "
                         L"differ. Use Join All Files and convert the rows joined.";
    case VXM_FAULT_JOIN_PART_MISSING:
        return L"The joined file lacks the part of " + subject + L": nothing was kept.";
    case VXM_FAULT_JOIN_NO_PICTURE:
        return L"The joined file lacks the picture of " + subject + L": nothing was kept.";
    case VXM_FAULT_JOIN_NO_SOUND:
        return L"The joined file lacks the sound of " + subject + L": nothing was kept.";
    case VXM_FAULT_NO_ROOM:
        return L"There is no room left for " + subject + L": its drive is full, or takes no file this large.";
    case VXM_FAULT_JOIN_LIST:
        return L"The list of the parts to join cannot be written in the temporary folder " + subject +
               L": it is full or cannot be written to.";
    case VXM_FAULT_INPUT_GONE:
        return L"The source file " + subject + L" is no longer there.";
    // An unknown code gives an empty string, and NoteFault then writes that empty string as the
    // last error.
    default:
        return {};
    }
}

void NoteFault(CVXMMediaBase& data, int fault, const std::wstring& subject)
{
    data.m_nLastErrorFault = fault;
    data.m_strLastErrorSubject = subject;
    // The code and subject are always overwritten, but VXM_FAULT_NONE keeps the previous sentence
    // in m_strLastError, so clearing the fault does not clear the text.
    if (fault != VXM_FAULT_NONE) data.m_strLastError = FaultSentence(fault, subject);
}
