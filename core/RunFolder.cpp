#include "RunFolder.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "ConnectorLink.h"
#include "CopyNaming.h"
#include "platform/AtomicFile.h"

namespace core {

std::string TRunFolder::Open(std::string folder)
{
    Close();
    Folder = platform::HeldFolder::open(folder);
    if (!Folder.valid())
        return "cannot open the folder " + folder + ": " + std::strerror(errno);
    Identity = Folder.identity();
    Text = std::move(folder);
    return {};
}

void TRunFolder::Bind(channel::CopyBinding &binding) const
{
    binding.folderBytes = static_cast<std::uint32_t>(Text.size());
    binding.folderDevice = Identity.device;
    binding.folderInode = Identity.inode;
}

bool TRunFolder::Below(const std::string &target, std::string &relative) const
{
    const std::optional<std::string_view> below =
        target.starts_with(Text) ? platform::pathBelow(target, Text.size()) : std::nullopt;
    if (!Folder.valid() || !below)
        return false;
    relative = *below;
    return true;
}

TFolderProblem TRunFolder::Prepare(const std::string &target)
{
    std::string relative;
    if (!Below(target, relative))
        return {target + ": not in the folder " + Text};
    std::string problem;
    // A folder that is gone is never made again, and another folder under
    // its name is not the run's.
    if (!platform::openSameFolder(Text, Identity, problem).valid())
        return {std::move(problem), true};
    const std::size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const platform::FileDescriptor made = Folder.makeFolders(folder, Made);
    if (!made.valid()) {
        const int error = errno;
        if (platform::failureRepeatsInFolder(error))
            return {Text + ": " + std::strerror(error), true};
        return {"cannot make the folder " + PathInFolder(Text, folder) + ": " + platform::belowFolderErrorText(error)};
    }
    // Left by a connector that was killed or whose drive went, and never
    // removed by it; the run may take their place.
    if (Tidied.insert(folder).second)
        platform::AtomicFile::removeAbandonedTemporaries(made.get(), kConnectorProgram);
    return {};
}

std::optional<std::uint64_t> TRunFolder::FileSize(const std::string &target) const
{
    std::string relative;
    if (!Below(target, relative))
        return std::nullopt;
    return Folder.regularFileSize(relative);
}

void TRunFolder::Close()
{
    // A folder made after another lies in it or beside it.
    for (auto made = Made.rbegin(); made != Made.rend(); ++made)
        Folder.removeEmptyFolder(*made);
    Made.clear();
    Tidied.clear();
    Folder = {};
    Identity = {};
    Text.clear();
}

} // namespace core
