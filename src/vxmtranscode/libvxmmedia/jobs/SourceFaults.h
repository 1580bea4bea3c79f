// The refusal of a source no conversion gets past (its fault noted on the
// media, FaultSentence.h).
#pragma once
#include <string>
#include <vector>

class CVXMMediaBase;

// True when the probe found in the source, or in a source joined to it,
// what fails every conversion: noted as the media's last error.
bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined);
