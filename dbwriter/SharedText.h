#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// A text of a song (UTF-16), fixed once made, that its copies share: an
// artist's name is held once for all of the artist's songs, and a song keeps
// each of its eleven texts in a pointer. With eleven strings a song took 350
// bytes before its first character, and every song held its own copies of
// its artist's, album's and genre's names. Made from a string, a view or a
// literal, so a song is still described with texts.
//
// A value type. Copies of one text may be made and dropped on different
// threads at once (the count of its users is atomic). Throws std::bad_alloc,
// and std::length_error for a text beyond 4 Gi units.
namespace dbwriter {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::u16string_view text);
    SharedText(const std::u16string &text) : SharedText(std::u16string_view(text)) {}
    SharedText(const char16_t *text) : SharedText(std::u16string_view(text)) {}
    SharedText(const SharedText &other) noexcept;
    SharedText(SharedText &&other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    SharedText &operator=(SharedText other) noexcept
    {
        std::swap(text_, other.text_);
        return *this;
    }
    ~SharedText();

    // Inline: the writer looks at every text of every song more than once.
    std::u16string_view view() const noexcept
    {
        return text_ == nullptr ? std::u16string_view() : std::u16string_view(text_->units(), text_->length);
    }
    operator std::u16string_view() const noexcept { return view(); }
    bool empty() const noexcept { return text_ == nullptr; }
    std::size_t size() const noexcept { return view().size(); }

    // Asks the cache for the text and its count of users, which a copy
    // made soon after changes.
    void prefetch() const noexcept
    {
        if (text_ != nullptr)
            __builtin_prefetch(text_, 1);
    }

    // Against texts, literals and other shared texts alike.
    friend bool operator==(const SharedText &text, std::u16string_view other) noexcept
    {
        return text.view() == other;
    }

private:
    struct Header {
        std::atomic<std::uint32_t> users;
        std::uint32_t length; // in UTF-16 units

        char16_t *units() { return reinterpret_cast<char16_t *>(this + 1); }
    };

    Header *text_ = nullptr; // its units follow it; none for an empty text
};

} // namespace dbwriter
