// corvisk-demo-device [--modern] PROGRAM_FOLDER [SERIAL]
// Writes a simulated iPad with a few hundred short songs into
// PROGRAM_FOLDER/devices/SERIAL/ (default serial "demo-ipad"), replacing one
// that is there. The device appears once its device.ini is written, last.
// The iPad keeps its songs in the classic databases (iTunesDB, iTunesCDB),
// or with --modern in its own library, MediaLibrary.sqlitedb with a -wal, as
// iPads since iOS 5 do.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "DemoLibrary.h"
#include "ModernDemoLibrary.h"
#include "SimDeviceWriter.h"
#include "SoundFile.h"

namespace {

bool writeDatabases(const devicelib::SimDeviceWriter &writer, const std::string &serial,
                    const testsupport::LibrarySpec &library, bool modern)
{
    if (modern) {
        try {
            demo::writeModernLibrary(writer.rootFolder(serial) / "iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                                     library);
            return true;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            return false;
        }
    }
    const auto text = [](const testsupport::Bytes &bytes) {
        return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    };
    return writer.writeFile(serial, "/iTunes_Control/iTunes/iTunesDB", text(testsupport::plainDatabase(library))) &&
           writer.writeFile(serial, "/iTunes_Control/iTunes/iTunesCDB",
                            text(testsupport::compressedDatabase(library)));
}

} // namespace

int main(int argc, char *argv[])
{
    const bool modern = argc > 1 && std::string_view(argv[1]) == "--modern";
    const int first = modern ? 2 : 1;
    if (argc - first < 1 || argc - first > 2) {
        std::fprintf(stderr, "usage: corvisk-demo-device [--modern] PROGRAM_FOLDER [SERIAL]\n");
        return 2;
    }
    const devicelib::SimDeviceWriter writer(argv[first]);
    const std::string serial = argc - first == 2 ? argv[first + 1] : "demo-ipad";
    writer.unplug(serial);

    demo::DemoLibrary demo = demo::makeDemoLibrary();
    for (std::size_t i = 0; i < demo.files.size(); ++i) {
        const demo::MediaFile &file = demo.files[i];
        // One to three seconds, so that times and sizes differ from song to song.
        const double seconds = 1.0 + 0.5 * static_cast<double>(i % 5);
        const std::string bytes =
            file.aiff ? demo::aiffFile(file.frequency, seconds) : demo::waveFile(file.frequency, seconds);
        if (!writer.writeFile(serial, file.devicePath, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", file.devicePath.c_str());
            return 1;
        }
        // The library knows each file's size, as a device's does.
        demo.library.songs[i].details.FileSize = static_cast<std::uint32_t>(bytes.size());
        demo.library.songs[i].details.DurationMs = static_cast<std::uint32_t>(seconds * 1000);
    }
    if (!writeDatabases(writer, serial, demo.library, modern)) {
        std::fprintf(stderr, "cannot write the databases of %s\n", serial.c_str());
        return 1;
    }
    devicelib::SimDeviceSettings settings;
    settings.model = "iPad8,1";
    if (!writer.plugIn(serial, settings)) {
        std::fprintf(stderr, "cannot write the device %s\n", serial.c_str());
        return 1;
    }
    std::printf("%zu songs, %zu playlists in %s%s\n", demo.library.songs.size(), demo.library.playlists.size(),
                modern ? "the library of " : "", writer.deviceFolder(serial).c_str());
    return 0;
}
