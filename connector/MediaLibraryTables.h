#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "SongIdsByItem.h"

// What the readers of a current iPad's library share: the names of the
// tables its database has (lower case), the tables they read, and the classic
// song id given to each item_pid that became a song (SongIdsByItem.h).
using TableNames = std::set<std::string, std::less<>>;

// Every table that the readers look at, the schema first: a check of a copy
// covers these, with their indexes, and leaves the device's many other
// tables alone.
inline constexpr std::string_view kTablesRead[] = {
    "sqlite_master", "item", "item_extra", "item_stats", "item_store", "item_artist", "album", "album_artist",
    "genre", "composer", "base_location", "location_kind", "db_info", "container", "container_item",
    "container_items",
};
