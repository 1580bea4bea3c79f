// The languages a stream's language tag names, as a row shows them.
#pragma once
#include <string>

// Each ISO 639 code of the tag (a comma-separated list in broadcasts,
// "ita,ita,eng"), in lower case and once, joined by "/" ("ita/eng"). A code
// that names no language ("und", "zxx", bytes that are no code) is left out;
// empty when none is left.
std::wstring ReadableLanguages(const std::wstring& tag);
