/*
 * Feeds a device dictionary's pairs to a callback, then closes it.
 */
#include "DictionaryPairs.h"

#include "ConnectorGlobals.h"

void readPairsAndClose(afc_dictionary *dictionary,
                       const std::function<void(const char *key, const char *value)> &visit)
{
    const char *key = nullptr;
    const char *value = nullptr;
    // A failed read ends the loop just as a null key does, unreported.
    while (mobiledevice.AFCKeyValueRead(dictionary, &key, &value) == 0 && key != nullptr && value != nullptr)
        visit(key, value);
    mobiledevice.AFCKeyValueClose(dictionary);
}
