// A joined file read back before it is called done: it must last as long as
// its parts together (within half a second) and hold each part's picture and
// sound where that part lies.
#pragma once
#include <string>

#include "JobCommand.h"
#include "JoinDecision.h"

// The first part the joined file lacks (VXM_FAULT_JOIN_PART_MISSING, or
// ..._NO_PICTURE / ..._NO_SOUND for a kind the file holds elsewhere), named by
// its source; fault 0 when the file holds every part. A file that cannot be
// read lacks its first part. Parts not measured yet are measured first.
VXM_OUTPUT_FAULT CheckJoinedOutput(const std::wstring& output, VXM_JOIN_DECISION decision);
