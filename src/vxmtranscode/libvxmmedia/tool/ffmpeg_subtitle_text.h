// The text of a subtitle file that a filter burns in: the character encoding
// it is read in, whether it is text of that encoding, and the height its
// script positions and fonts are given in.
#pragma once

#include <string>
#include <vector>

struct AVPacket;

struct SubtitleTextProblem {
    int code_page = -1;        // the code page the text is not in; -1: none
    int fault = 0;             // a VXM_MEDIA_FAULT the program words itself, 0: none
    std::string subject;       // the file that fault names
    std::string message;       // the reason in words, for the log; empty: no problem
};

struct SubtitleText {
    // "charenc" of the subtitles filter (an iconv name); empty when the file
    // is read as UTF-8 or by its byte-order mark.
    std::string charenc;
    int play_res_y = 288;      // the script's height (ASS's PlayResY, the reader's default for SRT)
    int font_size = 16;        // its largest style font, in script lines
    bool script = false;       // an SSA or ASS script (its styles were read)
    // Its styles at the foot of the picture that give no vertical margin.
    std::vector<std::string> marginless_styles;
};

// Reads the file named by a filter option value (quoted and escaped as the
// filter graph holds it) in the Windows code page `code_page` (0, 1 and
// unknown numbers: UTF-8), unless its text is UTF-8. A byte-order mark names
// the encoding whatever the code page. When the text is not in its encoding,
// or the reader the filter uses takes it for no subtitle file of its kind,
// `problem` (if given) says so.
SubtitleText read_subtitle_text(const std::string& filename_value, long code_page, SubtitleTextProblem* problem);

// Whether a text subtitle's packet is UTF-8.
bool subtitle_packet_is_utf8(const AVPacket* pkt);
// The Windows code page whose iconv name "sub_charenc" holds; 1 (UTF-8) for none.
int code_page_of_charenc(const char* charenc);
// The reason that the text of `what` is not in the code page: worded for the log.
std::string code_page_problem(const std::string& what, int code_page);
