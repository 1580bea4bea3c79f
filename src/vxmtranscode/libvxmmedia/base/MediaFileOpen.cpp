#include "MediaFileOpen.h"

#include <algorithm>

#include "platform/text.h"

CAvInputPtr OpenMediaFile(const std::wstring& path, int* error)
{
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, ("file:" + WideToUtf8(path)).c_str(), nullptr, nullptr);
    CAvInputPtr input(err < 0 ? nullptr : raw);
    if (input)
        err = std::min(avformat_find_stream_info(input.get(), nullptr), 0);
    if (error)
        *error = err;
    return err < 0 ? nullptr : std::move(input);
}
