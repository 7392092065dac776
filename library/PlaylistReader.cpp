#include "PlaylistReader.h"

#include "DataObject.h"
#include "LibraryLimits.h"

#include "platform/LocalText.h"

#include <string_view>

namespace library {
namespace {

constexpr std::int32_t kPlaylistFields = 24; // lengths at 4 and 8, item count 16, master flag 20
constexpr std::int32_t kItemFields = 28;     // total length 8, track id 24
constexpr std::int32_t kMasterPlaylist = 1;
constexpr std::int32_t kTitleType = 1;
constexpr std::string_view kObjectTag = "mhod";

// Reads the data objects and items of a playlist whose children start at
// child; returns the position after its last item.
std::int64_t ReadPlaylistChildren(const ByteReader &image, std::int64_t child, std::int32_t itemCount,
                                  Tplaylist &playlist)
{
    // The first record that is not a data object is the first item.
    while (image.hasTag(child, kObjectTag)) {
        const std::int32_t totalLength = image.int32At(child + 8);
        if (image.int32At(child + 12) == kTitleType) {
            std::u16string title;
            ReadObjectString(image, child, &title);
            playlist.Name = platform::utf16ToLocal(title);
        }
        child = ByteReader::next(child, totalLength, kObjectFields);
    }

    if (itemCount < 0)
        throw BadRecord("negative item count");
    playlist.Items.reserve(image.reservationFor(child, itemCount, kItemFields));
    for (std::int32_t j = 0; j < itemCount; ++j) {
        const std::int32_t totalLength = image.int32At(child + 8);
        playlist.Items.push_back(image.int32At(child + 24));
        child = ByteReader::next(child, totalLength, kItemFields);
        // An item may carry one data object of its own after it.
        if (image.hasTag(child, kObjectTag))
            child = ByteReader::next(child, image.int32At(child + 8), kObjectFields);
    }
    return child;
}

} // namespace

std::vector<Tplaylist> ReadPlaylists(const ByteReader &image, const TSectionEntry &entry)
{
    std::vector<Tplaylist> playlists;
    try {
        const RecordList list = ReadRecordList(image, entry);
        std::int64_t record = list.first;
        for (std::int32_t p = 0; p < list.count && playlists.size() < kMaxPlaylists; ++p) {
            const std::int32_t headerLength = image.int32At(record + 4);
            const std::int32_t totalLength = image.int32At(record + 8);
            const std::int32_t itemCount = image.int32At(record + 16);
            // The whole value counts: any other flag value is an ordinary playlist.
            if (image.int32At(record + 20) == kMasterPlaylist) {
                record = ByteReader::next(record, totalLength, kPlaylistFields);
                continue;
            }
            // Children that began inside the record's own fields could lead
            // the walk back over the same bytes again and again.
            const std::int64_t children = ByteReader::next(record, headerLength, kPlaylistFields);
            Tplaylist playlist;
            // The next playlist starts after the last item; the record's own
            // total length only serves to skip the master playlist.
            record = ReadPlaylistChildren(image, children, itemCount, playlist);
            playlists.push_back(std::move(playlist));
        }
    } catch (const BadRecord &) {
        // Keep the playlists completed so far.
    }
    return playlists;
}

} // namespace library
