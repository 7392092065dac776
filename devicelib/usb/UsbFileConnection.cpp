#include "UsbFileConnection.h"

#include <string>
#include <utility>

#include "../DeviceResult.h"
#include "SigpipeGuard.h"
#include "TimedAfcRead.h"
#include "UsbDevice.h"
#include "UsbLog.h"

namespace devicelib {

namespace {

int toResult(afc_error_t error)
{
    switch (error) {
    case AFC_E_SUCCESS:
        return kSuccess;
    case AFC_E_OBJECT_NOT_FOUND:
        return kNotFound;
    case AFC_E_PERM_DENIED:
        return kAccessRefused;
    case AFC_E_INVALID_ARG:
        return kInvalidArgument;
    default:
        return kIoError;
    }
}

// Errors of libimobiledevice itself, not answers of the device: the
// connection is gone (closed by the device, or cut).
bool connectionGone(afc_error_t error)
{
    return error == AFC_E_MUX_ERROR || error == AFC_E_NOT_ENOUGH_DATA;
}

void freeList(char **list)
{
    if (list != nullptr)
        afc_dictionary_free(list);
}

// AFC hands out key/value lists as one NULL-ended array: key, value, key, ...
afc_dictionary *toDictionary(char **list)
{
    afc_dictionary::Pairs pairs;
    for (char **item = list; item != nullptr && item[0] != nullptr && item[1] != nullptr; item += 2)
        pairs.emplace_back(item[0], item[1]);
    freeList(list);
    return new afc_dictionary(std::move(pairs));
}

} // namespace

std::unique_ptr<UsbFileConnection> UsbFileConnection::open(std::shared_ptr<UsbDevice> device,
                                                           lockdownd_service_descriptor_t service,
                                                           std::string serviceName,
                                                           std::chrono::milliseconds readTimeout, int *result)
{
    idevice_t native = device->nativeDevice();
    if (!device->attached() || native == nullptr) {
        *result = kDeviceGone;
        return nullptr;
    }
    const SigpipeGuard guard;
    afc_client_t client = nullptr;
    const afc_error_t error = afc_client_new(native, service, &client);
    if (error != AFC_E_SUCCESS || client == nullptr) {
        logDeviceFailure(device->udid(), "no connection to the media file service",
                         "AFC error " + std::to_string(error));
        *result = error == AFC_E_SUCCESS ? kIoError : toResult(error);
        return nullptr;
    }
    *result = kSuccess;
    return std::unique_ptr<UsbFileConnection>(
        new UsbFileConnection(std::move(device), client, std::move(serviceName), readTimeout));
}

UsbFileConnection::UsbFileConnection(std::shared_ptr<UsbDevice> device, afc_client_t client,
                                     std::string serviceName, std::chrono::milliseconds readTimeout)
    : device_(std::move(device)), client_(client), serviceName_(std::move(serviceName)), readTimeout_(readTimeout)
{
}

UsbFileConnection::~UsbFileConnection()
{
    const SigpipeGuard guard;
    if (client_ != nullptr)
        afc_client_free(client_);
}

bool UsbFileConnection::usable() const
{
    return device_->attached();
}

template <typename Request>
afc_error_t UsbFileConnection::withReopen(Request request)
{
    // The client of a read that hung belongs to that read now.
    if (client_ == nullptr && (!usable() || !reopen("the iPad's file connection was given up after a read hung")))
        return AFC_E_MUX_ERROR;
    const afc_error_t error = request();
    if (!connectionGone(error) || !usable() || !reopen("the iPad's file connection dropped"))
        return error;
    return request();
}

// Called under a SigpipeGuard. The same steps as the connector's first open:
// a lockdownd session that starts the service, then a connection to it.
bool UsbFileConnection::reopen(const std::string &why)
{
    lockdownd_service_descriptor_t service = nullptr;
    if (device_->connect() != kSuccess || device_->startSession() != kSuccess ||
        device_->startService(serviceName_.c_str(), &service) != kSuccess) {
        logDeviceFailure(device_->udid(), why, "could not reopen it");
        return false;
    }
    afc_client_t client = nullptr;
    const afc_error_t error = afc_client_new(device_->nativeDevice(), service, &client);
    lockdownd_service_descriptor_free(service);
    if (error != AFC_E_SUCCESS || client == nullptr) {
        logDeviceFailure(device_->udid(), why,
                         "could not reopen it: AFC error " + std::to_string(error));
        return false;
    }
    if (client_ != nullptr)
        afc_client_free(client_);
    client_ = client;
    openFiles_.clear();
    logDeviceFailure(device_->udid(), why, "reopened it");
    return true;
}

int UsbFileConnection::deviceInfo(afc_dictionary **info)
{
    const SigpipeGuard guard;
    if (!usable())
        return kDeviceGone;
    char **list = nullptr;
    const afc_error_t error = withReopen([&] {
        freeList(std::exchange(list, nullptr));
        return afc_get_device_info(client_, &list);
    });
    if (error != AFC_E_SUCCESS) {
        freeList(list);
        return toResult(error);
    }
    *info = toDictionary(list);
    return kSuccess;
}

int UsbFileConnection::fileInfo(const char *path, afc_dictionary **info)
{
    const SigpipeGuard guard;
    if (!usable())
        return kDeviceGone;
    char **list = nullptr;
    const afc_error_t error = withReopen([&] {
        freeList(std::exchange(list, nullptr));
        return afc_get_file_info(client_, path, &list);
    });
    if (error != AFC_E_SUCCESS || list == nullptr) {
        freeList(list);
        return error == AFC_E_SUCCESS ? kNotFound : toResult(error);
    }
    *info = toDictionary(list);
    return kSuccess;
}

int UsbFileConnection::openFile(const char *path, std::uint64_t mode, afc_file_ref *ref)
{
    // Read-only by design: nothing in this system writes to a device.
    if (mode != AFC_FILE_MODE_READ)
        return kAccessRefused;
    if (!usable())
        return kDeviceGone;
    const SigpipeGuard guard;
    uint64_t handle = 0;
    const afc_error_t error = withReopen([&] { return afc_file_open(client_, path, AFC_FOPEN_RDONLY, &handle); });
    if (error != AFC_E_SUCCESS)
        return toResult(error);
    openFiles_.insert(handle);
    *ref = handle;
    return kSuccess;
}

int UsbFileConnection::read(afc_file_ref ref, void *buffer, std::uint32_t *length)
{
    const SigpipeGuard guard;
    if (!usable())
        return kDeviceGone;
    // A file of a connection that dropped: its handle may name another file
    // on the new one.
    if (openFiles_.count(ref) == 0)
        return kIoError;
    uint32_t bytesRead = 0;
    // The end of a file is a read of 0 bytes. AFC_E_END_OF_DATA is what newer
    // libimobiledevice reports for a packet cut short: an error like any other.
    const afc_error_t error = readFromClient(ref, static_cast<char *>(buffer), *length, &bytesRead);
    if (error == AFC_E_OP_TIMEOUT)
        return kTimedOut;
    if (error != AFC_E_SUCCESS)
        return toResult(error);
    // 1.3.0 can report success with bytes that are not the file's when the
    // cable goes in the middle of a packet.
    if (!usable())
        return kDeviceGone;
    *length = bytesRead;
    return kSuccess;
}

// AFC_E_OP_TIMEOUT when the bound passed first: the client then went to the
// read, and the files opened on it are gone with it.
afc_error_t UsbFileConnection::readFromClient(afc_file_ref ref, char *buffer, std::uint32_t length,
                                              std::uint32_t *bytesRead)
{
    if (readTimeout_.count() == 0)
        return afc_file_read(client_, ref, buffer, length, bytesRead);
    const TimedAfcRead read = readWithin(device_, client_, ref, buffer, length, readTimeout_);
    if (!read.answered) {
        client_ = nullptr;
        openFiles_.clear();
        logDeviceFailure(device_->udid(), "the iPad did not answer a read",
                         "gave up after " + std::to_string(readTimeout_.count()) + " ms");
        return AFC_E_OP_TIMEOUT;
    }
    *bytesRead = read.bytesRead;
    return read.error;
}

int UsbFileConnection::seek(afc_file_ref ref, std::int64_t offset, std::uint32_t whence)
{
    const SigpipeGuard guard;
    if (!usable())
        return kDeviceGone;
    if (openFiles_.count(ref) == 0)
        return kIoError;
    return toResult(afc_file_seek(client_, ref, offset, static_cast<int>(whence)));
}

int UsbFileConnection::close(afc_file_ref ref)
{
    // Closed even after a detach, where it fails quietly, to release our side.
    if (openFiles_.erase(ref) == 0)
        return kSuccess; // went with a connection that dropped
    const SigpipeGuard guard;
    return toResult(afc_file_close(client_, ref));
}

} // namespace devicelib
