/*
 * Finds the font attachments of a media file and either lists their stream indices or writes each
 * one's bytes into a folder. Both entry points open only the file's header through OpenHeader and
 * test each stream with IsFontAttachment. That test accepts an attachment stream that has data and
 * is either coded as TrueType or OpenType or has a "mimetype" tag naming a font. CAvInputPtr holds
 * the opened input, so it is released when each function returns, also when opening failed and the
 * result is empty.
 */
#include "FontAttachments.h"

#include <fstream>

#include "AvHandles.h"
#include "EngineLog.h"
#include "VXMUtils.h"
#include "platform/paths.h"
#include "platform/text.h"

extern "C" {
#include <libavutil/avstring.h>
}

namespace {

constexpr const char* kLogCategory = "FontAttachments";

// The kinds the subtitle renderer loads from a file's attachments.
bool IsFontAttachment(const AVStream* st)
{
    // An attachment's bytes are in its extradata, so one with none has nothing to write and is
    // never counted as a font.
    if (st->codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT || st->codecpar->extradata_size <= 0)
        return false;
    if (st->codecpar->codec_id == AV_CODEC_ID_TTF || st->codecpar->codec_id == AV_CODEC_ID_OTF)
        return true;
    const AVDictionaryEntry* type = av_dict_get(st->metadata, "mimetype", nullptr, 0);
    if (!type)
        return false;
    // Any "font/" type matches, compared without case over its first five characters, so
    // "font/ttf" and "FONT/otf" both count.
    if (av_strncasecmp(type->value, "font/", 5) == 0)
        return true;
    for (const char* known : {"application/x-truetype-font", "application/vnd.ms-opentype", "application/x-font-ttf",
                              "application/x-font", "application/font-sfnt", "application/font-woff"})
        if (av_strcasecmp(type->value, known) == 0)
            return true;
    return false;
}

// The file's header, where a Matroska file keeps its attachments.
CAvInputPtr OpenHeader(const std::wstring& path)
{
    AVFormatContext* ic = nullptr;
    // Only the header is read, with no stream-info search; the "file:" prefix makes libavformat
    // take the UTF-8 path as a local file.
    if (path.empty() || avformat_open_input(&ic, ("file:" + WideToUtf8(path)).c_str(), nullptr, nullptr) < 0)
        return nullptr;
    return CAvInputPtr(ic);
}

}  // namespace

std::vector<int> FontAttachmentIndices(const std::wstring& path)
{
    std::vector<int> indices;
    const CAvInputPtr ic = OpenHeader(path);
    for (unsigned i = 0; ic && i < ic->nb_streams; i++)
        if (IsFontAttachment(ic->streams[i]))
            indices.push_back(static_cast<int>(i));
    return indices;
}

std::vector<std::wstring> WriteFontAttachments(const std::wstring& path, const std::wstring& folder)
{
    std::vector<std::wstring> written;
    const CAvInputPtr ic = OpenHeader(path);
    for (unsigned i = 0; ic && i < ic->nb_streams; i++) {
        if (!IsFontAttachment(ic->streams[i]))
            continue;
        // The folder is made only when the first font turns up, so a file without fonts leaves no
        // folder; if it cannot be made, nothing is written and the returned list is empty.
        if (written.empty() && !CreateFolderTree(folder)) {
            LogMessageW(kLogCategory, L"cannot make the folder %s for the fonts of %s", folder.c_str(), path.c_str());
            break;
        }
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        // Named by stream index: stream 3 of a file, with folder F, goes to "F/3.font".
        const std::wstring file = FormatW(L"%s/%u.font", folder.c_str(), i);
        std::ofstream out(PathFromWide(file), std::ios::binary);
        written.push_back(file);  // a part written is deleted all the same
        // A failed write is only logged; the loop goes on to the next attachment and the file
        // stays in the list.
        if (!out.write(reinterpret_cast<const char*>(par->extradata), par->extradata_size)) {
            LogMessageW(kLogCategory, L"cannot write the font attachment %u of %s to %s", i, path.c_str(),
                        folder.c_str());
        }
    }
    return written;
}
