#include "AtomicFile.h"

#include "DecimalNumber.h"
#include "LocalText.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr std::string_view kTemporaryMark = ".part-";

// What the names of target's temporary files start with; hidden, and short
// enough beside any target name. Cut between characters: file systems that
// keep UTF-16 names refuse a broken one.
std::string temporaryPrefix(const std::string &name)
{
    constexpr std::size_t kKeptNameBytes = 200;
    return "." + std::string(cutAtCharacterBoundary(name, kKeptNameBytes)) + std::string(kTemporaryMark);
}

// A name of its own for each temporary file of this process.
std::string temporaryName(const std::string &name)
{
    static std::atomic<unsigned> counter{0};
    return temporaryPrefix(name) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The process that wrote a temporary file of ours named name; none for
// another name.
std::optional<pid_t> temporaryWriter(std::string_view name)
{
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (!name.starts_with('.') || mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    const std::string_view numbers = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !decimalNumber(numbers.substr(dash + 1)))
        return std::nullopt;
    const std::optional<std::uint64_t> pid = decimalNumber(numbers.substr(0, dash));
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// Whether process pid runs and runs program (the name the kernel keeps for
// it, cut as the kernel cuts it). One that cannot be told apart counts as
// running it.
bool processRuns(pid_t pid, std::string_view program)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    constexpr std::size_t kCommBytes = 15;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name))
        return true;
    return name == program.substr(0, kCommBytes);
}

// The name /proc gives an open file of ours, the only one an unnamed file has.
std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A link refused because the file system has none, or because /proc is
// missing or the file has no name left: a rename may still do.
bool linkUnavailable(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == ENOENT;
}

} // namespace

AtomicFile::AtomicFile(const std::filesystem::path &target, Existing existing, Temporary temporary, Publish publish)
    : name_(target.filename().string()), existing_(existing), publish_(publish)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    folder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.valid()) {
        error_ = errno;
        return;
    }
    create(temporary);
}

AtomicFile::AtomicFile(FileDescriptor folder, std::string name, Existing existing, Temporary temporary,
                       Publish publish)
    : folder_(std::move(folder)), name_(std::move(name)), existing_(existing), publish_(publish)
{
    if (!folder_.valid()) {
        error_ = EBADF;
        return;
    }
    create(temporary);
}

AtomicFile::~AtomicFile()
{
    discard();
}

// Created exclusively: an existing file, link or fifo of that name is never
// opened, so the next name is tried. An unnamed file where the kernel or the
// file system makes one (not EISDIR, EOPNOTSUPP) and /proc, through which it
// gets its name at the commit, is there.
void AtomicFile::create(Temporary temporary)
{
    if (temporary == Temporary::Unnamed) {
        fd_ = ::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0 && ::access(procPath(fd_).c_str(), F_OK) != 0)
            ::close(std::exchange(fd_, -1));
    }
    constexpr int kAttempts = 64;
    for (int attempt = 0; fd_ < 0 && attempt < kAttempts; ++attempt) {
        temporary_ = temporaryName(name_);
        fd_ = ::openat(folder_.get(), temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();
        return;
    }
    struct stat status {};
    // Made just now by us; checked all the same, as nothing else may be written.
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        discard();
        return;
    }
    device_ = status.st_dev;
    inode_ = status.st_ino;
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
    const int folder = folder_.get();
    struct stat existing {};
    // Each step keeps the errno of the first that failed.
    const auto step = [this](bool done) {
        if (!done && error_ == 0)
            error_ = errno;
        return done;
    };
    bool ok = true;
    if (existing_ == Existing::Replace && ::fstatat(folder, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode))
        ok = step(::fchmod(fd_, existing.st_mode & 07777) == 0);
    if (durability == Durability::Synced)
        ok = ok && step(::fdatasync(fd_) == 0);
    // Keep: the file written is linked in under the target's name itself,
    // which a link never takes from another file. Where it cannot be, a named
    // temporary file is renamed, once checked.
    bool linkedAsTarget = false;
    if (ok && existing_ == Existing::Keep && (temporary_.empty() || publish_ == Publish::Descriptor)) {
        linkedAsTarget = linkOpenFile(name_);
        if (!linkedAsTarget && (temporary_.empty() || !linkUnavailable(errno)))
            ok = step(false);
    }
    if (ok && !linkedAsTarget && temporary_.empty())
        ok = step(linkUnnamed());
    // A close can report a write that failed late (a full disk over NFS).
    ok = step(::close(std::exchange(fd_, -1)) == 0) && ok;
    if (ok && !linkedAsTarget) {
        // Renamed by name: only while the name still names the file written.
        struct stat status {};
        if (::fstatat(folder, temporary_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = step(false);
        } else if (!temporaryIsOurs()) {
            temporaryReplaced_ = true;
            errno = ENOENT; // the file written has no name left to publish
            ok = step(false);
        }
        ok = ok && step(existing_ == Existing::Keep
                            ? renameNoReplaceAt(folder, temporary_, folder, name_)
                            : ::renameat(folder, temporary_.c_str(), folder, name_.c_str()) == 0);
        if (ok)
            temporary_.clear();
    }
    // Only a close that failed after the link leaves the target ours to remove.
    if (!ok && linkedAsTarget)
        ::unlinkat(folder, name_.c_str(), 0);
    // Published under the target's name, or failed: the temporary name goes.
    removeTemporary();
    return ok;
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    removeTemporary();
}

// What another put under the temporary file's name is not ours to remove.
void AtomicFile::removeTemporary()
{
    if (!temporary_.empty() && temporaryIsOurs())
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    temporary_.clear();
}

bool AtomicFile::temporaryIsOurs() const
{
    struct stat status {};
    return !temporary_.empty() &&
           ::fstatat(folder_.get(), temporary_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && status.st_dev == device_ && status.st_ino == inode_;
}

// Gives the open file name in folder_, unless name is taken.
bool AtomicFile::linkOpenFile(const std::string &name)
{
    return ::linkat(AT_FDCWD, procPath(fd_).c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file a new temporary name, kept in temporary_.
bool AtomicFile::linkUnnamed()
{
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary_ = temporaryName(name_);
        if (linkOpenFile(temporary_))
            return true;
        if (errno != EEXIST)
            break;
    }
    temporary_.clear();
    return false;
}

std::filesystem::path AtomicFile::newestTemporaryFile(const std::filesystem::path &target)
{
    // The one written to last: a writer killed earlier may have left one.
    const std::string prefix = temporaryPrefix(target.filename().string());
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

std::size_t AtomicFile::removeAbandonedTemporaries(int folder, std::string_view writerProgram)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR *entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent *entry = ::readdir(entries)) {
        const std::optional<pid_t> writer = temporaryWriter(entry->d_name);
        if (!writer || processRuns(*writer, writerProgram))
            continue;
        struct stat status {};
        // Only files: a link or fifo of that name is not ours.
        if (::fstatat(listing, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            ::unlinkat(listing, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(entries);
    return removed;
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
    return renameNoReplaceAt(AT_FDCWD, from.string(), AT_FDCWD, to.string(), road);
}

bool renameNoReplaceAt(int fromFolder, const std::string &from, int toFolder, const std::string &to,
                       NoReplaceRoad road)
{
    if (road == NoReplaceRoad::Kernel) {
        if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // Only a file system without the flag (NFS, some FUSE) goes on.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
    }
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
        // The file is in place; an old name left behind is only a leftover.
        ::unlinkat(fromFolder, from.c_str(), 0);
        return true;
    }
    // EPERM: a file system without hard links (FAT, exFAT).
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    struct stat existing {};
    if (::fstatat(toFolder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

} // namespace platform
