#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A key/value dictionary as AFCDeviceInfoOpen and AFCFileInfoOpen hand it
// out: the pairs are copied in when it is made, AFCKeyValueRead walks them
// once, AFCKeyValueClose deletes it. Owned by the caller; one thread at a time.
struct afc_dictionary {
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    explicit afc_dictionary(Pairs pairs) : pairs(std::move(pairs)) {}

    Pairs pairs;
    std::size_t next = 0;
};
