#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/HugePages.h"

// Values (artist names, folders, song ids, ...) by a 64-bit key of the
// device's, looked up for every song or playlist member. One array of slots
// probed in order, each holding its value: a node map chased a pointer and
// divided at every step, and values kept apart cost a second miss of the
// cache per lookup, which with a large library was most of its time. Keys
// may be anything; the first value of a key stays.
//
// A value type; one thread at a time. Throws std::bad_alloc.
template <typename Value>
class ValuesByKey {
public:
    // Room for count values without growing.
    void reserve(std::size_t count)
    {
        if (2 * count > slots_.size())
            rehash(std::bit_ceil(2 * count));
    }

    // Keeps value for key unless key has one already; whether it was kept.
    bool tryEmplace(std::int64_t key, Value value)
    {
        // At most half full: probes stay short whatever the keys are.
        if (2 * (count_ + 1) > slots_.size())
            rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        std::size_t slot = home(key);
        for (; slots_[slot].taken; slot = next(slot))
            if (slots_[slot].key == key)
                return false;
        slots_[slot] = {key, std::move(value), true};
        ++count_;
        return true;
    }

    // The value of key, or nothing when there is no key or no value for it.
    // It stays until the next tryEmplace or reserve.
    const Value *find(std::optional<std::int64_t> key) const
    {
        if (!key || count_ == 0)
            return nullptr;
        for (std::size_t slot = home(*key); slots_[slot].taken; slot = next(slot))
            if (slots_[slot].key == *key)
                return &slots_[slot].value;
        return nullptr;
    }

    // Asks the cache for where key's value is, for a find soon after.
    void prefetch(std::optional<std::int64_t> key) const
    {
        if (key && count_ != 0)
            __builtin_prefetch(&slots_[home(*key)]);
    }

private:
    struct Slot {
        std::int64_t key = 0;
        Value value{};
        bool taken = false;
    };

    std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    // Fibonacci hashing: the top bits of the product, so that keys that
    // differ only in high bits, or only in low ones, still spread.
    std::size_t home(std::int64_t key) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15u) >> shift_);
    }

    // slotCount: a power of two.
    void rehash(std::size_t slotCount)
    {
        std::vector<Slot> fresh;
        fresh.reserve(slotCount);
        platform::preferHugePages(fresh.data(), slotCount * sizeof(Slot));
        fresh.resize(slotCount);
        std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
        shift_ = 64 - std::countr_zero(slots_.size());
        for (Slot &entry : old)
            if (entry.taken) {
                std::size_t slot = home(entry.key);
                while (slots_[slot].taken)
                    slot = next(slot);
                slots_[slot] = std::move(entry);
            }
    }

    std::vector<Slot> slots_; // a power of two of them, or none
    std::size_t count_ = 0;   // of slots taken
    int shift_ = 64;
};
