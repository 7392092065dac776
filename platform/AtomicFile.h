#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "FileDescriptor.h"

namespace platform {

// A file that is seen whole or not at all. The bytes go to a temporary file
// in the target's folder: created exclusively (never an existing file, a link
// or a fifo someone placed there), a regular file only. commit() gives it the
// target's name, so a reader or a killed process finds either the old target
// or the complete new one, never a part; what takes the name is always the
// file written, never whatever took the temporary file's name meanwhile.
// Whatever is not committed is removed when the object goes.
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

    // How a Keep commit gives the file written the target's name.
    enum class Publish {
        Descriptor,    // the open file itself is linked in under it (/proc/self/fd), where the
                       // file system has hard links; else as below
        CheckedRename, // the temporary name is renamed, once it is seen to name the file
                       // written still: file systems without hard links (FAT, exFAT)
    };

    // The target's folder is looked up as a path, links followed.
    AtomicFile(const std::filesystem::path &target, Existing existing, Temporary temporary,
               Publish publish = Publish::Descriptor);
    // The target is name in folder (a descriptor of it, O_PATH will do), which
    // the object keeps until it goes.
    AtomicFile(FileDescriptor folder, std::string name, Existing existing, Temporary temporary,
               Publish publish = Publish::Descriptor);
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
    // The commit failed because the temporary file's name no longer named the
    // file written (another file, a link or a fifo was put in its place), and
    // the file written could not be published by its descriptor.
    bool temporaryReplaced() const { return temporaryReplaced_; }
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

    // Removes from folder (a descriptor of it) the Named temporary files that
    // writers cut off (killed, or their drive pulled) left behind: regular
    // files named as this class names them, whose writer, the process
    // numbered in the name, no longer runs or runs another program than
    // writerProgram (the pid was reused). How many were removed. Any thread.
    static std::size_t removeAbandonedTemporaries(int folder, std::string_view writerProgram);

private:
    void create(Temporary temporary);
    bool linkOpenFile(const std::string &name);
    bool linkUnnamed();
    bool temporaryIsOurs() const;
    void removeTemporary();

    FileDescriptor folder_;
    std::string name_;
    Existing existing_;
    Publish publish_;
    std::string temporary_; // the temporary file's name in folder_; empty for an Unnamed file
    int fd_ = -1;
    dev_t device_ = 0; // the file written, as made
    ino_t inode_ = 0;
    bool failed_ = false;
    bool temporaryReplaced_ = false;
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
// The same with from and to relative to the folders fromFolder and toFolder
// (descriptors, or AT_FDCWD).
bool renameNoReplaceAt(int fromFolder, const std::string &from, int toFolder, const std::string &to,
                       NoReplaceRoad road = NoReplaceRoad::Kernel);

} // namespace platform
