// The program's words for what makes a source, or a conversion of it, fail
// where no setting helps (VXM_MEDIA_FAULT), in the user's language.
#pragma once
#include "IVXMMedia.h"

#include <string>

// Why a conversion failed; empty for no fault.
std::wstring FaultReason(int fault, const std::wstring& subject);

// What the probe found that fails the media's conversions: its source is
// encrypted or holds no samples, or the sound a conversion takes is one no
// decoder reads. The row's short status (a dictionary key) and the reason;
// false when there is none.
bool ProbedFault(IVXMMedia* media, std::wstring& statusKey, std::wstring& reason);

// True when no conversion of the media gets past what was found when it was
// added (encrypted, no samples, a sound no decoder reads): such a row stays
// out of every join.
bool IsUnconvertible(IVXMMedia* media);

// Why a protected media is not converted (its source is encrypted); empty
// for another media or when nothing says why.
std::wstring ProtectedReason(IVXMMedia* media);

// Why the media's last "Join Selected Files" failed, as the engine found it
// (a part that cannot be copied with the first, or that the joined file
// lacks; a part gone, no room for the join's list or its output); empty when
// it names no such reason.
std::wstring JoinFailureReason(IVXMMedia* media);
