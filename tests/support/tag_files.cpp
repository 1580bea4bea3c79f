/*
 * Runs the mutagen helper script, md5sum, ffprobe and ffmpeg, and returns what each prints, so
 * tests can compare a file's tags, fragment index, duration and audio with expected text. Each
 * tool goes through RunProgram, with its standard output and error captured together. MutagenLines
 * builds the sorted "kind field=value" lines that a dump is expected to match, and OfKindsIn keeps
 * only the dump lines of chosen kinds.
 */
#include "support/tag_files.h"

#include "support/test_media.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace vxmtest {

namespace {

// Built from VXM_SOURCE_DIR at compile time, so the working directory of the test does not matter.
const std::string kScript = std::string(VXM_SOURCE_DIR) + "/tests/support/tag_files.py";

std::string MutagenSays(const char* command, const std::string& path, const std::string& more = "")
{
    // The extra argument is passed only when it is not empty.
    std::vector<std::string> args = {"/usr/bin/python3", kScript, command, path};
    if (!more.empty()) args.push_back(more);
    std::string out;
    // On a non-zero exit the output comes back behind a fixed prefix, so a test that compares text
    // shows the script's error in the mismatch.
    if (RunProgram(args, &out) != 0) return "mutagen failed: " + out;
    return out;
}

}  // namespace

bool MakeTagFile(const std::string& kind, const std::string& path)
{
    return RunProgram({"/usr/bin/python3", kScript, "make", kind, path}) == 0;
}

std::string MutagenTags(const std::string& path)
{
    return MutagenSays("dump", path);
}

std::string MutagenItems(const std::string& path, const std::string& fields)
{
    return MutagenSays("items", path, fields);
}

std::string OfKindsIn(const std::string& items, const std::string& kinds)
{
    std::set<std::string> tags;
    std::istringstream had(kinds);
    // The first word of each line of `kinds` names a tag kind; a line with no space counts as a
    // whole word.
    for (std::string line; std::getline(had, line);) tags.insert(line.substr(0, line.find(' ')));
    std::string kept;
    std::istringstream lines(items);
    // Keeps the lines of `items` whose first word is one of those kinds, e.g. kinds "id3 title=A"
    // and items "id3 title=A\nape title=A" keep "id3 title=A\n".
    for (std::string line; std::getline(lines, line);)
        if (tags.count(line.substr(0, line.find(' ')))) kept += line + "\n";
    return kept;
}

std::string FragmentIndex(const std::string& path)
{
    return MutagenSays("index", path);
}

std::string ProbedLength(const std::string& path)
{
    std::string out;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &out);
    return out;
}

std::string MutagenLines(const std::vector<std::string>& tags,
                         const std::vector<std::pair<std::string, std::string>>& fields,
                         const std::vector<std::string>& extra)
{
    // The extra lines are sorted together with the generated ones, so their order in `extra` does
    // not matter.
    std::vector<std::string> lines = extra;
    for (std::string tag : tags) {
        // "ape~": the text fields only.
        const bool textOnly = tag.back() == '~';
        if (textOnly) tag.pop_back();
        // For a tag ending in ~, cover and lyrics are skipped, e.g. "ape~" with title=T and
        // cover=x gives only "ape title=T".
        for (const auto& [field, value] : fields)
            if (!textOnly || (field != "cover" && field != "lyrics")) lines.push_back(tag + " " + field + "=" + value);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string Md5OfFile(const std::string& path)
{
    std::string out;
    RunProgram({"md5sum", path}, &out);
    // md5sum prints the hash and then the name; only the hash is kept, after "md5:".
    return "md5:" + out.substr(0, out.find(' '));
}

std::string DecodedAudioMd5(const std::string& path)
{
    std::string out;
    RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}, &out);
    // After what ffmpeg says of a damaged file.
    const size_t md5 = out.find("MD5=");
    // Keeps the text from "MD5=" through its newline. Without such a line the whole output comes
    // back, so the error is shown.
    return md5 == std::string::npos ? out : out.substr(md5, out.find('\n', md5) - md5 + 1);
}

std::string SeekedAudioMd5(const std::string& path)
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-ss", "0.5"};
    // For .m4a, -use_mfra_for pts makes ffmpeg seek by the timestamps of the movie fragment random
    // access box.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".m4a") == 0)
        args.insert(args.end(), {"-use_mfra_for", "pts"});
    args.insert(args.end(), {"-i", path, "-map", "0:a", "-f", "md5", "-"});
    std::string out;
    RunProgram(args, &out);
    return out;
}

}  // namespace vxmtest
