#include "PartialOutput.h"

#include "EngineLog.h"
#include "SplitCommandLine.h"
#include "VXMUtils.h"
#include "platform/filenaming.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kLogCategory = "PartialOutput";
constexpr const wchar_t* kPrefix = L".vxmpart-";
// The longest file name the file systems we write to take (bytes).
constexpr std::size_t kMaxNameBytes = 255;
// Numbered names tried beside a taken one ("_001" to "_999").
constexpr int kMaxNumbered = 999;

namespace fs = std::filesystem;

fs::path JournalFolder()
{
    return PathFromWide(GetUserDataFolder()) / "PartialOutputs";
}

// "<process>-<n>" of a temporary's name; empty for any other name.
std::string JournalKey(const std::wstring& partial)
{
    const std::string name = PathFromWide(partial).filename().string();
    const std::string prefix = WideToUtf8(kPrefix);
    if (name.rfind(prefix, 0) != 0)
        return {};
    const std::size_t first = name.find('-', prefix.size());
    const std::size_t second = first == std::string::npos ? first : name.find('-', first + 1);
    if (second == std::string::npos)
        return {};
    return name.substr(prefix.size(), second - prefix.size());
}

void RemoveJournalEntry(const std::wstring& partial)
{
    const std::string key = JournalKey(partial);
    if (key.empty())
        return;
    std::error_code ec;
    fs::remove(JournalFolder() / key, ec);
}

// A file, or a folder: one of ours with what it holds, any other when empty.
bool RemoveFile(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    bool removed = false;
    if (fs::is_regular_file(status))
        removed = fs::remove(path, ec);
    else if (fs::is_directory(status) && JournalKey(WideFromPath(path)).empty())
        removed = fs::remove(path, ec);
    else if (fs::is_directory(status))
        removed = fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec;
    else
        return false;
    if (!removed)
        LogMessageA(kLogCategory, "cannot delete \"%s\": %s", path.string().c_str(), ec.message().c_str());
    return removed;
}

// Removes what a gone run named with `key`: the recorded temporary and the
// names made from it (a cut subtitle's font folder, a pass log's companions).
int RemoveNamesOf(const std::string& key, const fs::path& recorded)
{
    const std::string head = WideToUtf8(kPrefix) + key + "-";
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(recorded.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(head, 0) == 0 && RemoveFile(entry.path())) {
            LogMessageA(kLogCategory, "removed \"%s\" of an ended run", entry.path().string().c_str());
            ++removed;
        }
    }
    return removed;
}

// Replaces the quoted argument `from` (as a path or a "file:" name) by `to`.
void ReplaceQuoted(std::wstring& line, const std::wstring& from, const std::wstring& to)
{
    for (const wchar_t* scheme : {L"", L"file:"}) {
        const std::wstring quotedFrom = QuoteArgument(scheme + from);
        const std::wstring quotedTo = QuoteArgument(scheme + to);
        for (std::size_t at = line.find(quotedFrom); at != std::wstring::npos;
             at = line.find(quotedFrom, at + quotedTo.size()))
            line.replace(at, quotedFrom.size(), quotedTo);
    }
}

}  // namespace

std::wstring MakePartialOutputPath(const std::wstring& output)
{
    static std::atomic<unsigned> counter{0};
    const fs::path path = PathFromWide(output);
    const std::string head = WideToUtf8(kPrefix) + std::to_string(GetCurrentProcessNumber()) + "-" +
                             std::to_string(++counter) + "-";
    std::string name = path.filename().string();
    if (head.size() + name.size() > kMaxNameBytes) {
        // Too long with the prefix: the extension alone keeps the format.
        const std::string ext = path.extension().string();
        name = ext.size() + head.size() < kMaxNameBytes ? "part" + ext : "part";
    }
    return WideFromPath((path.parent_path() / (head + name)));
}

std::wstring RecordPartialPath(const std::wstring& path)
{
    std::error_code ec;
    fs::create_directories(JournalFolder(), ec);
    // A new entry: one an ended run of the same process number left (kept
    // while its folder is away) is not written over.
    std::wstring partial;
    std::FILE* entry = nullptr;
    for (int tries = 0; !entry && tries < 100; ++tries) {
        partial = MakePartialOutputPath(path);
        entry = std::fopen((JournalFolder() / JournalKey(partial)).c_str(), "wbx");
        if (!entry && errno != EEXIST)
            break;
    }
    const std::string text = WideToUtf8(partial);
    const bool written = entry && std::fwrite(text.data(), 1, text.size(), entry) == text.size();
    if (!(entry && std::fclose(entry) == 0 && written))
        LogMessageA(kLogCategory, "cannot record \"%s\" in the journal", text.c_str());
    return partial;
}

