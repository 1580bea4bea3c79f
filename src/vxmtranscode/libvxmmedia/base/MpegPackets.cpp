/*
 * Finds a transport stream's packet layout by trying each packet size in turn. For each start
 * offset within one packet, it requires eight 0x47 sync bytes one stride apart.
 */
#include "MpegPackets.h"

bool FindTransportPackets(const std::vector<uint8_t>& data, size_t& stride, size_t& first)
{
    constexpr size_t kSyncsChecked = 8;
    for (const size_t size : {188u, 192u, 204u}) {
        for (size_t at = 0; at < size && at + kSyncsChecked * size <= data.size(); at++) {
            size_t n = 0;
            while (n < kSyncsChecked && data[at + n * size] == 0x47) n++;
            if (n == kSyncsChecked) {
                stride = size;
                first = at;
                return true;
            }
        }
    }
    return false;
}
