#include "AtomicFile.h"

#include "LocalText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// What the names of target's temporary files start with; hidden, and short
// enough beside any target name. Cut between characters: file systems that
// keep UTF-16 names refuse a broken one.
std::string temporaryPrefix(const std::filesystem::path &target)
{
    constexpr std::size_t kKeptNameBytes = 200;
    return "." + std::string(cutAtCharacterBoundary(target.filename().string(), kKeptNameBytes)) + ".part-";
}

// A name of its own for each temporary file of this process.
std::filesystem::path temporaryName(const std::filesystem::path &target)
{
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           (temporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// Created exclusively: an existing file, link or fifo of that name is never
// opened, so the next name is tried.
int createTemporary(const std::filesystem::path &target, std::string &path)
{
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path = temporaryName(target).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

// The name /proc gives an open file of ours, the only one an unnamed file has.
std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file without a name in target's folder; -1 where the kernel or the file
// system makes none (EISDIR, EOPNOTSUPP) or /proc, through which it gets its
// name at the commit, is missing.
int createUnnamed(const std::filesystem::path &target)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && ::access(procPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Existing existing, Temporary temporary)
    : target_(std::move(target)), existing_(existing)
{
    if (temporary == Temporary::Unnamed)
        fd_ = createUnnamed(target_);
    if (fd_ < 0)
        fd_ = createTemporary(target_, temporary_);
    if (fd_ < 0)
        error_ = errno;
    struct stat status {};
    // Made just now by us; checked all the same, as nothing else may be written.
    if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)))
        discard();
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::write(std::string_view bytes)
{
    // A file never made keeps the reason it was not: a write to nothing would
    // put EBADF in its place.
    while (isOpen() && !failed_ && !bytes.empty()) {
        const auto written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failed_ = true;
            // A write of nothing is a full disk that said no error.
            error_ = written < 0 ? errno : ENOSPC;
        }
        else
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return isOpen() && !failed_;
}

bool AtomicFile::commit(Durability durability)
{
    if (!isOpen() || failed_) {
        discard();
        return false;
    }
    struct stat existing {};
    // Each step keeps the errno of the first that failed.
    const auto step = [this](bool done) {
        if (!done && error_ == 0)
            error_ = errno;
        return done;
    };
    bool ok = true;
    if (existing_ == Existing::Replace && ::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ok = step(::fchmod(fd_, existing.st_mode & 07777) == 0);
    if (durability == Durability::Synced)
        ok = ok && step(::fdatasync(fd_) == 0);
    // Keep: an unnamed file is linked in under the target's name itself,
    // which a link never takes from another file.
    const bool linksAsTarget = temporary_.empty() && existing_ == Existing::Keep;
    bool linked = false;
    if (temporary_.empty())
        ok = linked = ok && step(linkUnnamed(linksAsTarget ? target_ : std::filesystem::path()));
    // A close can report a write that failed late (a full disk over NFS).
    ok = step(::close(std::exchange(fd_, -1)) == 0) && ok;
    if (ok && !linksAsTarget) {
        ok = step(existing_ == Existing::Keep ? renameNoReplace(temporary_, target_)
                                              : ::rename(temporary_.c_str(), target_.c_str()) == 0);
    }
    if (!ok && !temporary_.empty())
        ::unlink(temporary_.c_str());
    // Only a close that failed after the link leaves the target ours to remove.
    if (!ok && linksAsTarget && linked)
        ::unlink(target_.c_str());
    temporary_.clear();
    return ok;
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::filesystem::path AtomicFile::newestTemporaryFile(const std::filesystem::path &target)
{
    // The one written to last: a writer killed earlier may have left one.
    const std::string prefix = temporaryPrefix(target);
    std::filesystem::path newest;
    std::filesystem::file_time_type newestTime;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        if (!entry.path().filename().string().starts_with(prefix))
            continue;
        std::error_code timeError;
        const auto written = entry.last_write_time(timeError);
        if (!timeError && (newest.empty() || written > newestTime)) {
            newest = entry.path();
            newestTime = written;
        }
    }
    return newest;
}

int writeFileAtomically(const std::filesystem::path &file, std::string_view content)
{
    AtomicFile atomic(file, AtomicFile::Existing::Replace, AtomicFile::Temporary::Unnamed);
    if (atomic.write(content) && atomic.commit(AtomicFile::Durability::Synced))
        return 0;
    return atomic.error() != 0 ? atomic.error() : EIO;
}

bool renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to, NoReplaceRoad road)
{
    if (road == NoReplaceRoad::Kernel) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // Only a file system without the flag (NFS, some FUSE) goes on.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
    }
    if (::link(from.c_str(), to.c_str()) == 0) {
        // The file is in place; an old name left behind is only a leftover.
        ::unlink(from.c_str());
        return true;
    }
    // EPERM: a file system without hard links (FAT, exFAT).
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Gives the unnamed file name, or where name is empty a new temporary name
// of target_, kept in temporary_.
bool AtomicFile::linkUnnamed(const std::filesystem::path &name)
{
    const std::string source = procPath(fd_);
    const auto link = [&source](const std::string &to) {
        return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!name.empty())
        return link(name.string());
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary_ = temporaryName(target_).string();
        if (link(temporary_))
            return true;
        if (errno != EEXIST)
            break;
    }
    temporary_.clear();
    return false;
}

} // namespace platform
