/*
 * Turns a temporary folder that could not be created into an exception.
 */
#include "TempFolder.h"

#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder() : folder_("corvisk-test-")
{
    if (!folder_.created())
        throw std::runtime_error("cannot create a temporary folder");
}

} // namespace testsupport
