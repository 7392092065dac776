#include "TrackReader.h"

#include "DataObject.h"
#include "platform/HugePages.h"
#include "LibraryLimits.h"

#include <array>

namespace library {
namespace {

constexpr std::int32_t kTrackFields = 20;        // lengths at 4 and 8, object count 12, id 16
constexpr std::int32_t kLowestStringType = 1;
constexpr std::int32_t kHighestStringType = 14;
// A larger non-string object ends the track's object walk (format quirk).
constexpr std::int32_t kLargestSkippedObject = 1024;

// The song field each string type fills; types without a field are read and dropped.
std::u16string TSong::*FieldForType(std::int32_t type)
{
    if (type == trackfield::kAlbumArtistType)
        return &TSong::AlbumArtist;
    static constexpr std::array<std::u16string TSong::*, kHighestStringType + 1> fields = {
        nullptr,          &TSong::Title,     &TSong::Location,  &TSong::Album,    &TSong::Artist,
        &TSong::Genre,    &TSong::FileType,  &TSong::EQSetting, &TSong::Comment,  nullptr,
        nullptr,          nullptr,           &TSong::Composer,  &TSong::Grouping, nullptr,
    };
    return fields[static_cast<std::size_t>(type)];
}

// The objects of a track are chained by their string lengths, not bounded by
// the track, so in a damaged file the objects of many tracks can cover the
// same bytes again and again. In a sound file they are disjoint and their
// sizes add up to less than the image: past that the walk is stopped.
class ObjectBudget {
public:
    explicit ObjectBudget(std::int64_t bytes) : left_(bytes) {}
    void spend(std::int64_t bytes)
    {
        left_ -= bytes;
        if (left_ < 0)
            throw BadRecord("data objects overlap");
    }

private:
    std::int64_t left_;
};

// The bytes the songs and their texts may take together; past them the
// song being read and all after it are left out. Songs reserved but never
// read cost nothing: their memory is not touched.
class SongBudget {
public:
    explicit SongBudget(std::size_t bytes) : left_(bytes) {}
    void takeSong() { spend(sizeof(TSong)); }
    // Takes text, cut to kMaxTextUnits (a pair of surrogates is not split).
    void takeText(std::u16string &text)
    {
        if (text.size() == kMaxTextUnits && IsHighSurrogate(text.back()))
            text.pop_back();
        spend(text.size() * sizeof(char16_t));
    }
    struct Spent {};

private:
    static bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    void spend(std::size_t bytes)
    {
        if (bytes > left_)
            throw Spent();
        left_ -= bytes;
    }
    std::size_t left_;
};

// The details the track's header reaches; the rest stay 0.
void ReadTrackDetails(const ByteReader &image, std::int64_t track, std::int32_t headerLength, TrackDetails &details)
{
    if (headerLength > trackfield::kCompilation)
        details.Compilation = image.byteAt(track + trackfield::kCompilation) != 0;
    if (headerLength > trackfield::kRating)
        details.Rating = image.byteAt(track + trackfield::kRating);
    for (const auto &[offset, field] : trackfield::kWords)
        if (headerLength >= offset + 4)
            details.*field = static_cast<std::uint32_t>(image.int32At(track + offset));
}

void ReadTrackObjects(const ByteReader &image, std::int64_t object, std::int32_t objectCount,
                      TSong &song, ObjectBudget &budget, SongBudget &memory)
{
    for (std::int32_t k = 0; k < objectCount; ++k) {
        const std::int32_t totalLength = image.int32At(object + 8);
        const std::int32_t type = image.int32At(object + 12);
        std::int64_t next;
        if ((type >= kLowestStringType && type <= kHighestStringType) || type == trackfield::kAlbumArtistType) {
            // The next object follows the string bytes directly; the
            // object's own total length is not consulted for strings.
            const auto field = FieldForType(type);
            next = ReadObjectString(image, object, field ? &(song.*field) : nullptr, kMaxTextUnits);
            if (field)
                memory.takeText(song.*field);
        } else if (totalLength > kLargestSkippedObject) {
            return;
        } else {
            next = ByteReader::next(object, totalLength, kObjectFields);
        }
        budget.spend(next - object);
        object = next;
    }
}

} // namespace

TrackRead ReadTracks(const ByteReader &image, const TSectionEntry &entry, std::size_t loadBytes)
{
    TrackRead read;
    std::vector<TSong> &songs = read.songs;
    std::size_t count = 0;
    bool songBeingRead = false;
    try {
        const RecordList tracks = ReadRecordList(image, entry);
        // Every song the loop below can read fits, so the songs never move.
        count = image.reservationFor(tracks.first, tracks.count, kTrackFields, kMaxSongs);
        songs.reserve(count);
        const auto imageBytes = static_cast<std::size_t>(image.size());
        SongBudget memory(loadBytes > imageBytes ? loadBytes - imageBytes : 0);
        // A large library's songs alone take tens of megabytes of fresh memory.
        platform::preferHugePages(songs.data(), count * sizeof(TSong));
        std::int64_t track = tracks.first;

        ObjectBudget budget(image.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t headerLength = image.int32At(track + 4);
            const std::int32_t totalLength = image.int32At(track + 8);
            const std::int32_t objectCount = image.int32At(track + 12);
            const std::int32_t id = image.int32At(track + 16);
            // Filled in place; a song whose objects fail is taken off again.
            songBeingRead = true;
            TSong &song = songs.emplace_back();
            memory.takeSong();
            song.SongId = id;
            ReadTrackDetails(image, track, headerLength, song.Details);
            ReadTrackObjects(image, track + headerLength, objectCount, song, budget, memory);
            songBeingRead = false;
            track = ByteReader::next(track, totalLength, kTrackFields);
        }
    } catch (const BadRecord &) {
        // Keep the songs completed so far.
        if (songBeingRead)
            songs.pop_back();
    } catch (const SongBudget::Spent &) {
        songs.pop_back();
        read.songsLeftOut = count - songs.size();
    }
    return read;
}

} // namespace library