void MoveStepsToPartial(VXM_JOB_QUEUE& queue, const std::wstring& output, const std::wstring& partial)
{
    for (const auto& step : queue) {
        if (!step)
            continue;
        if (step->strOutput == output)
            step->strOutput = partial;
        if (step->strInput == output)
            step->strInput = partial;
        ReplaceQuoted(step->strCmdLine, output, partial);
    }
}

std::wstring UsePartialOutput(VXM_JOB_QUEUE& queue, const std::wstring& output)
{
    if (output.empty())
        return {};
    bool written = false;
    for (const auto& step : queue)
        written = written || (step && step->strOutput == output);
    if (!written)
        return {};
    const std::wstring partial = RecordPartialPath(output);
    MoveStepsToPartial(queue, output, partial);
    return partial;
}

bool FinishPartialOutput(const std::wstring& partial, std::wstring& output,
                         const std::function<bool(const std::wstring&)>& othersName)
{
    std::error_code ec;
    bool ok = true;
    if (fs::exists(PathFromWide(partial), ec)) {
        // A file that took the name while this one was written stays: this
        // one takes the next free number.
        std::string why;
        std::wstring name = output;
        ENameTaking taking = TakeFileName(partial, name, &why);
        for (int number = 1; taking == ENameTaking::Occupied && number <= kMaxNumbered; ++number) {
            name = NumberedFilePath(output, number);
            if (!othersName || !othersName(name))
                taking = TakeFileName(partial, name, &why);
        }
        if (taking == ENameTaking::Taken && name != output) {
            LogMessageA(kLogCategory, "\"%s\" was taken meanwhile: the output is \"%s\"", WideToUtf8(output).c_str(),
                        WideToUtf8(name).c_str());
            output = name;
        } else if (taking != ENameTaking::Taken) {
            LogMessageA(kLogCategory, "cannot rename \"%s\" to \"%s\": %s", WideToUtf8(partial).c_str(),
                        WideToUtf8(name).c_str(), taking == ENameTaking::Occupied ? "every name is taken" : why.c_str());
            RemoveFile(PathFromWide(partial));
            ok = false;
        }
    } else if (!fs::exists(PathFromWide(output), ec)) {
        LogMessageA(kLogCategory, "the output \"%s\" was not written", WideToUtf8(output).c_str());
        ok = false;
    }
    RemoveJournalEntry(partial);
    return ok;
}

void DropPartialOutput(const std::wstring& partial)
{
    RemoveFile(PathFromWide(partial));
    RemoveJournalEntry(partial);
}

int CleanStalePartialOutputs()
{
    std::error_code ec;
    const fs::path folder = JournalFolder();
    if (!fs::is_directory(folder, ec))
        return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string key = entry.path().filename().string();
        const int pid = std::atoi(key.c_str());
        if (pid <= 0 || pid == GetCurrentProcessNumber() || IsProcessRunning(pid))
            continue;
        std::string partial;
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::getline(in, partial, '\0');
        }
        // Only a temporary of ours is ever removed. One in a folder that is
        // not there (a drive unplugged) is kept in mind until it is back.
        const bool ours = !partial.empty() && JournalKey(Utf8ToWide(partial)) == key;
        if (ours && !fs::is_directory(fs::path(partial).parent_path(), ec)) {
            LogMessageA(kLogCategory, "\"%s\" of an ended run is kept in the journal: its folder is not there",
                        partial.c_str());
            continue;
        }
        if (ours)
            removed += RemoveNamesOf(key, partial);
        fs::remove(entry.path(), ec);
    }
    return removed;
}

std::wstring NameOutputIn(std::wstring message, const std::wstring& partial, const std::wstring& output)
{
    if (partial.empty())
        return message;
    for (std::size_t at = message.find(partial); at != std::wstring::npos; at = message.find(partial, at + output.size()))
        message.replace(at, partial.size(), output);
    return message;
}
