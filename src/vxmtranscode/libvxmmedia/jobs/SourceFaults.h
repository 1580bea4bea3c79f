// A run's fault (VXM_MEDIA_FAULT) noted on its media, and the refusal of a
// source no conversion gets past.
#pragma once
#include <string>
#include <vector>

class CVXMMediaBase;

// Notes a failed run's fault (0: none) as the media's last error.
void NoteFault(CVXMMediaBase& data, int fault, const std::wstring& subject);

// True when the probe found in the source, or in a source joined to it,
// what fails every conversion: noted as the media's last error.
bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);
