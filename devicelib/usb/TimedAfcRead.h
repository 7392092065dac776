#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <libimobiledevice/afc.h>

namespace devicelib {

class UsbDevice;

// What a read gave, or that its bound passed first.
struct TimedAfcRead {
    bool answered = false;
    afc_error_t error = AFC_E_UNKNOWN_ERROR;
    std::uint32_t bytesRead = 0;
};

// afc_file_read of up to length bytes of handle into buffer, waited for at
// most timeout: libimobiledevice 1.3 waits 30 s for each part of an answer
// and cannot be told to wait less, so the read runs on a thread of its own.
//
// Any thread. buffer is written only before this returns. When the bound
// passes first, client belongs to that thread from then on (the caller must
// not touch it again): it is freed once libimobiledevice gives up, and
// device, whose connection it uses, is kept alive until then.
TimedAfcRead readWithin(std::shared_ptr<UsbDevice> device, afc_client_t client, std::uint64_t handle, char *buffer,
                        std::uint32_t length, std::chrono::milliseconds timeout);

} // namespace devicelib
