#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A file that is seen whole or not at all. The bytes go to a new temporary
// file in the target's folder: created exclusively (never an existing file,
// a link or a fifo someone placed there), a regular file only. commit()
// renames it onto the target, so a reader or a killed process finds either
// the old target or the complete new one, never a part. Whatever is not
// committed is removed when the object goes; a process killed mid-way leaves
// at most a hidden temporary file, never the target.
//
// The target keeps the permission bits it has as a regular file; a new one
// gets 0666 less the umask. A link or other non-regular file at the target
// is replaced, never written through. Not thread-safe: one object per writer;
// writers of the same target each leave a whole content.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // False when the temporary file could not be made.
    bool isOpen() const { return fd_ >= 0; }
    // Appends bytes; false when not all of them could be written.
    bool write(std::string_view bytes);
    enum class Durability {
        Synced, // on disk before it takes the target's name: a power loss cannot leave a part
        Cached, // left to the kernel's write-back, as cp does: only a power loss within
                // seconds of the commit may leave the target short
    };
    // Renames the complete file onto the target. False on any failure, with
    // the temporary file removed and the target untouched.
    bool commit(Durability durability);
    // Removes the temporary file; the target stays as it was.
    void discard();
    // The errno of the first thing that failed (making the temporary file, a
    // write, the commit); 0 while nothing has.
    int error() const { return error_; }

    // The temporary file of target (of any process) written to last, as a
    // writer leaves it until it commits; empty when there is none. It reads
    // the whole folder: call it once, then watch the file it names. Any
    // thread.
    static std::filesystem::path newestTemporaryFile(const std::filesystem::path &target);

private:
    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
};

// Replaces the file's whole content at once through AtomicFile, synced.
// Returns false
// (and leaves the old file untouched) on any failure. Thread-safe.
bool writeFileAtomically(const std::filesystem::path &file, std::string_view content);

} // namespace platform
