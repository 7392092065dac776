#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A file that is seen whole or not at all. The bytes go to a temporary file
// in the target's folder: created exclusively (never an existing file, a link
// or a fifo someone placed there), a regular file only. commit() gives it the
// target's name, so a reader or a killed process finds either the old target
// or the complete new one, never a part. Whatever is not committed is removed
// when the object goes.
//
// Replace: the target keeps the permission bits it has as a regular file; a
// link or other non-regular file at the target is replaced, never written
// through. Keep: whatever has the target's name at the commit stays as it was
// and the commit fails with EEXIST. A new file gets 0666 less the umask. Not
// thread-safe: one object per writer; writers of the same target each leave
// a whole content.
class AtomicFile {
public:
    // What commit() does with a file that has the target's name by then.
    enum class Existing {
        Replace, // it goes: copies of our own and settings, where the newest wins
        Keep,    // it stays: a song copy never takes the place of a user's file
    };
    // Where the bytes wait for commit().
    enum class Temporary {
        Unnamed, // a file without a name (O_TMPFILE): a killed writer leaves nothing;
                 // a Named one where the file system or kernel offers none
        Named,   // a hidden file that others can watch grow (newestTemporaryFile); a
                 // killed writer leaves it behind
    };

    AtomicFile(std::filesystem::path target, Existing existing, Temporary temporary);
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
    // Gives the complete file the target's name. False on any failure (errno
    // EEXIST in error() for a Keep target that is taken), with the temporary
    // file removed and the target untouched.
    bool commit(Durability durability);
    // Removes the temporary file; the target stays as it was.
    void discard();
    // The errno of the first thing that failed (making the temporary file, a
    // write, the commit); 0 while nothing has.
    int error() const { return error_; }

    // The Named temporary file of target (of any process) written to last, as
    // a writer leaves it until it commits; empty when there is none. It reads
    // the whole folder: call it once, then watch the file it names. Any
    // thread.
    static std::filesystem::path newestTemporaryFile(const std::filesystem::path &target);

private:
    bool linkUnnamed(const std::filesystem::path &name);

    std::filesystem::path target_;
    Existing existing_;
    std::string temporary_; // empty for an Unnamed file
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
};

// Replaces the file's whole content at once through AtomicFile, synced.
// Returns 0, or the errno of what failed (the old file is then untouched).
// Thread-safe.
int writeFileAtomically(const std::filesystem::path &file, std::string_view content);

// How renameNoReplace gets there.
enum class NoReplaceRoad {
    Kernel,        // renameat2 with RENAME_NOREPLACE, else the roads below
    LinkAndUnlink, // link under the new name, then unlink the old: file systems without it
};
// Gives from the name to unless to exists (false, errno EEXIST; both stay as
// they were). A file system with neither renameat2's flag nor hard links gets
// a check before a plain rename, the closest it offers. False with errno on
// any other failure. Any thread.
bool renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to,
                     NoReplaceRoad road = NoReplaceRoad::Kernel);

} // namespace platform
