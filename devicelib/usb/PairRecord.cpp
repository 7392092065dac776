/*
 * Fetches a device's pairing record from usbmuxd, parses it as a property list and keeps only its
 * HostID.
 */
#include "PairRecord.h"

#include <cstdlib>
#include <memory>

#include <plist/plist.h>
#include <usbmuxd.h>

namespace devicelib {

std::optional<PairRecord> PairRecord::read(const std::string &udid)
{
    char *data = nullptr;
    uint32_t size = 0;
    if (usbmuxd_read_pair_record(udid.c_str(), &data, &size) != 0 || data == nullptr)
        return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> ownedData(data, &std::free);

    plist_t parsed = nullptr;
    plist_from_memory(data, size, &parsed);
    if (parsed == nullptr)
        return std::nullopt;
    std::unique_ptr<void, decltype(&plist_free)> ownedPlist(parsed, &plist_free);
    if (plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;

    // A dictionary without a string HostID still yields a record, with an empty hostId(), so
    // callers must test for both.
    PairRecord record;
    plist_t hostId = plist_dict_get_item(parsed, "HostID");
    if (hostId != nullptr && plist_get_node_type(hostId) == PLIST_STRING) {
        uint64_t length = 0;
        // The pointer refers into the plist, so the text is copied before ownedPlist frees it.
        if (const char *text = plist_get_string_ptr(hostId, &length))
            record.hostId_.assign(text, length);
    }
    return record;
}

} // namespace devicelib
