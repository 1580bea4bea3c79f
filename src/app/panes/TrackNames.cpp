#include "TrackNames.h"

#include "VXMStreamRecords.h"
#include "platform/text.h"
#include "ui/UILanguage.h"

#include <cwctype>
#include <utility>
#include <vector>

namespace {

// Kinds of subtitle streams by their codec's name (FFmpeg's): those a
// language words, and text formats by their usual names. Others show the
// codec's name in capitals.
const std::pair<const wchar_t*, const wchar_t*> kKindTexts[] = {
    {L"dvb_teletext", L"ID_STRING_TRACK_TELETEXT"}, {L"dvb_subtitle", L"ID_STRING_TRACK_DVB"},
    {L"dvd_subtitle", L"ID_STRING_TRACK_DVD"},      {L"hdmv_pgs_subtitle", L"ID_STRING_TRACK_PGS"},
    {L"eia_608", L"ID_STRING_TRACK_CAPTIONS"},      {L"mov_text", L"ID_STRING_TRACK_MP4_TEXT"},
};
const std::pair<const wchar_t*, const wchar_t*> kKindNames[] = {
    {L"subrip", L"SRT"}, {L"srt", L"SRT"}, {L"ass", L"ASS"}, {L"ssa", L"SSA"}, {L"webvtt", L"WebVTT"},
};
const std::pair<int, const wchar_t*> kFlagTexts[] = {
    {VXM_TRACK_HEARING_IMPAIRED, L"ID_STRING_TRACK_HEARING_IMPAIRED"},
    {VXM_TRACK_FORCED, L"ID_STRING_TRACK_FORCED"},
    {VXM_TRACK_DEFAULT, L"ID_STRING_TRACK_DEFAULT"},
};

std::wstring KindText(const std::wstring& codec, CLanguageManager* language)
{
    for (const auto& [name, key] : kKindTexts)
        if (codec == name) return language->TranslateDictionary(key);
    for (const auto& [name, text] : kKindNames)
        if (codec == name) return text;
    return ToUpperW(codec);
}

// Characters of a title a combo row shows, before its ellipsis.
constexpr size_t kTitleChars = 60;

// A title on one line: breaks and tabs become one space, other control
// characters go; cut after `limit` characters with an ellipsis.
std::wstring OneLineTitle(const std::wstring& title, size_t limit)
{
    std::wstring line;
    for (wchar_t c : title) {
        const bool space = std::iswspace(static_cast<wint_t>(c)) || c == L'\u2028' || c == L'\u2029';
        if (space) {
            if (!line.empty() && line.back() != L' ') line += L' ';
        } else if (c >= 0x20 && (c < 0x7F || c > 0x9F)) {
            line += c;
        }
    }
    while (!line.empty() && line.back() == L' ') line.pop_back();
    if (line.size() <= limit) return line;
    line.resize(limit);
    while (!line.empty() && line.back() == L' ') line.pop_back();
    return line + L"\u2026";
}

// A track as a combo lists it: its name, what is known of it in brackets
// (its languages first) and the title the file gives it, unless that says
// the same as the name or the languages.
std::wstring TrackText(const std::wstring& name, const std::vector<std::wstring>& facts, const std::wstring& fileTitle,
                       bool wholeTitle)
{
    std::wstring text = name;
    for (size_t i = 0; i < facts.size(); ++i) text += (i == 0 ? L" (" : L", ") + facts[i];
    if (!facts.empty()) text += L")";
    const std::wstring title = OneLineTitle(fileTitle, wholeTitle ? fileTitle.size() : kTitleChars);
    if (!title.empty() && title != name && (facts.empty() || title != facts.front())) text += L" \u2013 " + title;
    return text;
}

}  // namespace

bool IsScrambled(const IVXMAudio& audio)
{
    const auto* record = dynamic_cast<const VXM_AUDIO_TRACK*>(&audio);
    return record && record->m_bScrambled;
}

bool IsScrambled(const IVXMSubtitle& subtitle)
{
    const auto* record = dynamic_cast<const VXM_SUBTITLE*>(&subtitle);
    return record && record->m_bScrambled;
}

std::wstring AudioTrackName(const IVXMAudio& audio, bool wholeTitle)
{
    std::vector<std::wstring> facts;
    if (std::wstring languages = audio.GetLanguageText(); !languages.empty()) facts.push_back(std::move(languages));
    if (IsScrambled(audio))
        facts.push_back(CLanguageManager::GetInstance()->TranslateDictionary(L"ID_STRING_TRACK_ENCRYPTED"));
    return TrackText(audio.GetDisplayName(), facts, audio.GetDescription(), wholeTitle);
}

std::wstring SubtitleTrackName(IVXMMedia* media, int index, bool wholeTitle)
{
    IVXMSubtitle* subtitle = media ? media->GetSubtitleAt(index) : nullptr;
    if (!subtitle) return {};
    CLanguageManager* language = CLanguageManager::GetInstance();
    // A stream of a file is named by its number; a disc's and an added file's
    // by the name the engine gives them.
    const bool stream = media->GetMediaKind() == 0 && subtitle->GetId() >= 0;
    const std::wstring name =
        stream ? language->FormatDictionary(L"ID_STRING_SUBTITLE_TRACK", index + 1) : subtitle->GetDisplayName();
    std::vector<std::wstring> facts;
    if (const std::wstring languages = subtitle->GetLanguageText(); !languages.empty()) facts.push_back(languages);
    const auto* record = stream ? dynamic_cast<const VXM_SUBTITLE*>(subtitle) : nullptr;
    if (record && !record->m_strInfoText.empty()) facts.push_back(KindText(record->m_strInfoText, language));
    for (const auto& [flag, key] : kFlagTexts)
        if (record && (record->m_nFlags & flag)) facts.push_back(language->TranslateDictionary(key));
    if (IsScrambled(*subtitle)) facts.push_back(language->TranslateDictionary(L"ID_STRING_TRACK_ENCRYPTED"));
    return TrackText(name, facts, subtitle->GetDescription(), wholeTitle);
}
