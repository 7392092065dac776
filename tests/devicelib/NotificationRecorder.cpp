/*
 * Turns library callbacks into a queue that a test empties from its own thread. Each callback ends
 * in record, which appends under mutex_ and wakes next; next waits if need be, then takes the
 * oldest entry. Device callbacks find their recorder through the cookie, restore callbacks through
 * the global restoreRecorder. Device handles can be retained on arrival and then stay in held_
 * until releaseDevices.
 */
#include "NotificationRecorder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {
std::atomic<NotificationRecorder *> restoreRecorder{nullptr};
}

NotificationRecorder::~NotificationRecorder()
{
    // Clears the global only if it still points here; when a later recorder has taken over, the
    // exchange fails and leaves that one current.
    NotificationRecorder *self = this;
    restoreRecorder.compare_exchange_strong(self, nullptr);
}

void NotificationRecorder::onNotification(am_device_notification_callback_info *info, void *cookie)
{
    auto *recorder = static_cast<NotificationRecorder *>(cookie);
    if (recorder->duringNotification)
        recorder->duringNotification();
    const Kind kind = info->msg == ADNCI_MSG_CONNECTED ? Kind::Attach : Kind::Detach;
    // Retained before it is recorded, so the handle is already held when a test takes it from the
    // queue. An attach and a detach of one device each add an entry, so each hold is released
    // once.
    if (recorder->retainDevice != nullptr && recorder->retainDevice(info->dev) == 0) {
        std::lock_guard lock(recorder->mutex_);
        recorder->held_.push_back(info->dev);
    }
    recorder->record({kind, info->dev, nullptr});
}

void NotificationRecorder::releaseDevices(decltype(&::AMDeviceRelease) release)
{
    std::lock_guard lock(mutex_);
    for (am_device *device : held_)
        release(device);
    held_.clear();
}

void NotificationRecorder::listenForRestore(decltype(&::AMRestoreRegisterForDeviceNotifications) registerRestore)
{
    // Set before registering, because the callbacks read it and may come as soon as the library
    // knows them.
    restoreRecorder = this;
    registerRestore(&onDfuAttach, &onRecoveryAttach, &onDfuDetach, &onRecoveryDetach, 0, nullptr);
}

void NotificationRecorder::onDfuAttach(am_recovery_device *device)
{
    restoreRecorder.load()->record({Kind::DfuAttach, nullptr, device});
}

void NotificationRecorder::onRecoveryAttach(am_recovery_device *device)
{
    restoreRecorder.load()->record({Kind::RecoveryAttach, nullptr, device});
}

void NotificationRecorder::onDfuDetach(am_recovery_device *device)
{
    restoreRecorder.load()->record({Kind::DfuDetach, nullptr, device});
}

void NotificationRecorder::onRecoveryDetach(am_recovery_device *device)
{
    restoreRecorder.load()->record({Kind::RecoveryDetach, nullptr, device});
}

void NotificationRecorder::record(const Notification &notification)
{
    std::lock_guard lock(mutex_);
    notifications_.push_back(notification);
    arrived_.notify_all();
}

std::optional<NotificationRecorder::Notification> NotificationRecorder::next(std::chrono::seconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, timeout, [this] { return !notifications_.empty(); }))
        return std::nullopt;
    const Notification notification = notifications_.front();
    notifications_.pop_front();
    return notification;
}

am_device *NotificationRecorder::nextAttach()
{
    // Takes the notification out of the queue even when it is of the wrong kind; the result is
    // null then, and also after the timeout.
    const auto notification = next();
    EXPECT_TRUE(notification && notification->kind == Kind::Attach) << "expected an attach";
    return notification && notification->kind == Kind::Attach ? notification->device : nullptr;
}

am_device *NotificationRecorder::nextDetach()
{
    const auto notification = next();
    EXPECT_TRUE(notification && notification->kind == Kind::Detach) << "expected a detach";
    return notification && notification->kind == Kind::Detach ? notification->device : nullptr;
}

std::size_t NotificationRecorder::pending()
{
    std::lock_guard lock(mutex_);
    return notifications_.size();
}
