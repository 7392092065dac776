#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileDescriptor.h"

namespace platform {

// Which folder a descriptor or path leads to: its st_dev and st_ino.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderIdentity &) const = default;
};

// A folder held open by its descriptor, and the paths below it, opened and
// made relative to it: whatever happens to the folder's name meanwhile (a
// rename, a removal, a link put in its place), nothing below it is looked up
// anywhere else. Paths below are relative ("Artist/Album/Song.mp3"); an
// absolute one, or a ".." that climbs above the folder, is refused (EXDEV)
// before any lookup. Empty and "." components are skipped.
//
// Failures give an invalid descriptor with the reason in errno: EXDEV for a
// path that would leave the folder, ELOOP for a link in the way where links
// are refused, else the system's own.
//
// Owns its descriptor; move-only. Const members are thread-safe.
class HeldFolder {
public:
    enum class Resolver {
        Kernel,     // openat2 with RESOLVE_BENEATH: the kernel confines every step
        StepByStep, // one component at a time, each opened without following links
                    // beside the folder opened before: kernels without openat2
    };
    enum class Links {
        Refused, // a link anywhere on the way, the last component too, is refused (ELOOP);
                 // so is any ".."
        Inside,  // a link is followed while it leads to a place below the folder
    };
    // Tests only: called by the StepByStep resolver once the folders on the
    // way are open, before the last component, so that a test can change the
    // files right then.
    using BeforeLastStep = std::function<void()>;

    // Holds nothing.
    HeldFolder() = default;
    // Holds folder, a descriptor of a folder (O_PATH will do).
    explicit HeldFolder(FileDescriptor folder, Resolver resolver = preferredResolver(),
                        BeforeLastStep beforeLastStep = {});
    HeldFolder(HeldFolder &&) = default;
    HeldFolder &operator=(HeldFolder &&) = default;

    // Opens path as a folder and holds it; links to it are followed (a link
    // to a folder names that folder). Invalid, errno set, when it cannot.
    static HeldFolder open(const std::string &path);
    // Kernel where the running kernel offers openat2, else StepByStep.
    static Resolver preferredResolver();

    bool valid() const { return folder_.valid(); }
    int descriptor() const { return folder_.get(); }
    // The folder's identity; {} when it cannot be read.
    FolderIdentity identity() const;

    // Opens relative below the folder with flags (O_CLOEXEC is added).
    FileDescriptor openBelow(std::string_view relative, int flags, Links links) const;
    // Opens the folder relative below it (O_PATH), never through a link.
    FileDescriptor openFolderBelow(std::string_view relative) const;
    // The size of the regular file relative below it, never looked up through
    // a link; none for anything else.
    std::optional<std::uint64_t> regularFileSize(std::string_view relative) const;
    // Makes the missing folders of relative one component at a time, never
    // through a link, and opens the last (O_PATH). Each folder made is
    // appended to made, as its path below the folder, outermost first; on a
    // failure, those made before it too.
    FileDescriptor makeFolders(std::string_view relative, std::vector<std::string> &made) const;
    // Removes the folder relative if it is empty (rmdir); false with errno
    // otherwise.
    bool removeEmptyFolder(std::string_view relative) const;

private:
    FileDescriptor openStepByStep(const std::string &relative, int flags, Links links) const;

    FileDescriptor folder_;
    Resolver resolver_ = Resolver::StepByStep;
    BeforeLastStep beforeLastStep_;
};

// Opens path as the folder of identity: invalid when it is not, with the
// reason in words in problem ("<path>: the folder has gone", "<path>: the
// folder was replaced by another", "<path>: <the system's words>"). Any
// thread.
HeldFolder openSameFolder(const std::string &path, FolderIdentity identity, std::string &problem);

// The part of path below the folder its first folderLength bytes name,
// without its leading "/": "a/b" of "/music/a/b" with "/music" (or
// "/music/"); none when those bytes end inside a name ("/musical/x" is not
// below "/music"), or are none or more than path holds. Any thread.
std::optional<std::string_view> pathBelow(std::string_view path, std::size_t folderLength);

// Whether a failure with error while writing in a folder would meet every
// later file there too: a full disk or quota, a read-only file system, a
// device or connection that went away.
bool failureRepeatsInFolder(int error);

// The words for error where a path below a held folder was asked for: "a
// link is in the way" for ELOOP, "it leads out of the folder" for EXDEV,
// else the system's.
std::string belowFolderErrorText(int error);

} // namespace platform
