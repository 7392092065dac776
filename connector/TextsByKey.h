#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Texts (artist names, folders, ...) by a 64-bit key, looked up for every
// song. One array of keys probed in order, where a node map chased a
// pointer and divided at every step: with a large library the lookups
// missed the cache and took a fifth of its read. Keys come from the device
// and may be anything; the first text of a key stays.
//
// A value type; one thread at a time. Throws std::bad_alloc.
template <typename Text>
class TextsByKey {
public:
    // Keeps text for key unless key has one already.
    void tryEmplace(std::int64_t key, Text text)
    {
        // At most half full: probes stay short whatever the keys are.
        if (2 * (texts_.size() + 1) > slots_.size())
            grow();
        std::size_t slot = home(key);
        for (; slots_[slot].index != 0; slot = next(slot))
            if (slots_[slot].key == key)
                return;
        texts_.push_back(std::move(text));
        slots_[slot] = {key, texts_.size()};
    }

    // The text of key, or nothing when there is no key or no text for it.
    const Text *find(std::optional<std::int64_t> key) const
    {
        if (!key || texts_.empty())
            return nullptr;
        for (std::size_t slot = home(*key); slots_[slot].index != 0; slot = next(slot))
            if (slots_[slot].key == *key)
                return &texts_[slots_[slot].index - 1];
        return nullptr;
    }

private:
    struct Slot {
        std::int64_t key = 0;
        std::size_t index = 0; // of the text, plus one; 0: empty
    };

    std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    // Fibonacci hashing: the top bits of the product, so that keys that
    // differ only in high bits, or only in low ones, still spread.
    std::size_t home(std::int64_t key) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15u) >> shift_);
    }

    void grow()
    {
        const std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, 2 * slots_.size())));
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
    std::vector<Text> texts_;
    int shift_ = 64;
};
