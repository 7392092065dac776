/*
 * Asks the device about one file and keeps size and time as the text received, turning them into
 * numbers only when asked.
 */
#include "DeviceFileState.h"

#include <cstring>

#include "ConnectorGlobals.h"
#include "platform/DecimalNumber.h"
#include "DictionaryPairs.h"

DeviceFileState readDeviceFileState(afc_connection *connection, const std::string &devicePath)
{
    DeviceFileState state;
    afc_dictionary *info = nullptr;
    // Any refusal, not just a missing file, comes back as an absent state.
    if (mobiledevice.AFCFileInfoOpen(connection, devicePath.c_str(), &info) != 0)
        return state;
    // Without an st_size pair the file still counts as present, with size empty and holdsBytes()
    // true.
    state.present = true;
    readPairsAndClose(info, [&state](const char *key, const char *value) {
        if (std::strcmp(key, "st_size") == 0)
            state.size = value;
        else if (std::strcmp(key, "st_mtime") == 0)
            state.modified = value;
    });
    return state;
}

std::optional<std::uint64_t> DeviceFileState::bytes() const
{
    return present ? platform::decimalNumber(size) : std::nullopt;
}

std::optional<std::uint64_t> DeviceFileState::modifiedNanoseconds() const
{
    return present ? platform::decimalNumber(modified) : std::nullopt;
}
