/* A complete device library whose every operation fails: the connector
   must say so and not start when it cannot subscribe. */
#include <stddef.h>

#include "corviskdevice.h"

/* Must not be 0, which callers of these functions take as success. */
#define REFUSED 1

/* No argument is used: s receives no subscription and c is never called, so the caller has only
   the status to go by. The casts to void just mark the parameters as used. */
int AMDeviceNotificationSubscribe(am_device_notification_callback c, uint32_t a, uint32_t b, void *k,
                                  am_device_notification **s)
{
    (void)c, (void)a, (void)b, (void)k, (void)s;
    return REFUSED;
}
/* The comma operator drops the cast argument and yields its last operand, so this returns REFUSED. */
int AMDeviceNotificationUnsubscribe(am_device_notification *s) { return (void)s, REFUSED; }
int AMRestoreRegisterForDeviceNotifications(am_restore_device_notification_callback a,
                                            am_restore_device_notification_callback b,
                                            am_restore_device_notification_callback c,
                                            am_restore_device_notification_callback d, uint32_t e, void *f)
{
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    return REFUSED;
}
int AMDeviceRetain(am_device *d) { return (void)d, REFUSED; }
int AMDeviceRelease(am_device *d) { return (void)d, REFUSED; }
int AMDeviceConnect(am_device *d) { return (void)d, REFUSED; }
/* The result is an ID and not a status, so this gives 0; REFUSED would look like connection 1. */
uint32_t AMDeviceGetConnectionID(am_device *d) { return (void)d, 0; }
am_recovery_device *AMRestoreModeDeviceCreate(uint32_t a, uint32_t b, uint32_t c)
{
    return (void)a, (void)b, (void)c, NULL;
}
/* A yes-or-no answer: 0 says not paired, while REFUSED, being 1, would say paired. */
int AMDeviceIsPaired(am_device *d) { return (void)d, 0; }
int AMDeviceValidatePairing(am_device *d) { return (void)d, REFUSED; }
int AMDeviceStartSession(am_device *d) { return (void)d, REFUSED; }
CFStringRef __CFStringMakeConstantString(const char *t) { return (void)t, NULL; }
int AMDeviceStartService(am_device *d, CFStringRef n, uint32_t *h, uint32_t *u)
{
    return (void)d, (void)n, (void)h, (void)u, REFUSED;
}
/* Nothing is stored through c, so the caller's pointer keeps its old value and is no connection. */
int AFCConnectionOpen(uint32_t h, uint32_t t, afc_connection **c) { return (void)h, (void)t, (void)c, REFUSED; }
int AFCConnectionClose(afc_connection *c) { return (void)c, REFUSED; }
int AFCDeviceInfoOpen(afc_connection *c, afc_dictionary **i) { return (void)c, (void)i, REFUSED; }
int AFCFileInfoOpen(afc_connection *c, const char *p, afc_dictionary **i) { return (void)c, (void)p, (void)i, REFUSED; }
int AFCKeyValueRead(afc_dictionary *d, const char **k, const char **v) { return (void)d, (void)k, (void)v, REFUSED; }
int AFCKeyValueClose(afc_dictionary *d) { return (void)d, REFUSED; }
int AFCFileRefOpen(afc_connection *c, const char *p, uint64_t m, afc_file_ref *r)
{
    return (void)c, (void)p, (void)m, (void)r, REFUSED;
}
/* Neither b nor *l is written: the length still holds what the caller put there and does not count
   bytes read. */
int AFCFileRefRead(afc_connection *c, afc_file_ref r, void *b, uint32_t *l)
{
    return (void)c, (void)r, (void)b, (void)l, REFUSED;
}
int AFCFileRefSeek(afc_connection *c, afc_file_ref r, int64_t o, uint32_t w)
{
    return (void)c, (void)r, (void)o, (void)w, REFUSED;
}
int AFCFileRefClose(afc_connection *c, afc_file_ref r) { return (void)c, (void)r, REFUSED; }
/* 0 and not REFUSED, which would count as true. */
int CorviskDeviceSupportPresent(void) { return 0; }
