/*
 * Turns a song's local path into an open folder and a file name, and a failed write into an
 * answer. The binding's folderBytes cuts the path in two: the front is reopened and checked
 * against the device and inode in the binding, the rest is opened below it. Opening and failure
 * handling sort errors alike: FolderUnusable for the run's folder, CannotWrite for this song's
 * path.
 */
#include "SongTarget.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/HeldFolder.h"

namespace {

using channel::CopyAnswer;
using channel::CopyResult;

platform::FolderIdentity runFolderOf(const channel::CopyBinding &binding)
{
    return {binding.folderDevice, binding.folderInode};
}

CopyAnswer cannotWrite(const std::string &localPath, const std::string &words)
{
    return {CopyResult::CannotWrite, localPath + ": " + words};
}

// The folder and name of the path below the run's folder; false when there
// is no file name at its end.
bool splitBelow(std::string_view below, std::string &folder, std::string &name)
{
    // "Album/a.mp3" gives "Album" and "a.mp3"; "a.mp3" gives an empty folder, meaning the run's
    // folder itself; "Album/" leaves no name and is refused.
    const std::size_t slash = below.rfind('/');
    folder = slash == std::string_view::npos ? std::string() : std::string(below.substr(0, slash));
    name = below.substr(slash == std::string_view::npos ? 0 : slash + 1);
    return !name.empty() && name != "." && name != "..";
}

} // namespace

std::variant<SongTarget, CopyAnswer> openSongTarget(const std::string &localPath, const channel::CopyBinding &binding)
{
    const std::optional<std::string_view> below = platform::pathBelow(localPath, binding.folderBytes);
    if (!below)
        return cannotWrite(localPath, "its folder is not the run's");
    const std::string runFolderText = localPath.substr(0, binding.folderBytes);

    std::string problem;
    const platform::HeldFolder runFolder = platform::openSameFolder(runFolderText, runFolderOf(binding), problem);
    if (!runFolder.valid())
        return CopyAnswer{CopyResult::FolderUnusable, problem};
    SongTarget target;
    std::string folder;
    if (!splitBelow(*below, folder, target.name))
        return cannotWrite(localPath, "it names no file");
    target.folder = runFolder.openFolderBelow(folder);
    if (!target.folder.valid()) {
        // Taken at once, since later calls may overwrite errno.
        const int error = errno;
        if (platform::failureRepeatsInFolder(error))
            return CopyAnswer{CopyResult::FolderUnusable, runFolderText + ": " + std::strerror(error)};
        return cannotWrite(localPath, platform::belowFolderErrorText(error));
    }
    return target;
}

CopyAnswer writeFailure(const std::string &localPath, int error, const channel::CopyBinding &binding)
{
    // With 0, strerror would describe a success, so an unknown cause is reported as an I/O error.
    if (error == 0)
        error = EIO;
    const std::size_t folderBytes = binding.folderBytes;
    // An unbound request has folderBytes 0 and thus no run's folder to check; its failure concerns
    // this song only.
    if (folderBytes != 0 && folderBytes <= localPath.size()) {
        const std::string runFolderText = localPath.substr(0, folderBytes);
        std::string problem;
        // A folder removed or unmounted under the copy fails it first with
        // words of its own (ENOENT); that it is gone is what counts.
        if (!platform::openSameFolder(runFolderText, runFolderOf(binding), problem).valid())
            return {CopyResult::FolderUnusable, problem};
        if (platform::failureRepeatsInFolder(error))
            return {CopyResult::FolderUnusable, runFolderText + ": " + std::strerror(error)};
    }
    return cannotWrite(localPath, std::strerror(error));
}

std::optional<std::uint64_t> boundFileSize(const std::string &localPath, const channel::CopyBinding &binding)
{
    auto target = openSongTarget(localPath, binding);
    auto *found = std::get_if<SongTarget>(&target);
    // The answer's reason is dropped: callers cannot tell an unusable folder from a missing file.
    if (found == nullptr)
        return std::nullopt;
    return platform::HeldFolder(std::move(found->folder)).regularFileSize(found->name);
}
