/*
 * Turns engine fault codes into dictionary keys and translated reasons in the user's language.
 * kFaultTexts gives each fault a reason key, and for faults the probe finds when media is added, a
 * short status key as well. FaultReason fills the subject into the translated reason. ProbedFault,
 * IsUnconvertible and ProtectedReason rest on the media's probed fault, while JoinFailureReason
 * uses the fault of its last conversion.
 */
#include "FaultTexts.h"

#include "VXMGlobal.h"
#include "VXMMediaBase.h"
#include "platform/paths.h"
#include "ui/UILanguage.h"

namespace {

struct FAULT_TEXT {
    int fault;
    const wchar_t* status;  // of a fault the probe finds
    const wchar_t* reason;
};
// Only the four entries with a status are reported by ProbedFault; entries with a null status give
// a reason text only.
const FAULT_TEXT kFaultTexts[] = {
    {VXM_FAULT_ENCRYPTED, L"ID_STRING_ENCRYPTED", L"ID_STRING_FAULT_ENCRYPTED"},
    {VXM_FAULT_SOUND_ENCRYPTED, L"ID_STRING_ENCRYPTED", L"ID_STRING_FAULT_SOUND_ENCRYPTED"},
    {VXM_FAULT_NO_SAMPLES, L"ID_STRING_NO_SAMPLES", L"ID_STRING_FAULT_NO_SAMPLES"},
    {VXM_FAULT_SOUND_UNSUPPORTED, L"ID_STRING_SOUND_UNSUPPORTED", L"ID_STRING_FAULT_SOUND"},
    {VXM_FAULT_NO_SOUND, nullptr, L"ID_STRING_FAULT_NO_SOUND"},
    {VXM_FAULT_NO_PICTURE, nullptr, L"ID_STRING_FAULT_NO_PICTURE"},
    {VXM_FAULT_NOT_MEDIA, nullptr, L"ID_STRING_FAULT_NOT_MEDIA"},
    {VXM_FAULT_UNREADABLE, nullptr, L"ID_STRING_FAULT_UNREADABLE"},
    {VXM_FAULT_WEBVTT_AS_SRT, nullptr, L"ID_STRING_FAULT_WEBVTT"},
    {VXM_FAULT_JOIN_UNLIKE, nullptr, L"ID_STRING_FAULT_JOIN_UNLIKE"},
    {VXM_FAULT_JOIN_PART_MISSING, nullptr, L"ID_STRING_FAULT_JOIN_PART"},
    {VXM_FAULT_JOIN_NO_PICTURE, nullptr, L"ID_STRING_FAULT_JOIN_PICTURE"},
    {VXM_FAULT_JOIN_NO_SOUND, nullptr, L"ID_STRING_FAULT_JOIN_SOUND"},
    {VXM_FAULT_NO_ROOM, nullptr, L"ID_STRING_FAULT_NO_ROOM"},
    {VXM_FAULT_JOIN_LIST, nullptr, L"ID_STRING_FAULT_JOIN_LIST"},
    {VXM_FAULT_INPUT_GONE, nullptr, L"ID_STRING_SOURCE_GONE"},
};

// A join that fails for one of its parts names that part's file.
bool IsJoinFault(int fault)
{
    // This is a range test: every code whose value lies between the two ends counts as a join
    // fault.
    return fault >= VXM_FAULT_JOIN_UNLIKE && fault <= VXM_FAULT_JOIN_NO_SOUND;
}

const FAULT_TEXT* FindFault(int fault)
{
    for (const FAULT_TEXT& row : kFaultTexts)
        if (row.fault == fault) return &row;
    return nullptr;
}

}  // namespace

std::wstring FaultReason(int fault, const std::wstring& subject)
{
    const FAULT_TEXT* row = FindFault(fault);
    // An unknown fault gives an empty string.
    if (!row) return {};
    CLanguageManager* lang = CLanguageManager::GetInstance();
    // A sound fault with no subject uses a text that names nothing, instead of filling in an empty
    // name.
    if (fault == VXM_FAULT_SOUND_UNSUPPORTED && subject.empty())
        return lang->TranslateDictionary(L"ID_STRING_FAULT_SOUND_UNNAMED");
    // A file is named without its folder.
    const bool file = fault == VXM_FAULT_WEBVTT_AS_SRT || IsJoinFault(fault);
    // Example: a join fault with subject "/music/a/part2.mkv" is named "part2.mkv".
    const std::wstring named = file ? WideFromPath(PathFromWide(subject).filename()) : subject;
    return FillIn(lang->TranslateDictionary(row->reason), {named});
}

bool ProbedFault(IVXMMedia* media, std::wstring& statusKey, std::wstring& reason)
{
    // Media of any other type has no probe data and reports no fault.
    const auto* data = dynamic_cast<const CVXMMediaBase*>(media);
    if (!data) return false;
    // Named as a conversion names it.
    std::wstring subject;
    const int fault = data->ProbedFault(subject);
    const FAULT_TEXT* row = FindFault(fault);
    // Faults without a status are never reported as found by the probe.
    if (!row || !row->status) return false;
    statusKey = row->status;
    reason = FaultReason(fault, subject);
    return true;
}

bool IsUnconvertible(IVXMMedia* media)
{
    std::wstring key, reason;
    // IsProtected() == 1 is enough on its own, with or without a probed fault.
    return media && (media->IsProtected() == 1 || ProbedFault(media, key, reason));
}

std::wstring ProtectedReason(IVXMMedia* media)
{
    std::wstring key, reason;
    // Both conditions are needed: the media is protected and has a probed fault with a status.
    if (!media || media->IsProtected() != 1 || !ProbedFault(media, key, reason)) return {};
    return reason;
}

std::wstring JoinFailureReason(IVXMMedia* media)
{
    const auto* data = dynamic_cast<const CVXMMediaBase*>(media);
    if (!data) return {};
    const int fault = data->m_nLastErrorFault;
    // Only join faults, a join-list fault, a vanished input and a lack of room give a reason; any
    // other fault gives an empty string.
    if (!IsJoinFault(fault) && fault != VXM_FAULT_JOIN_LIST && fault != VXM_FAULT_INPUT_GONE &&
        fault != VXM_FAULT_NO_ROOM)
        return {};
    return FaultReason(data->m_nLastErrorFault, data->m_strLastErrorSubject);
}
