#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "ValuesByKey.h"

// What the readers of a current iPad's library share: the names of the
// tables its database has (lower case), and the classic song id given to each
// item_pid that became a song.
using TableNames = std::set<std::string, std::less<>>;
using SongIdsByItem = ValuesByKey<std::int32_t>;
