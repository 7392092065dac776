/* The device library: the operations the connector calls to reach an iPad.
 *
 * Two builds share this interface and the file name libcorviskdevice.so:
 * usb/ over libimobiledevice and sim/ over simulated device folders. The
 * connector resolves every function by name (dlsym) from the copy in its own
 * folder, so each one is exported with C linkage and nothing else is shared.
 *
 * Results: 0 is success unless a function says otherwise.
 * Threading: notification callbacks run on a thread of the library; every
 * other function may be called from any thread, but a connection and its
 * file references are used by one thread at a time (the caller's duty).
 * Ownership: a device handle given to the notification callback is valid
 * during that callback; a caller that keeps it longer calls AMDeviceRetain
 * there and AMDeviceRelease when done. The library drops its own hold once
 * the detach callback of the device has returned, or when the subscription
 * ends; a handle still held after its detach stays valid, and its operations
 * fail. Connections and dictionaries belong to the caller until closed; dictionary keys and values belong to the
 * dictionary and live until the next AFCKeyValueRead or AFCKeyValueClose.
 */
#ifndef CORVISK_DEVICE_H
#define CORVISK_DEVICE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVISK_DEVICE_EXPORT __attribute__((visibility("default")))

typedef struct am_device am_device;
typedef struct am_recovery_device am_recovery_device;
typedef struct am_device_notification am_device_notification;
typedef struct afc_connection afc_connection;
typedef struct afc_dictionary afc_dictionary;
typedef struct corvisk_const_string *CFStringRef;
typedef uint64_t afc_file_ref;

enum {
    ADNCI_MSG_CONNECTED = 1,
    ADNCI_MSG_DISCONNECTED = 2
};

enum { AFC_FILE_MODE_READ = 2 };

/* The non-zero results with a meaning the caller acts on: the device went
 * away; a file operation on a path that the device does not have; an
 * operation the device did not answer within the connection's io_timeout. */
enum { AFC_RESULT_DEVICE_GONE = 2, AFC_RESULT_NOT_FOUND = 8, AFC_RESULT_TIMED_OUT = 12 };

/* The origins of AFCFileRefSeek, as lseek's. */
enum { AFC_SEEK_SET = 0, AFC_SEEK_CUR = 1, AFC_SEEK_END = 2 };

struct am_device_notification_callback_info {
    am_device *dev;
    uint32_t msg; /* ADNCI_MSG_CONNECTED, ADNCI_MSG_DISCONNECTED; others are ignored */
    am_device_notification *subscription;
};

typedef void (*am_device_notification_callback)(struct am_device_notification_callback_info *info,
                                                 void *cookie);
typedef void (*am_restore_device_notification_callback)(am_recovery_device *device);

/* Calls callback for each attach and detach from a library thread until
 * unsubscribed; devices present at subscribe are reported at once. One
 * subscription at a time: another one gets a non-zero result. */
CORVISK_DEVICE_EXPORT int AMDeviceNotificationSubscribe(am_device_notification_callback callback,
                                                        uint32_t unused0, uint32_t unused1,
                                                        void *cookie,
                                                        am_device_notification **subscription);
/* Ends the notifications; returns after the last callback has returned.
 * Refused (non-zero) from inside a callback. The devices it reported count
 * as detached from then on. */
CORVISK_DEVICE_EXPORT int AMDeviceNotificationUnsubscribe(am_device_notification *subscription);

CORVISK_DEVICE_EXPORT int AMRestoreRegisterForDeviceNotifications(
    am_restore_device_notification_callback dfu_connect,
    am_restore_device_notification_callback recovery_connect,
    am_restore_device_notification_callback dfu_disconnect,
    am_restore_device_notification_callback recovery_disconnect, uint32_t unused0, void *cookie);

/* Holds a device handle beyond its callback; non-zero for a handle the
 * library does not know (any more). */
CORVISK_DEVICE_EXPORT int AMDeviceRetain(am_device *device);
/* Drops a hold of AMDeviceRetain; the handle goes with its last hold. */
CORVISK_DEVICE_EXPORT int AMDeviceRelease(am_device *device);

CORVISK_DEVICE_EXPORT int AMDeviceConnect(am_device *device);
CORVISK_DEVICE_EXPORT uint32_t AMDeviceGetConnectionID(am_device *device);
CORVISK_DEVICE_EXPORT am_recovery_device *AMRestoreModeDeviceCreate(uint32_t unused0,
                                                                    uint32_t connection_id,
                                                                    uint32_t unused1);
/* Non-zero when a pairing record exists for the device. */
CORVISK_DEVICE_EXPORT int AMDeviceIsPaired(am_device *device);
CORVISK_DEVICE_EXPORT int AMDeviceValidatePairing(am_device *device);
CORVISK_DEVICE_EXPORT int AMDeviceStartSession(am_device *device);

/* A constant string handle for a service name; lives as long as the process. */
CORVISK_DEVICE_EXPORT CFStringRef __CFStringMakeConstantString(const char *text);

CORVISK_DEVICE_EXPORT int AMDeviceStartService(am_device *device, CFStringRef service_name,
                                               uint32_t *service_handle, uint32_t *unused);
/* io_timeout: how many milliseconds a read waits for the device before it
 * gives up with AFC_RESULT_TIMED_OUT; 0 leaves it to the library (the USB
 * build then waits as long as libimobiledevice does). A connection whose
 * read timed out serves the next request as before; the file of that read
 * is only good for closing. */
CORVISK_DEVICE_EXPORT int AFCConnectionOpen(uint32_t service_handle, uint32_t io_timeout,
                                            afc_connection **connection);
/* Releases a connection and the files still open on it. */
CORVISK_DEVICE_EXPORT int AFCConnectionClose(afc_connection *connection);

CORVISK_DEVICE_EXPORT int AFCDeviceInfoOpen(afc_connection *connection, afc_dictionary **info);
CORVISK_DEVICE_EXPORT int AFCFileInfoOpen(afc_connection *connection, const char *path,
                                          afc_dictionary **info);
/* Next pair; *key and *value are NULL after the last one. */
CORVISK_DEVICE_EXPORT int AFCKeyValueRead(afc_dictionary *dictionary, const char **key,
                                          const char **value);
CORVISK_DEVICE_EXPORT int AFCKeyValueClose(afc_dictionary *dictionary);

CORVISK_DEVICE_EXPORT int AFCFileRefOpen(afc_connection *connection, const char *path,
                                         uint64_t mode, afc_file_ref *ref);
/* In: *length is the buffer size. Out: the bytes read, fewer than asked is
 * not the end; 0 bytes is the end of the file. */
CORVISK_DEVICE_EXPORT int AFCFileRefRead(afc_connection *connection, afc_file_ref ref,
                                         void *buffer, uint32_t *length);
/* Moves the position of the next read to offset from whence (AFC_SEEK_*). */
CORVISK_DEVICE_EXPORT int AFCFileRefSeek(afc_connection *connection, afc_file_ref ref, int64_t offset,
                                         uint32_t whence);
CORVISK_DEVICE_EXPORT int AFCFileRefClose(afc_connection *connection, afc_file_ref ref);

/* Non-zero when what this build needs on the machine is present (USB: the
 * usbmuxd daemon; simulated: always). */
CORVISK_DEVICE_EXPORT int CorviskDeviceSupportPresent(void);

#ifdef __cplusplus
}
#endif

#endif
