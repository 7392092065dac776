// corvisk-demo-device PROGRAM_FOLDER [SERIAL]
// Writes a simulated iPad with a few hundred short songs into
// PROGRAM_FOLDER/devices/SERIAL/ (default serial "demo-ipad"), replacing one
// that is there. The device appears once its device.ini is written, last.
#include <cstdio>
#include <string>

#include "DemoLibrary.h"
#include "SimDeviceWriter.h"
#include "SoundFile.h"

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: corvisk-demo-device PROGRAM_FOLDER [SERIAL]\n");
        return 2;
    }
    const devicelib::SimDeviceWriter writer(argv[1]);
    const std::string serial = argc == 3 ? argv[2] : "demo-ipad";
    writer.unplug(serial);

    const demo::DemoLibrary demo = demo::makeDemoLibrary();
    for (const demo::MediaFile &file : demo.files) {
        const double seconds = 0.6;
        const std::string bytes =
            file.aiff ? demo::aiffFile(file.frequency, seconds) : demo::waveFile(file.frequency, seconds);
        if (!writer.writeFile(serial, file.devicePath, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", file.devicePath.c_str());
            return 1;
        }
    }
    const testsupport::Bytes plain = testsupport::plainDatabase(demo.library);
    const testsupport::Bytes compressed = testsupport::compressedDatabase(demo.library);
    const auto text = [](const testsupport::Bytes &bytes) {
        return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    };
    devicelib::SimDeviceSettings settings;
    settings.model = "iPad8,1";
    if (!writer.writeFile(serial, "/iTunes_Control/iTunes/iTunesDB", text(plain)) ||
        !writer.writeFile(serial, "/iTunes_Control/iTunes/iTunesCDB", text(compressed)) ||
        !writer.plugIn(serial, settings)) {
        std::fprintf(stderr, "cannot write the device %s\n", serial.c_str());
        return 1;
    }
    std::printf("%zu songs, %zu playlists in %s\n", demo.library.songs.size(), demo.library.playlists.size(),
                writer.deviceFolder(serial).c_str());
    return 0;
}
