// The fonts a media file carries as attachments (a Matroska file's fonts for
// its subtitle scripts): listed for a copy of a script track, written out for
// a burn of one.
#pragma once

#include <string>
#include <vector>

// Stream indices of the file's font attachments; empty when it has none or
// cannot be opened.
std::vector<int> FontAttachmentIndices(const std::wstring& path);

// Writes each font attachment of the file into `folder` (made for the first),
// named by its stream index, never by the name the file gives it. Returns the
// files written.
std::vector<std::wstring> WriteFontAttachments(const std::wstring& path, const std::wstring& folder);
