// A run's fault (VXM_MEDIA_FAULT) noted on its media, the refusal of a source
// no conversion gets past, and the probe's reason for a run that failed.
#pragma once
#include <string>
#include <vector>

class CVXMMediaBase;

// Notes a failed run's fault (0: none) as the media's last error.
void NoteFault(CVXMMediaBase& data, int fault, const std::wstring& subject);

// True when the probe found in the source, or in a source joined to it,
// what fails every conversion: noted as the media's last error.
bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);

// After a failed run that named no fault: when the probe refuses the source,
// or a source joined to it, now (it changed since it was probed, or never
// was), the probe's reason is noted as the media's last error.
void NoteRefusedSource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);
