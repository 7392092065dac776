#include "AtomicFile.h"

#include "LocalText.h"

#include <atomic>
#include <cerrno>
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

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target))
{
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
    while (!failed_ && !bytes.empty()) {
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
    if (::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ok = step(::fchmod(fd_, existing.st_mode & 07777) == 0);
    if (durability == Durability::Synced)
        ok = ok && step(::fdatasync(fd_) == 0);
    // A close can report a write that failed late (a full disk over NFS).
    ok = step(::close(std::exchange(fd_, -1)) == 0) && ok;
    ok = ok && step(::rename(temporary_.c_str(), target_.c_str()) == 0);
    if (!ok)
        ::unlink(temporary_.c_str());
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

bool writeFileAtomically(const std::filesystem::path &file, std::string_view content)
{
    AtomicFile atomic(file);
    return atomic.write(content) && atomic.commit(AtomicFile::Durability::Synced);
}

} // namespace platform
