// A media file opened by the FFmpeg libraries with its streams read, for the
// engine's own looks into a file (a join's parts, a joined file read back).
#pragma once
#include <string>

#include "AvHandles.h"

// The file at `path` (a file, whatever its name looks like), its stream
// information read; null when it cannot be opened or read. `error` (when
// given) takes the libraries' code: 0, or the failure's.
CAvInputPtr OpenMediaFile(const std::wstring& path, int* error = nullptr);

// A pipe, socket or character device: reading it waits for a writer, and
// what is read is gone for the next reader. False for what is not there.
bool IsStreamSource(const std::wstring& path);
