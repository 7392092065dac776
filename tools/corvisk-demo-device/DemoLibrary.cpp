/*
 * Builds the demo's music in memory: song entries for the library, the list of sound files that go
 * with them, and playlists. makeDemoLibrary walks the album table in order, turns its UTF-8 texts
 * into UTF-16, and derives ids, folders, file names and tones from two running counters, so the
 * result is the same on every run. It then appends a compilation copied from those songs, and
 * picks playlist entries last, when the song list is complete. Songs and files grow in step, and
 * the two lists must stay index for index alike.
 */
#include "DemoLibrary.h"

#include <cmath>

namespace demo {
namespace {

// One row of the table below. The texts are pointers to literals, so rows copy nothing. secondDisc
// comes last with a default, so that a row for a single disc can leave it out.
struct Album {
    const char *artist;
    const char *album;
    const char *genre;
    const char *fileType; // "" for songs without one
    const char *composer;
    std::uint32_t year;
    std::vector<const char *> titles;
    // Where the second disc begins; 0 for an album on one disc.
    std::size_t secondDisc = 0;
};

// Albums in the order the device lists their songs.
const std::vector<Album> &albums()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Position matters: a row or title inserted in the middle shifts the ids, folders, file
    // names and tones of all songs after it, and what the playlists pick.
    static const std::vector<Album> list = {
        {"Les Étoiles Filantes", "Nuit Blanche", "Pop", "WAV audio file", "Élodie Marchand", 2019,
         {"Intro", "Café au lait", "Rue de l'Été", "Déjà vu", "Minuit à Paris", "Sous la pluie", "Ça ira",
          "Les îles", "Garçon", "Fenêtre ouverte", "Bientôt", "Outro"}},
        {"Les Étoiles Filantes", "Café Crème", "Pop", "WAV audio file", "Élodie Marchand", 2021,
         {"Intro", "Crème brûlée", "Noël à Nîmes", "Où es-tu?", "Naïve", "Élan", "Cœur de verre", "Pâques",
          "Août", "Untitled"}},
        {"Zoë Ångström", "Ljus över Öresund", "Ambient", "AIFF audio file", "Zoë Ångström", 2018,
         {"Gryning", "Över bron", "Måsarnas sång", "Snö på taken", "Älven", "Hösten kommer", "Tystnad",
          "Ljus", "Sjö", "Återkomst", "Untitled", "Untitled"}},
        {"東京ナイトオーケストラ", "夜の散歩", "J-Pop", "WAV audio file", "山田 花子", 2020,
         {"イントロ", "夜の散歩", "東京タワー", "雨の日", "さくら", "星空", "月光", "終電", "ネオン", "夢の中",
          "朝焼け", "Intro"}},
        {"東京ナイトオーケストラ", "青い光", "J-Pop", "AIFF audio file", "山田 花子", 2022,
         {"青い光", "海辺", "風", "約束", "花火", "帰り道", "静かな夜", "光の中へ"}},
        {"김하늘", "봄날", "K-Pop", "WAV audio file", "김하늘", 2023,
         {"봄날", "서울의 밤", "첫눈", "바다", "그리움", "별빛", "하늘", "너에게", "안녕", "다시 만나"}},
        {"The Harbour Lights", "Low Tide", "Folk", "WAV audio file", "", 2015,
         {"Low Tide", "Lighthouse Keeper", "Salt Spray", "Fog Horn", "Anchors", "North Wind", "Driftwood",
          "Gulls", "Evening Ferry", "Harbour Lights", "Intro", "Last Boat Home", "Rope & Sail"}},
        {"The Harbour Lights", "Salt & Silver", "Folk", "WAV audio file", "", 2017,
         {"Silver", "What/If?", "AC:DC*Live", "Pier 9", "Tin Whistle", "Lanterns", "Nets", "Breakwater",
          "Shanty No. 1", "Shanty No. 2", "Untitled"}},
        {"the harbour lights", "Live at the Pier", "Folk", "WAV audio file", "", 2019,
         {"Low Tide (Live)", "Lighthouse Keeper (Live)", "Fog Horn (Live)", "Harbour Lights (Live)",
          "Encore"}},
        {"Mariana Peña", "Canciones de Agosto", "Latin", "WAV audio file", "Mariana Peña", 2021,
         {"Mañana", "Corazón", "Canción de cuna", "Niño", "Año nuevo", "Señales", "Pequeña", "Sueño",
          "Otoño", "Acción", "Intro"}},
        {"Dvořák String Quartet", "Quartets No. 12", "Classical", "AIFF audio file", "Antonín Dvořák", 2016,
         {"I. Allegro ma non troppo", "II. Lento", "III. Molto vivace", "IV. Finale: Vivace ma non troppo",
          "Humoresque", "Slavonic Dance", "Romance", "Nocturne", "Largo", "Cypresses"},
         4},
        {"Nordlys", "Polarnatt", "Electronic", "WAV audio file", "", 2020,
         {"Polarnatt", "Nordlys", "Isbre", "Fjord", "Mørketid", "Snøfall", "Aurora", "Kulde", "Stjerner",
          "Vinter", "Tromsø", "Svalbard"}},
        {"Copper Kettle", "Steam", "Rock", "WAV audio file", "J. Fairweather", 2012,
         {"Steam", "Boiling Point", "Whistle", "Iron Horse", "Gears", "Rust", "Pressure", "Valve",
          "Coal", "Smoke Stack", "Intro", "Untitled"}},
        {"Copper Kettle", "Whistle Stop", "Rock", "", "J. Fairweather", 2014,
         {"Whistle Stop", "Platform 4", "Timetable", "Last Call", "Signal", "Crossing", "Caboose",
          "Junction", "Express", "Intro"}},
        {"Ana Luísa", "Saudade São Paulo", "Bossa Nova", "WAV audio file", "Ana Luísa", 2022,
         {"Saudade", "Avenida Paulista", "Coração", "Manhã de sol", "Não sei", "Lágrimas", "Ilha",
          "Canção", "Maçã", "Pão de açúcar"}},
        {"Ночной Город", "Огни", "Rock", "WAV audio file", "", 2013,
         {"Огни", "Ночь", "Город", "Зима", "Дорога", "Звёзды", "Река", "Мост"}},
        {"", "Field Recordings", "Ambient", "", "", 2019,
         {"Rain on a Tin Roof", "Forest at Dawn", "Train Station", "Market Day", "Waves", "Night Crickets",
          "Wind in the Pines", "Thunder", "Untitled"}},
        {"Sigrún & Þór", "Ísland", "Folk", "AIFF audio file", "", 2018,
         {"Þórsmörk", "Jökull", "Fjörður", "Álfar", "Hraun", "Vík", "Úti", "Ég"}},
    };
    return list;
}

// Decodes one character per round: the lead byte tells how many bytes follow, and each of those
// adds six bits. "é" is C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9. The input must be
// valid UTF-8, as nothing here rejects a stray byte; an empty text gives an empty string.
std::u16string utf16(const char *text)
{
    // The texts above are UTF-8; the database holds UTF-16.
    std::u16string out;
    // Read as unsigned, since where char is signed a byte such as 0xC3 would widen to 0xFFFFFFC3
    // and pass for the lead of a four-byte character.
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        char32_t c = *p;
        int more = 0;
        if (c >= 0xF0) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        }
        ++p;
        // The test of *p stops at the terminator when a text ends within a character, so the loop
        // doesn't run past its end.
        for (int i = 0; i < more && *p; ++i, ++p)
            c = (c << 6) | (*p & 0x3F);
        // Above 0xFFFF a character takes two UTF-16 units. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give 0xD83D and its lower ten bits 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// The device's music folder for the song at index: F00 to F19.
std::string musicFolder(int index)
{
    // Index 27 gives 7 and so "F07"; the padding keeps each folder name at three characters.
    const int n = index % 20;
    return (n < 10 ? "F0" : "F") + std::to_string(n);
}

// A device file name of four capital letters, as the device makes them.
std::string fileName(int id)
{
    // Takes the letters from the lowest base-26 digit up. Id 1001 gives 13, N; then 38 + 7 = 45
    // gives T, 1 + 14 = 15 gives P and 0 + 21 = 21 gives V: "NTPV". The added 7, 14 and 21 keep
    // the last letters of small ids from all being A or B. Neighbouring ids differ in the first
    // letter.
    std::string name;
    for (int i = 0; i < 4; ++i) {
        name += static_cast<char>('A' + id % 26);
        id = id / 26 + 7 * (i + 1);
    }
    return name;
}

} // namespace

