#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <libimobiledevice/afc.h>

#include "../AfcDictionary.h"
#include "corviskdevice.h"

namespace devicelib {

class UsbDevice;

// A connection to the media file service (AFC) of one device, read-only.
// Owned by the caller of AFCConnectionOpen; used by one thread at a time.
// Keeps its device alive, so it stays safe to use after the subscription that
// reported the device ended (its operations then fail once the device is gone).
//
// An iPad closes the service after a few idle minutes while it stays
// attached: device info, file info and file open then start the service
// anew, once, and ask again. Files opened before cannot be read on the new
// connection; their reads fail. A read that the device does not answer
// within readTimeout fails with kTimedOut and gives the connection up in the
// same way: the next request opens the service anew.
class UsbFileConnection {
public:
    // Opens a connection on service, a started serviceName; service stays the
    // caller's. Null with *result set when it cannot be opened. readTimeout 0:
    // reads wait as long as libimobiledevice does.
    static std::unique_ptr<UsbFileConnection> open(std::shared_ptr<UsbDevice> device,
                                                   lockdownd_service_descriptor_t service,
                                                   std::string serviceName, std::chrono::milliseconds readTimeout,
                                                   int *result);
    ~UsbFileConnection();
    UsbFileConnection(const UsbFileConnection &) = delete;
    UsbFileConnection &operator=(const UsbFileConnection &) = delete;

    int deviceInfo(afc_dictionary **info);
    int fileInfo(const char *path, afc_dictionary **info);
    int openFile(const char *path, std::uint64_t mode, afc_file_ref *ref);
    int read(afc_file_ref ref, void *buffer, std::uint32_t *length);
    int seek(afc_file_ref ref, std::int64_t offset, std::uint32_t whence);
    int close(afc_file_ref ref);

private:
    UsbFileConnection(std::shared_ptr<UsbDevice> device, afc_client_t client, std::string serviceName,
                      std::chrono::milliseconds readTimeout);
    afc_error_t readFromClient(afc_file_ref ref, char *buffer, std::uint32_t length, std::uint32_t *bytesRead);
    bool usable() const;
    // Runs request (an afc_error_t of client_); when the connection turns out
    // to be gone, opens a new one and runs it once more.
    template <typename Request>
    afc_error_t withReopen(Request request);
    // Opens the service anew in place of client_; why goes to the log.
    bool reopen(const std::string &why);

    std::shared_ptr<UsbDevice> device_; // declared first: outlives client_
    afc_client_t client_; // null once given up to a read that hung
    const std::string serviceName_;
    const std::chrono::milliseconds readTimeout_;
    std::set<afc_file_ref> openFiles_; // on client_; those of a dropped one are gone
};

} // namespace devicelib
