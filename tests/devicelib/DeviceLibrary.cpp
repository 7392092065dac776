/*
 * Turns a failed load into an exception with the loader's message.
 */
#include "DeviceLibrary.h"

#include <stdexcept>

DeviceLibrary::DeviceLibrary(const std::filesystem::path &file)
{
    std::string error;
    if (!load(file.string(), error))
        throw std::runtime_error(error);
}
