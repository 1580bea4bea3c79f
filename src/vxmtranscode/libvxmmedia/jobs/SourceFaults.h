// The refusal of a source no conversion gets past and the probe's reason for
// a run that failed (the fault noted on the media, FaultSentence.h).
#pragma once
#include "FaultSentence.h"

#include <string>
#include <vector>

class CVXMMediaBase;

// True when the probe found in the source, or in a source joined to it,
// what fails every conversion: noted as the media's last error.
bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);

// After a failed run that named no fault: when the probe refuses the source,
// or a source joined to it, now (it changed since it was probed, or never
// was), the probe's reason is noted as the media's last error.
void NoteRefusedSource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);
