// The engine's words for a fault the program words itself (VXM_MEDIA_FAULT),
// and the refusal of a source no conversion gets past.
#pragma once
#include <string>
#include <vector>

class CVXMMediaBase;

// The fault in English (the log and hosts read the last error).
std::wstring FaultSentence(int fault, const std::wstring& subject);

// Notes a failed run's fault (0: none) as the media's last error.
void NoteFault(CVXMMediaBase& data, int fault, const std::wstring& subject);

// True when the probe found in the source, or in a source joined to it,
// what fails every conversion: noted as the media's last error.
bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);
