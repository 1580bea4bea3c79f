// How media joined one after another become one file: pieces of one
// recording are read as that recording, alike files are copied together,
// and any others must be converted to be joined. "Join Selected Files" and a
// conversion of joined rows ask here, when they start (a file may have been
// replaced since it was added); joined rows also for the length they show.
#pragma once
#include <string>
#include <vector>

class COutputProfile;
class CVXMMediaBase;

enum class EJoinRoad {
    // Byte-split pieces of one MPEG transport or program stream, each going
    // on where the one before ended, with the same streams: read as one input
    // of their bytes in order.
    OneRecording,
    // Files of one format with the same streams of each kind (codecs,
    // sizes, frame rates, sound formats): copied one after another.
    Copy,
    // Anything else: a join converts them.
    Convert,
};

// Where a part lies in the joined file (ms) and what it holds there.
struct VXM_JOIN_PART {
    std::wstring source;
    int startMs = 0, lengthMs = 0;
    bool picture = false, sound = false;
    // A part of a conversion as its records say, until MeasureJoinedParts
    // reads its file: its trim (ms; end 0: none) still to take off lengthMs.
    int trimStart = 0, trimEnd = 0;
    bool measured = true;
};

struct VXM_JOIN_DECISION {
    EJoinRoad road = EJoinRoad::Convert;
    std::vector<std::wstring> sources;  // in order
    // One recording of a transport stream: its packets' size (188 or 192);
    // 0 for a program stream or any other road.
    int packetSize = 0;
    // The joined file's length: the recording's, else the parts' one after
    // the other (after their trims; as their records say until measured).
    int lengthMs = 0;
    std::vector<VXM_JOIN_PART> parts;
    // Copy: the parts whose streams are not in the order the join copies
    // (pictures, sounds, subtitles; nothing else); each is copied in that
    // order first. Convert (with no profile): the part that cannot be copied
    // with the first; -1 when a part cannot be read at all.
    std::vector<std::size_t> reorder;
    int differs = -1;
};

// The media and the media of its join list, in order; empty when one of
// them is none of this engine's.
std::vector<CVXMMediaBase*> JoinedParts(CVXMMediaBase* media);

// With `profile`, for a conversion of the parts to it: one recording only
// when every piece is also converted whole and alike (the same streams
// chosen, no trim, no picture treatment of its own), else Convert. Without,
// for the sources joined whole as they are: one recording, a copy, or
// Convert (a join that cannot be made without converting).
VXM_JOIN_DECISION DecideJoin(const std::vector<CVXMMediaBase*>& parts, COutputProfile* profile);
// Places the parts not measured yet by what their files hold (each as long
// as its picture, else its sound, after its trim), one after the other.
void MeasureJoinedParts(VXM_JOIN_DECISION& decision);
// The length (ms) of the parts when they are pieces of one recording, from
// the pieces' heads and tails; -1 when they are not.
int OneRecordingLength(const std::vector<CVXMMediaBase*>& parts, COutputProfile* profile);
