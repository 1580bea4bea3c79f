// The engine's English for the faults the program words itself
// (VXM_MEDIA_FAULT): the log and hosts read it as the last error, noted on
// the media whose job met it.
#pragma once
#include <string>

// The sentence of `fault` naming `subject` (a sound format, a file); empty
// for VXM_FAULT_NONE or an unknown fault.
std::wstring FaultSentence(int fault, const std::wstring& subject);

class CVXMMediaBase;

// Notes a failed run's fault (0: none) as the media's last error.
void NoteFault(CVXMMediaBase& data, int fault, const std::wstring& subject);
