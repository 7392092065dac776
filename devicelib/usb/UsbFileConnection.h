#pragma once

#include <cstdint>
#include <memory>

#include <libimobiledevice/afc.h>

#include "../AfcDictionary.h"
#include "corviskdevice.h"

namespace devicelib {

class UsbDevice;

// A connection to the media file service (AFC) of one device, read-only.
// Owned by the caller of AFCConnectionOpen; used by one thread at a time.
// Keeps its device alive, so it stays safe to use after the subscription that
// reported the device ended (its operations then fail once the device is gone).
class UsbFileConnection {
public:
    // Opens a connection on a started service; service stays the caller's.
    // Null with *result set when it cannot be opened.
    static std::unique_ptr<UsbFileConnection> open(std::shared_ptr<UsbDevice> device,
                                                   lockdownd_service_descriptor_t service, int *result);
    ~UsbFileConnection();
    UsbFileConnection(const UsbFileConnection &) = delete;
    UsbFileConnection &operator=(const UsbFileConnection &) = delete;

    int deviceInfo(afc_dictionary **info);
    int fileInfo(const char *path, afc_dictionary **info);
    int openFile(const char *path, std::uint64_t mode, afc_file_ref *ref);
    int read(afc_file_ref ref, void *buffer, std::uint32_t *length);
    int close(afc_file_ref ref);

private:
    UsbFileConnection(std::shared_ptr<UsbDevice> device, afc_client_t client);
    bool usable() const;

    std::shared_ptr<UsbDevice> device_; // declared first: outlives client_
    afc_client_t client_;
};

} // namespace devicelib
