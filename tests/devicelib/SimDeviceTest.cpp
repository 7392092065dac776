/*
 * Sets up a private copy of the simulated library and drives it through the calls a client makes,
 * with failed steps turned into exceptions or test failures. A test calls subscribe first; plugIn
 * then writes a device and waits for the recorder to hand over its attach. That handle goes to
 * openFiles, whose connection serves readWhole, while modelOf opens and closes a connection
 * itself.
 */
#include "SimDeviceTest.h"

#include <stdexcept>

#include "support/SimulatedIPad.h"

SimDeviceTest::SimDeviceTest()
{
    std::filesystem::create_directory(programFolder / "devices");
    const auto copy = programFolder / "libcorviskdevice.so";
    std::filesystem::copy_file(CORVISK_SIM_LIBRARY, copy);
    library = std::make_unique<DeviceLibrary>(copy);
    recorder.retainDevice = library->AMDeviceRetain;
}

SimDeviceTest::~SimDeviceTest()
{
    // Both steps need the library, which is still loaded because members are destroyed only after
    // this body. The recorder is declared before the library and so outlives it.
    unsubscribe();
    recorder.releaseDevices(library->AMDeviceRelease);
}

void SimDeviceTest::subscribe()
{
    ASSERT_EQ(0, library->AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &subscription));
}

void SimDeviceTest::unsubscribe()
{
    if (subscription != nullptr) {
        EXPECT_EQ(0, library->AMDeviceNotificationUnsubscribe(subscription));
    }
    subscription = nullptr;
}

devicelib::SimDeviceSettings SimDeviceTest::iPad()
{
    return testsupport::iPadSettings();
}

am_device *SimDeviceTest::plugIn(const std::string &serial, const devicelib::SimDeviceSettings &settings)
{
    if (!writer.plugIn(serial, settings))
        throw std::runtime_error("cannot write device " + serial);
    // Takes the next notification whatever it is, so one left in the queue from before makes this
    // throw. Without a subscription it waits out the recorder's ten seconds.
    am_device *device = recorder.nextAttach();
    if (device == nullptr)
        throw std::runtime_error("no attach for " + serial);
    return device;
}

afc_connection *SimDeviceTest::openFiles(am_device *device, std::uint32_t readTimeoutMs)
{
    uint32_t service = 0;
    afc_connection *connection = nullptr;
    // The order matters: service is filled by AMDeviceStartService before AFCConnectionOpen uses
    // it, and || stops at the first step that fails.
    if (library->AMDeviceConnect(device) != 0 || library->AMDeviceStartSession(device) != 0 ||
        library->AMDeviceStartService(device, library->CFStringMakeConstantString("com.apple.afc"), &service, nullptr) != 0 ||
        library->AFCConnectionOpen(service, readTimeoutMs, &connection) != 0)
        throw std::runtime_error("cannot open the file service");
    return connection;
}

std::string SimDeviceTest::modelOf(am_device *device)
{
    afc_connection *connection = openFiles(device);
    afc_dictionary *info = nullptr;
    std::string model;
    if (library->AFCDeviceInfoOpen(connection, &info) == 0) {
        for (const auto &[key, value] : pairsOf(info)) {
            if (key == "Model")
                model = value;
        }
    }
    library->AFCConnectionClose(connection);
    return model;
}

std::vector<std::pair<std::string, std::string>> SimDeviceTest::pairsOf(afc_dictionary *dictionary)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const char *key = nullptr;
    const char *value = nullptr;
    // A null key or value ends the list just as an error status does. The text is copied, so the
    // pairs outlive the dictionary closed below.
    while (library->AFCKeyValueRead(dictionary, &key, &value) == 0 && key != nullptr && value != nullptr)
        pairs.emplace_back(key, value);
    library->AFCKeyValueClose(dictionary);
    return pairs;
}

std::string SimDeviceTest::readWhole(afc_connection *connection, const char *path, std::uint32_t chunk)
{
    afc_file_ref ref = 0;
    if (library->AFCFileRefOpen(connection, path, AFC_FILE_MODE_READ, &ref) != 0)
        throw std::runtime_error(std::string("cannot open ") + path);
    std::string content;
    std::string buffer(chunk, '\0');
    for (;;) {
        // length is both the space offered and the count read, so it is set again on each pass.
        // With a chunk of 4, a 10-byte file can come as 4, 4 and 2, and then 0 for the end.
        uint32_t length = chunk;
        if (library->AFCFileRefRead(connection, ref, buffer.data(), &length) != 0) {
            library->AFCFileRefClose(connection, ref);
            throw std::runtime_error("read failed");
        }
        if (length == 0)
            break;
        content.append(buffer, 0, length);
    }
    library->AFCFileRefClose(connection, ref);
    return content;
}
