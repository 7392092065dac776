#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace library {

// Raised when a record lies outside the data or one of its length fields is
// malformed. The section readers catch it and stop where they are.
class BadRecord : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the little-endian fields of a database image at absolute positions.
// Every read is checked against the end of the data, so positions computed
// from untrusted length fields never reach outside it; positions are 64-bit
// so that sums of 32-bit fields cannot overflow.
//
// Does not own the bytes (they must outlive it); cheap to copy; read-only,
// so any number of threads may use it at once.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }

    // Throws BadRecord unless [position, position + length) lies inside the data.
    void requireRange(std::int64_t position, std::int64_t length) const
    {
        if (position < 0 || length < 0 || position > size() - length)
            throw BadRecord("record outside the data");
    }

    std::int32_t int32At(std::int64_t position) const
    {
        requireRange(position, 4);
        const std::uint8_t *p = data_.data() + position;
        return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                         | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    }

    std::uint8_t byteAt(std::int64_t position) const
    {
        requireRange(position, 1);
        return data_[static_cast<std::size_t>(position)];
    }

    // True when the four bytes at position spell tag; false (not an error)
    // when fewer than four bytes are left there.
    bool hasTag(std::int64_t position, std::string_view tag) const
    {
        return position >= 0 && position <= size() - 4
            && std::memcmp(data_.data() + position, tag.data(), 4) == 0;
    }

    // Replaces target with the byteLength / 2 UTF-16LE code units at
    // position, or the first maxUnits of them; an odd last byte is dropped.
    // The whole length must lie inside the data.
    void utf16At(std::int64_t position, std::int32_t byteLength, std::u16string &target,
                 std::size_t maxUnits = std::numeric_limits<std::size_t>::max()) const
    {
        requireRange(position, byteLength);
        const std::size_t units = std::min(static_cast<std::size_t>(byteLength) / 2, maxUnits);
        const std::uint8_t *p = data_.data() + position;
        target.resize(units);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(target.data(), p, units * 2);
        } else {
            for (std::size_t i = 0; i < units; ++i)
                target[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        }
    }

    // How many of count records, each at least recordSize bytes long, to
    // reserve room for when they start at position: no more than the data
    // can hold and no more than limit, so that an absurd count read from
    // the data never reserves much.
    std::size_t reservationFor(std::int64_t position, std::int64_t count, std::int32_t recordSize,
                               std::int64_t limit = std::numeric_limits<std::int64_t>::max()) const
    {
        const std::int64_t room = (size() - std::clamp<std::int64_t>(position, 0, size())) / recordSize;
        return static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, std::min(room, limit)));
    }

    // Position of the record that follows one at start with the given total
    // length. A length too short to hold the fieldsRead bytes the reader took
    // from the record is malformed: the walk could otherwise stand still or
    // go back and describe far more records than the data holds.
    static std::int64_t next(std::int64_t start, std::int32_t totalLength, std::int32_t fieldsRead)
    {
        if (totalLength < fieldsRead)
            throw BadRecord("record length too short");
        return start + totalLength;
    }

private:
    std::span<const std::uint8_t> data_;
};

} // namespace library
