#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The classic song id of each item_pid that became a song. The songs are
// made in ascending item_pid with ids 1, 2, ... in that order, so the pids
// alone say it: song n has the n-th pid. Filled in order, where a table by
// key wrote each pid to a random place of megabytes (a tenth of the read of
// a large library); looked up by halving, only for playlist members.
//
// A value type; one thread at a time. Throws std::bad_alloc.
class SongIdsByItem {
public:
    void reserve(std::size_t count) { pids_.reserve(count); }

    // The pid of the next song, whose id is the number of pids so far plus
    // one; false, and not kept, unless it is larger than every pid before.
    bool append(std::int64_t pid)
    {
        if (!pids_.empty() && pid <= pids_.back())
            return false;
        pids_.push_back(pid);
        return true;
    }

    // The song id of pid, or nothing when no song has it.
    std::optional<std::int32_t> find(std::int64_t pid) const
    {
        const auto found = std::lower_bound(pids_.begin(), pids_.end(), pid);
        if (found == pids_.end() || *found != pid)
            return std::nullopt;
        return static_cast<std::int32_t>(found - pids_.begin() + 1);
    }

private:
    std::vector<std::int64_t> pids_; // ascending
};
