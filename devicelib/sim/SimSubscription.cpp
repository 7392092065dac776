/*
 * Turns the watcher's appear and disappear events into host callbacks. start() builds a
 * subscription and sets its watcher going; from then on deviceAppeared() files each device it
 * accepts in attached_ under its serial, and deviceDisappeared() looks it up there to send the
 * matching event. Normal devices are reported through notify(), recovery and DFU ones through the
 * restore callbacks in force at the moment of the event. Both start() and stop() refuse to run on
 * a watcher's thread.
 */
#include "SimSubscription.h"

#include <cstdio>

#include "../DeviceHandleTable.h"
#include "../DeviceResult.h"
#include "../SubscriptionSlot.h"
#include "../RestoreCallbacks.h"
#include "LibraryFolder.h"

namespace devicelib {

int SimSubscription::start(am_device_notification_callback callback, void *cookie,
                           am_device_notification **subscription)
{
    if (callback == nullptr || subscription == nullptr)
        return kInvalidArgument;
    if (SimDeviceWatcher::callingThreadIsAWatcher())
        return kBusy;
    const std::filesystem::path programFolder = libraryFolder();
    if (programFolder.empty())
        return kIoError;
    return SubscriptionSlot::fill(subscription, [&](int &result) -> am_device_notification * {
        auto created = std::make_unique<am_device_notification>(callback, cookie);
        // When the watcher cannot start, the unique_ptr frees the new subscription; only a
        // watching one is released to the slot.
        if (!created->watch(programFolder / "devices")) {
            result = kIoError;
            return nullptr;
        }
        return created.release();
    });
}

int SimSubscription::stop(am_device_notification *subscription)
{
    if (SimDeviceWatcher::callingThreadIsAWatcher())
        return kBusy;
    return SubscriptionSlot::empty(subscription, [](am_device_notification *ending) { delete ending; });
}

SimSubscription::SimSubscription(am_device_notification_callback callback, void *cookie)
    : callback_(callback), cookie_(cookie)
{
}

SimSubscription::~SimSubscription()
{
    watcher_.reset(); // joins the watcher's thread: no callback runs after this
    for (const auto &[serial, entry] : attached_) {
        if (entry.device == nullptr)
            continue;
        entry.device->device->markDetached();
        DeviceHandleTable::release(entry.device);
    }
}

bool SimSubscription::watch(const std::filesystem::path &devicesFolder)
{
    watcher_ = SimDeviceWatcher::start(devicesFolder, *this);
    return watcher_ != nullptr;
}

void SimSubscription::deviceAppeared(const std::string &serial, const std::filesystem::path &folder,
                                     const platform::FileDescriptor &deviceIni)
{
    std::string damage = "a link, or not to be read";
    // An invalid descriptor is not read at all, so damage keeps its initial text for the message.
    auto read = deviceIni.valid() ? SimDeviceSettings::read(deviceIni, &damage) : std::nullopt;
    if (!read) {
        // Left out until a sound device.ini replaces it, which is a replug.
        std::fprintf(stderr, "corviskdevice: %s: device.ini is damaged (%s); the device is left out\n",
                     serial.c_str(), damage.c_str());
        return;
    }
    auto settings = std::move(*read);
    Attached entry;
    // Taken before settings is moved into the SimDevice below.
    entry.mode = settings.mode;
    if (settings.mode == SimDeviceSettings::Mode::Normal) {
        entry.device = new am_device(std::make_shared<SimDevice>(serial, folder, std::move(settings)));
        DeviceHandleTable::adopt(entry.device, [](am_device *gone) { delete gone; });
        attached_[serial] = entry;
        notify(entry.device, ADNCI_MSG_CONNECTED);
        return;
    }
    // Stays in the vector after a detach, until the subscription goes, so a handle the host kept
    // from the callback remains valid that long. A replug adds a new one.
    restoreDevices_.push_back(std::make_unique<am_recovery_device>(serial));
    entry.restoreDevice = restoreDevices_.back().get();
    attached_[serial] = entry;
    const auto callbacks = RestoreCallbacks::current();
    const auto callback =
        entry.mode == SimDeviceSettings::Mode::Dfu ? callbacks.dfuConnect : callbacks.recoveryConnect;
    if (callback != nullptr)
        callback(entry.restoreDevice);
}

void SimSubscription::deviceDisappeared(const std::string &serial)
{
    auto found = attached_.find(serial);
    // A device left out for a damaged device.ini has no entry here, so its removal is not reported
    // either.
    if (found == attached_.end())
        return;
    // Copied, since erase() destroys the map's own entry.
    const Attached entry = found->second;
    attached_.erase(found);
    if (entry.device != nullptr) {
        // Marked before the callback runs, so the host already finds the device detached inside
        // it.
        entry.device->device->markDetached();
        notify(entry.device, ADNCI_MSG_DISCONNECTED);
        DeviceHandleTable::release(entry.device); // gone unless the callback kept it
        return;
    }
    const auto callbacks = RestoreCallbacks::current();
    const auto callback =
        entry.mode == SimDeviceSettings::Mode::Dfu ? callbacks.dfuDisconnect : callbacks.recoveryDisconnect;
    if (callback != nullptr)
        callback(entry.restoreDevice);
}

void SimSubscription::notify(am_device *device, uint32_t message)
{
    // info lives on this stack frame, so it is valid only during the callback. The downcast holds
    // because start() creates the object as an am_device_notification.
    am_device_notification_callback_info info{device, message, static_cast<am_device_notification *>(this)};
    callback_(&info, cookie_);
}

} // namespace devicelib
