/*
 * Fills a simulated iPad with the song files first and the encoded library database last, stopping
 * at the first write that fails.
 */
#include "SimulatedIPad.h"

#include <algorithm>

#include "platform/LocalText.h"

namespace testsupport {

devicelib::SimDeviceSettings iPadSettings(int readDelayMs)
{
    devicelib::SimDeviceSettings settings;
    settings.model = "iPad8,1";
    settings.readDelayMs = readDelayMs;
    return settings;
}

bool writeLibrary(const devicelib::SimDeviceWriter &writer, const std::string &serial, const LibrarySpec &library,
                  DatabaseForm form, const std::function<std::string(std::size_t index)> &songBytes)
{
    for (std::size_t i = 0; i < library.songs.size(); ++i) {
        std::string path = platform::utf16ToLocal(library.songs[i].location);
        // The library separates folders by colons: ":iTunes_Control:Music:F00:S0.mp3" is written
        // as "/iTunes_Control/Music/F00/S0.mp3".
        std::replace(path.begin(), path.end(), ':', '/');
        // The songs written before the failure stay, and this call writes no database.
        if (!writer.writeFile(serial, path, songBytes(i)))
            return false;
    }
    const bool plain = form == DatabaseForm::Plain;
    const Bytes database = plain ? plainDatabase(library) : compressedDatabase(library);
    return writer.writeFile(serial, plain ? "/iTunes_Control/iTunes/iTunesDB" : "/iTunes_Control/iTunes/iTunesCDB",
                            std::string(database.begin(), database.end()));
}

} // namespace testsupport
