#pragma once

#include "ByteReader.h"

#include <array>
#include <cstdint>
#include <optional>

namespace library {

// Where one top-level section of a database image lies.
struct TSectionEntry {
    std::int32_t TotalLength = 0;
    std::int32_t HeaderLength = 0;
    std::int64_t Start = 0; // offset of the section in the image
};

// The sections of one database image by type (1 to 19); a type met twice
// keeps its last occurrence. Built fresh for every load, so no entry can come
// from an earlier database. A plain value; not shared between threads.
class SectionTable {
public:
    static constexpr std::int32_t kLowestType = 1;
    static constexpr std::int32_t kHighestType = 19;

    void store(std::int32_t type, const TSectionEntry &entry);
    // nullptr when the image has no section of that type.
    const TSectionEntry *find(std::int32_t type) const;

private:
    std::array<std::optional<TSectionEntry>, kHighestType + 1> entries_;
};

// The list record that opens a track or playlist section: how many records
// it announces and where the first of them starts.
struct RecordList {
    std::int64_t first = 0;
    std::int32_t count = 0;
};
// Throws BadRecord when the list record lies outside the image.
RecordList ReadRecordList(const ByteReader &image, const TSectionEntry &entry);

// Fixed fields of the database header: its length at 4, the section count at 20.
inline constexpr std::int32_t kDatabaseHeaderFields = 24;

// Walks the sections that the database header of image announces. A header
// shorter than its own fields yields no sections; the walk stops quietly at
// the first section whose fields run past the end of the image, or after the
// first whose total length cannot reach past its own fields, keeping the
// sections whose fields it read. Thread-safe, as is ReadRecordList.
SectionTable WalkSections(const ByteReader &image);

} // namespace library
