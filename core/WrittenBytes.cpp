#include "WrittenBytes.h"

#include "platform/AtomicFile.h"

namespace core {

namespace {

std::optional<std::uintmax_t> SizeOf(const std::filesystem::path &file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? std::nullopt : std::optional(size);
}

} // namespace

void TWrittenBytes::Watch(std::string targetPath)
{
    TargetPath = std::move(targetPath);
    PartialPath.clear();
    PartialBytes.reset();
}

std::optional<std::uintmax_t> TWrittenBytes::Measure()
{
    if (TargetPath.empty())
        return std::nullopt;
    if (const auto size = SizeOf(TargetPath))
        return size;
    // The temporary file found before is taken while it grows. One that
    // stands still may be the leftover of a killed copy, so the folder is
    // read again for the one written to last.
    std::optional<std::uintmax_t> size = PartialPath.empty() ? std::nullopt : SizeOf(PartialPath);
    if (!size || size == PartialBytes) {
        PartialPath = platform::AtomicFile::newestTemporaryFile(TargetPath);
        size = PartialPath.empty() ? std::nullopt : SizeOf(PartialPath);
    }
    PartialBytes = size;
    return size;
}

} // namespace core
