/*
 * Copies single values out of a libplist dictionary, or a whole plist out as XML, into C++ types,
 * with an empty or zero result in place of an error.
 */
#include "FakeUsbmuxdPlist.h"

#include <cstdlib>

std::string stringItem(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char *text = nullptr;
    plist_get_string_val(node, &text);
    std::string value = text != nullptr ? text : "";
    // libplist allocated this copy, so it is freed here once value holds the text.
    std::free(text);
    return value;
}

std::uint64_t numberItem(plist_t dict, const char *key)
{
    std::uint64_t value = 0;
    plist_t node = plist_dict_get_item(dict, key);
    if (node != nullptr && plist_get_node_type(node) == PLIST_UINT)
        plist_get_uint_val(node, &value);
    return value;
}

std::string xmlOf(plist_t plist)
{
    char *xml = nullptr;
    std::uint32_t size = 0;
    plist_to_xml(plist, &xml, &size);
    std::string text(xml != nullptr ? xml : "", xml != nullptr ? size : 0);
    std::free(xml);
    return text;
}
