#include "SharedText.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace dbwriter {

static_assert(sizeof(SharedText) == sizeof(void *));

SharedText::SharedText(std::u16string_view text)
{
    static_assert(sizeof(Header) % alignof(char16_t) == 0, "the units follow the header");
    if (text.empty())
        return;
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long to share");
    void *memory = ::operator new(sizeof(Header) + text.size() * sizeof(char16_t));
    text_ = new (memory) Header{{1}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(text_->units(), text.data(), text.size() * sizeof(char16_t));
}

SharedText::SharedText(const SharedText &other) noexcept : text_(other.text_)
{
    // A new user needs no order: it holds the text already through other.
    if (text_ != nullptr)
        text_->users.fetch_add(1, std::memory_order_relaxed);
}

SharedText::~SharedText()
{
    // The last user frees it, after every other user's last look.
    if (text_ != nullptr && text_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        text_->~Header();
        ::operator delete(text_);
    }
}

} // namespace dbwriter
