// AMR sound stored many frames to a packet (a phone's 3GP keeps 0.1 s or 1 s
// in one sample): FFmpeg's AMR decoders read the first 20 ms frame of a
// packet and drop the rest, so such a packet goes to a decoder frame by frame.
#pragma once
#include <cstdint>
#include <vector>

#include "AvHandles.h"

// Bytes of the AMR frame (its header byte included) whose header byte is
// `header`: the frame type in bits 3 to 6 gives the size of its speech bits.
// 0 for a codec that is not AMR.
int AmrFrameBytes(AVCodecID codec, uint8_t header);

// The frames of an AMR-NB or AMR-WB packet, each a packet of its own on the
// packet's data, timed on from the packet's time by 20 ms a frame in
// `time_base`. Empty when the packet holds a single frame, or is no AMR.
std::vector<CAvPacketPtr> SplitAmrPacket(AVCodecID codec, const AVPacket* pkt, AVRational time_base);
