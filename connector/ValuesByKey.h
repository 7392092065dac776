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
// device's, looked up for every song or playlist member. One array of keys
// probed in order, where a node map chased a pointer and divided at every
// step: with a large library the lookups missed the cache and took a fifth
// of its read. Keys may be anything; the first value of a key stays.
//
// A value type; one thread at a time. Throws std::bad_alloc.
template <typename Value>
class ValuesByKey {
public:
    // Room for count values without growing.
    void reserve(std::size_t count)
    {
        values_.reserve(count);
        if (2 * count > slots_.size())
            rehash(std::bit_ceil(2 * count));
    }

    // Keeps value for key unless key has one already; whether it was kept.
    bool tryEmplace(std::int64_t key, Value value)
    {
        // At most half full: probes stay short whatever the keys are.
        if (2 * (values_.size() + 1) > slots_.size())
            rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        std::size_t slot = home(key);
        for (; slots_[slot].index != 0; slot = next(slot))
            if (slots_[slot].key == key)
                return false;
        values_.push_back(std::move(value));
        slots_[slot] = {key, values_.size()};
        return true;
    }

    // The value of key, or nothing when there is no key or no value for it.
    const Value *find(std::optional<std::int64_t> key) const
    {
        if (!key || values_.empty())
            return nullptr;
        for (std::size_t slot = home(*key); slots_[slot].index != 0; slot = next(slot))
            if (slots_[slot].key == *key)
                return &values_[slots_[slot].index - 1];
        return nullptr;
    }

private:
    struct Slot {
        std::int64_t key = 0;
        std::size_t index = 0; // of the value, plus one; 0: empty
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
        const std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
        shift_ = 64 - std::countr_zero(slots_.size());
        for (const Slot &entry : old)
            if (entry.index != 0) {
                std::size_t slot = home(entry.key);
                while (slots_[slot].index != 0)
                    slot = next(slot);
                slots_[slot] = entry;
            }
    }

    std::vector<Slot> slots_; // a power of two of them, or none
    std::vector<Value> values_;
    int shift_ = 64;
};
