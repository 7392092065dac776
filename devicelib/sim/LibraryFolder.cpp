#include "LibraryFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace devicelib {

std::filesystem::path libraryFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // dladdr gives the name the file was loaded by, which may be relative.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(info.dli_fname, nullptr), &std::free);
    if (!real)
        return {};
    return std::filesystem::path(real.get()).parent_path();
}

} // namespace devicelib
