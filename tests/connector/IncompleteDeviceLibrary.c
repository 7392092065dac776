/* A device library that lacks most operations: the connector must refuse
   to start with it. */
#include "corviskdevice.h"

int AMDeviceNotificationSubscribe(am_device_notification_callback callback, uint32_t unused0, uint32_t unused1,
                                  void *cookie, am_device_notification **subscription)
{
    (void)callback;
    (void)unused0;
    (void)unused1;
    (void)cookie;
    (void)subscription;
    return 0;
}
