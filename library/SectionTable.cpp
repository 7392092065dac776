#include "SectionTable.h"

namespace library {

void SectionTable::store(std::int32_t type, const TSectionEntry &entry)
{
    if (type >= kLowestType && type <= kHighestType)
        entries_[static_cast<std::size_t>(type)] = entry;
}

const TSectionEntry *SectionTable::find(std::int32_t type) const
{
    if (type < kLowestType || type > kHighestType || !entries_[static_cast<std::size_t>(type)])
        return nullptr;
    return &*entries_[static_cast<std::size_t>(type)];
}

RecordList ReadRecordList(const ByteReader &image, const TSectionEntry &entry)
{
    const std::int64_t list = entry.Start + entry.HeaderLength;
    const std::int32_t headerLength = image.int32At(list + 4);
    return {list + headerLength, image.int32At(list + 8)};
}

SectionTable WalkSections(const ByteReader &image)
{
    constexpr std::int32_t kSectionFields = 16; // header length 4, total length 8, type 12
    SectionTable sections;
    try {
        const std::int32_t headerLength = image.int32At(4);
        const std::int32_t sectionCount = image.int32At(20);
        // A header that does not even cover its own fields would make the
        // walk read the header as a section.
        if (headerLength < kDatabaseHeaderFields)
            return sections;
        std::int64_t position = headerLength;
        for (std::int32_t i = 0; i < sectionCount; ++i) {
            TSectionEntry entry;
            entry.Start = position;
            entry.HeaderLength = image.int32At(position + 4);
            entry.TotalLength = image.int32At(position + 8);
            sections.store(image.int32At(position + 12), entry);
            position = ByteReader::next(position, entry.TotalLength, kSectionFields);
        }
    } catch (const BadRecord &) {
        // Keep the sections found so far.
    }
    return sections;
}

} // namespace library
