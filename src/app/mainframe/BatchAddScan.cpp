/*
 * Collects the folders to scan and then hands on the media files inside them. The collector
 * recurses through the dialog's pick tree, and for a ticked node whose sub-folders the tree never
 * listed it walks the disk below it. A set of canonical paths, shared by the tree and the walk,
 * takes a folder reached twice (by both, or under two spellings) only once. The stop event is
 * polled with a zero wait before each node, entry and file, so a stop ends the work at the next
 * step and both functions return false.
 */
#include "BatchAddScan.h"

#include "MediaFileTypes.h"
#include "NameOrder.h"
#include "platform/filesystems.h"
#include "platform/text.h"
#include "platform/paths.h"

#include <filesystem>
#include <set>
#include <vector>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class CCollector {
public:
    // Holds references to the caller's stop event, status function and output, so it must not
    // outlive the CollectCheckedFolders call.
    CCollector(CEvent& stop, const ScanStatusFn& status, std::vector<std::wstring>& out)
        : m_stop(stop), m_status(status), m_out(out)
    {
    }

    bool Node(const SFolderPick& node)
    {
        // A node without a path (the computer) is only passed through; its children still count.
        const bool added = node.ticked && !node.path.empty() && Take(PathFromWide(node.path));
        // Tree children are taken before the node's own disk walk, so a folder the tree already
        // gave is skipped by the walk through m_seen.
        for (const SFolderPick& child : node.children) {
            if (m_stop.Wait(0) == WAIT_OBJECT_0) return false;
            if (!Node(child)) return false;
        }
        // Only a node taken here and never listed in the tree is walked on disk; a listed node's
        // ticked sub-folders came through its children.
        if (added && !node.loaded) return Walk(PathFromWide(node.path));
        return true;
    }

private:
    // False when the folder was there already (then nothing below it is walked again).
    bool Take(const fs::path& folder)
    {
        std::error_code ec;
        fs::path canonical = fs::canonical(folder, ec);
        // canonical fails for a path that cannot be resolved; the lexical form then serves as its
        // key.
        if (ec) canonical = folder.lexically_normal();
        if (!m_seen.insert(canonical.string()).second) return false;
        m_out.push_back(WideFromPath(folder));
        if (m_status) m_status(EScanStep::Collecting, m_out.back());
        return true;
    }

    bool Walk(const fs::path& folder)
    {
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // An unreadable folder has nothing more to give; the walk goes on.
        if (ec) return true;
        std::vector<std::wstring> children;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (m_stop.Wait(0) == WAIT_OBJECT_0) return false;
            if (ec) break;
            const fs::directory_entry& entry = *it;
            std::error_code typeError;
            // Links are dropped before is_directory, which would follow them; an entry whose type
            // cannot be read counts as no folder.
            if (entry.is_symlink(typeError) || !entry.is_directory(typeError)) continue;
            if (IsPseudoFileSystem(WideFromPath(entry.path()))) continue;
            children.push_back(WideFromPath(entry.path()));
        }
        // In name order, as the tree shows them.
        SortByName(children);
        for (const std::wstring& child : children) {
            if (m_stop.Wait(0) == WAIT_OBJECT_0) return false;
            // A folder already taken is not walked again, and a stopped walk ends the whole
            // recursion.
            if (Take(PathFromWide(child)) && !Walk(PathFromWide(child))) return false;
        }
        return true;
    }

    CEvent& m_stop;
    const ScanStatusFn& m_status;
    std::vector<std::wstring>& m_out;
    std::set<std::string> m_seen;
};

}  // namespace

bool CollectCheckedFolders(const std::vector<SFolderPick>& roots, CEvent& stop, const ScanStatusFn& status,
                           std::vector<std::wstring>& folders)
{
    // On a stop, `folders` keeps what was collected up to then.
    folders.clear();
    CCollector collector(stop, status, folders);
    for (const SFolderPick& root : roots) {
        if (stop.Wait(0) == WAIT_OBJECT_0) return false;
        if (!collector.Node(root)) return false;
    }
    return true;
}

bool AddMediaOfFolders(const std::vector<std::wstring>& folders, CEvent& stop, const ScanStatusFn& status,
                       const std::function<void(const std::wstring&)>& add)
{
    for (const std::wstring& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(PathFromWide(folder), fs::directory_options::skip_permission_denied, ec);
        // A folder that cannot be opened is skipped and the others go on.
        if (ec) continue;
        std::vector<std::wstring> files;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (stop.Wait(0) == WAIT_OBJECT_0) return false;
            if (ec) break;
            std::error_code typeError;
            // is_directory follows links, so a link to a folder is skipped; an entry whose type
            // cannot be read falls to the media-type check.
            if (it->is_directory(typeError)) continue;
            const std::wstring path = WideFromPath(it->path());
            if (IsSupportedMediaFile(path)) files.push_back(path);
        }
        // A folder's files in name order, as file managers show them.
        SortByName(files);
        // The whole folder is listed before anything is added, and the stop is checked again
        // before each file.
        for (const std::wstring& path : files) {
            if (stop.Wait(0) == WAIT_OBJECT_0) return false;
            if (status) status(EScanStep::Adding, path);
            if (add) add(path);
        }
    }
    return true;
}
