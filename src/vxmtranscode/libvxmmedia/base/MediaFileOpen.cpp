/*
 * Opens a path with libavformat and reads its stream information, and tells streaming special
 * files apart from regular ones.
 */
#include "MediaFileOpen.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"
#include "platform/text.h"

CAvInputPtr OpenMediaFile(const std::wstring& path, int* error)
{
    AVFormatContext* raw = nullptr;
    // The "file:" prefix makes libavformat read the path as a local file, even when it looks like
    // a URL or holds a colon.
    int err = avformat_open_input(&raw, ("file:" + WideToUtf8(path)).c_str(), nullptr, nullptr);
    CAvInputPtr input(err < 0 ? nullptr : raw);
    if (input)
        err = std::min(avformat_find_stream_info(input.get(), nullptr), 0);
    if (error)
        *error = err;
    return err < 0 ? nullptr : std::move(input);
}

bool IsStreamSource(const std::wstring& path)
{
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(PathFromWide(path), ec).type();
    return !ec && (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
                   type == std::filesystem::file_type::character);
}
