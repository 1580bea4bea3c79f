// Renames through renameat2 (RENAME_NOREPLACE), a hard link, or an exclusive
// create: file systems without the first (vfat, exFAT, some network ones)
// take one of the others.
#include "platform/filenaming.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file system does not offer the way tried.
bool Unoffered(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM ||
           error == EMLINK;
}

ENameTaking Failure(int error, std::string* why)
{
    if (why) *why = std::strerror(error);
    return error == EEXIST ? ENameTaking::Occupied : ENameTaking::Failed;
}

}  // namespace

ENameTaking TakeFileName(const std::wstring& from, const std::wstring& to, std::string* why)
{
    const std::string source = WideToUtf8(from), target = WideToUtf8(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return ENameTaking::Taken;
    if (!Unoffered(errno)) return Failure(errno, why);
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return ENameTaking::Taken;
    }
    if (!Unoffered(errno)) return Failure(errno, why);
    // The name is made ours first; the rename then replaces only our own empty file.
    const int made = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0) return Failure(errno, why);
    ::close(made);
    if (::rename(source.c_str(), target.c_str()) == 0) return ENameTaking::Taken;
    const int error = errno;
    ::unlink(target.c_str());
    return Failure(error == EEXIST ? EIO : error, why);
}
