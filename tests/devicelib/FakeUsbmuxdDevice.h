#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// One device behind the stand-in usbmuxd: what its lockdownd and its media
// file service answer. Set up by the test before the device is attached; the
// stand-in's threads read it afterwards, so only the atomics may change then.
struct FakeUsbmuxdDevice {
    enum class Tls {
        None,         // the session stays in the clear
        Any,          // any version the client offers
        Tls12OrLater, // as current iPads: TLS 1.0 and 1.1 are refused
    };
    // How the file service answers one read request.
    enum class ReadAnswer {
        Data,      // the file's next bytes
        EndOfData, // the status AFC_E_END_OF_DATA instead of data
        Garbage,   // as many bytes as asked, none of them the file's
        Silence,   // no answer at all: the service hangs, as an iPad's can
    };

    std::uint32_t id = 1;
    std::string udid = "00008030-000A1B2C3D4E5F60";
    std::string model = "iPad8,1";
    std::string productVersion = "17.2";
    // usbmuxd holds a pairing record for it.
    bool paired = true;
    Tls tls = Tls::Any;
    // lockdownd starts the media file service when asked.
    bool offersFileService = true;
    // Session starts refused with "PasswordProtected" before one succeeds.
    std::atomic<int> lockedSessions{0};
    // Device path to content.
    std::map<std::string, std::string> files;
    // Asked on the stand-in's thread before each read is answered, with the
    // read's number on this device (0 first); unset: always Data.
    std::function<ReadAnswer(int read)> readAnswer;

    // What the stand-in saw, for the test to check.
    std::atomic<int> sessionsStarted{0};
    std::atomic<int> sessionsStopped{0};
};
