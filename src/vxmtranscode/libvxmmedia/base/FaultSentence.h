// The engine's English for the faults the program words itself
// (VXM_MEDIA_FAULT): the log and hosts read it as the last error.
#pragma once
#include <string>

// The sentence of `fault` naming `subject` (a sound format, a file); empty
// for VXM_FAULT_NONE or an unknown fault.
std::wstring FaultSentence(int fault, const std::wstring& subject);
