#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Replaces the file's whole content at once: the bytes go to a new file in the
// same folder, which is synced and then renamed over the old one, so a reader
// or a crash sees either the old content or the new, never a mix. An existing
// file keeps its permission bits; a new one gets 0666 less the umask.
// Returns false (and leaves the old file untouched) on any failure.
// Thread-safe: concurrent writers of one file each leave a whole content.
bool writeFileAtomically(const std::filesystem::path &file, std::string_view content);

} // namespace platform