DemoLibrary makeDemoLibrary()
{
    DemoLibrary demo;
    int id = 1000;
    int index = 0;
    for (const Album &album : albums()) {
        // Compares the characters; == on the two const char pointers would compare addresses.
        const bool aiff = std::string_view(album.fileType) == "AIFF audio file";
        const std::size_t tracks = album.titles.size();
        for (std::size_t track = 0; track < tracks; ++track) {
            const char *title = album.titles[track];
            // Counted up before use, so the first song has id 1001 while its index is 0. Both
            // counters run on through the compilation below, which keeps ids unique.
            ++id;
            const std::string folder = musicFolder(index);
            const std::string name = fileName(id) + (aiff ? ".aif" : ".wav");
            testsupport::SongSpec song;
            song.id = id;
            song.title = utf16(title);
            // The same folder and name go into devicePath below, there with slashes. If the two
            // ever differed, the library would name a file that isn't written.
            song.location = utf16((":iTunes_Control:Music:" + folder + ":" + name).c_str());
            song.album = utf16(album.album);
            song.artist = utf16(album.artist);
            song.genre = utf16(album.genre);
            song.fileType = utf16(album.fileType);
            song.composer = utf16(album.composer);
            song.details.Year = album.year;
            if (album.secondDisc == 0) {
                song.details.TrackNumber = static_cast<std::uint32_t>(track + 1);
                song.details.TrackCount = static_cast<std::uint32_t>(tracks);
            } else {
                // With ten titles and secondDisc 4, track 3 becomes number 4 of 4 on disc 1, and
                // track 4 becomes number 1 of 6 on disc 2.
                const bool second = track >= album.secondDisc;
                const std::size_t discStart = second ? album.secondDisc : 0;
                song.details.DiscNumber = second ? 2 : 1;
                song.details.DiscCount = 2;
                song.details.TrackNumber = static_cast<std::uint32_t>(track - discStart + 1);
                song.details.TrackCount = static_cast<std::uint32_t>(second ? tracks - discStart : album.secondDisc);
            }
            // The periods 7, 5 and 9 spread the optional texts so that songs have different
            // mixtures of them. Index 0 gets all three; 5 gets "Rock", 10 "Acoustic".
            if (index % 7 == 0)
                song.comment = u"Demo recording";
            if (index % 5 == 0)
                song.eqSetting = index % 10 == 0 ? u"Acoustic" : u"Rock";
            if (index % 9 == 0)
                song.grouping = u"Evening";
            demo.library.songs.push_back(std::move(song));
            // A pentatonic scale over three octaves, so neighbouring songs differ.
            static constexpr int kSteps[] = {0, 2, 4, 7, 9};
            // The note changes with each song, the octave after every five, and the pattern
            // repeats after fifteen. Index 7 is 4 + 12 = 16 semitones above 220 Hz, about 554 Hz.
            const int step = kSteps[index % 5] + 12 * ((index / 5) % 3);
            demo.files.push_back({"/iTunes_Control/Music/" + folder + "/" + name, aiff,
                                  220.0 * std::pow(2.0, step / 12.0)});
            ++index;
        }
    }

    // A compilation that repeats every other song of the albums above, by
    // the same artist and under the same title: duplicates, as real
    // libraries have them.
    const std::size_t albumSongs = demo.library.songs.size();
    // Rounded up, because the loop starts at 0: five songs give the copies of 0, 2 and 4, so
    // three. albumSongs is taken before the loop appends to the same vector; testing the live size
    // would copy the copies too.
    const auto hits = static_cast<std::uint32_t>((albumSongs + 1) / 2);
    for (std::size_t i = 0; i < albumSongs; i += 2) {
        // A copy, not a reference: the changes below must not reach the original, and push_back
        // may move the vector's elements. Title, artist, genre, composer and the optional texts
        // carry over.
        testsupport::SongSpec song = demo.library.songs[i];
        song.id = ++id;
        song.album = u"Greatest Hits";
        song.details.Compilation = true;
        song.details.TrackNumber = static_cast<std::uint32_t>(i / 2 + 1);
        song.details.TrackCount = hits;
        // Clears what a copy from the two-disc album would bring along.
        song.details.DiscNumber = song.details.DiscCount = 0;
        song.details.Year = 2024;
        const std::string folder = musicFolder(index);
        const std::string name = fileName(id) + ".wav";
        song.location = utf16((":iTunes_Control:Music:" + folder + ":" + name).c_str());
        // The copies are written as WAVE even where the original is AIFF or names no type, so
        // type, extension and the aiff flag are all set anew. The pitch stays that of the
        // original.
        song.fileType = u"WAV audio file";
        demo.library.songs.push_back(std::move(song));
        demo.files.push_back({"/iTunes_Control/Music/" + folder + "/" + name, false, demo.files[i].frequency});
        ++index;
    }

    const auto &songs = demo.library.songs;
    // Steps through positions, not ids, and stops at count entries or the end of the list,
    // whichever comes first. everyNth(3, 7, 30) takes songs 3, 10, 17 and so on.
    auto everyNth = [&](int start, int step, int count) {
        std::vector<std::int32_t> items;
        for (int i = start; i < int(songs.size()) && int(items.size()) < count; i += step)
            items.push_back(songs[i].id);
        return items;
    };
    // An exact match, so case counts. It also finds the artist's songs on the compilation.
    auto whereArtist = [&](std::u16string_view artist) {
        std::vector<std::int32_t> items;
        for (const auto &song : songs)
            if (song.artist == artist)
                items.push_back(song.id);
        return items;
    };
    // Needs at least 41 songs for songs[40]. The order matters to writeModernLibrary, which treats
    // the last playlist as the newest.
    demo.library.playlists = {
        {u"Morning Run", everyNth(3, 7, 30)},
        {u"Favoritos \u2605", everyNth(1, 13, 20)},
        {utf16("日本の歌"), whereArtist(utf16("東京ナイトオーケストラ"))},
        {u"Long Drive", everyNth(0, 4, 60)},
        {u"Empty Playlist", {}},
        // The same song twice, and a song the device no longer has.
        {u"Repeat One", {songs[5].id, songs[5].id, songs[40].id, 99999}},
    };
    return demo;
}

} // namespace demo
