/*
 * Interns C strings, so equal texts get the same handle, and turns handles back into text. Both
 * directions share one static table under its mutex. Entries are never removed, so a handle and
 * its text last as long as the table.
 */
#include "ConstantStringTable.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct corvisk_const_string {
    std::string text;
};

namespace devicelib {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<corvisk_const_string>> byText;
    std::unordered_set<const corvisk_const_string *> handles;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

CFStringRef ConstantStringTable::intern(const char *text)
{
    if (text == nullptr)
        return nullptr;
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto &slot = t.byText[text];
    if (!slot) {
        slot = std::make_unique<corvisk_const_string>(corvisk_const_string{text});
        t.handles.insert(slot.get());
    }
    return slot.get();
}

const char *ConstantStringTable::textOf(CFStringRef handle)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    // Compared by address before being dereferenced, so null or an unknown pointer yields null.
    if (t.handles.count(handle) == 0)
        return nullptr;
    return handle->text.c_str();
}

} // namespace devicelib
