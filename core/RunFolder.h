#pragma once

// The folder a copy run copies into, bound to the run from its start to its
// end: resolved once and held open; every song's folders made below it one
// at a time, never through a link; the temporary files that copies cut off
// earlier left in them removed; and the folders the run made and left empty
// removed when it ends. It is never made again once the run has started.
//
// Threading: the run's thread only. Owned by the run.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "channel/Channel.h"
#include "platform/HeldFolder.h"

namespace core {

// Why a song cannot be asked for, in words for the error log; none when empty.
struct TFolderProblem {
    std::string Reason;
    // The run's folder is gone, replaced, or fails in a way every later song
    // would meet too.
    bool EndsTheRun = false;
};

class TRunFolder {
public:
    // Resolves folder (a link to it names the folder it leads to) and holds
    // it; the run's targets begin with folder's text. Why it cannot be, in
    // words; empty when it is held.
    std::string Open(std::string folder);
    // Puts the folder's text length and identity into binding.
    void Bind(channel::CopyBinding &binding) const;
    // Gets target's folder ready for a copy: the run's folder must still be
    // the one held; target's folders are made below it; the first time a
    // folder is used, the temporary files abandoned there by a connector that
    // was cut off are removed.
    TFolderProblem Prepare(const std::string &target);
    // The size of the regular file at target, looked up below the folder
    // without following links; none for anything else.
    std::optional<std::uint64_t> FileSize(const std::string &target) const;
    // Removes the folders the run made and left empty, innermost first, and
    // lets go of the folder.
    void Close();

private:
    // target's path below the folder; false when it does not lie below it.
    bool Below(const std::string &target, std::string &relative) const;

    std::string Text;
    platform::HeldFolder Folder;
    platform::FolderIdentity Identity;
    // Below the folder: those the run made, outermost first, and those whose
    // abandoned temporary files are gone.
    std::vector<std::string> Made;
    std::unordered_set<std::string> Tidied;
};

} // namespace core
