#pragma once

#include <functional>

#include "MobileDeviceLibrary.h"

// Hands each key/value pair of an opened device dictionary to visit, up to the
// first pair with a null key or value, then closes the dictionary. The texts
// live only during their visit. Main thread; the dictionary is ours to close.
void readPairsAndClose(afc_dictionary *dictionary,
                       const std::function<void(const char *key, const char *value)> &visit);
