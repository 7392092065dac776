/*
 * Converts text between UTF-16 and UTF-8 and shortens UTF-8 to a byte limit. Malformed input never
 * makes a conversion fail: U+FFFD takes its place. Both conversions copy a leading ASCII run unit
 * for unit and go character by character from the first other unit on. decodeUtf8() drives both
 * the widening and the cutting, so the two agree on where a character ends.
 */
#include "LocalText.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects no surrogates and does not check for them; utf16ToLocal() replaces lone ones before
// calling. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16(std::u16string &out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600,
        // giving D83D and DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes one character at text[i]. Returns the bytes it takes; a malformed
// start gives U+FFFD and takes the bytes of its maximal ill-formed piece.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t &c)
{
    // Unchecked access: i must lie inside text, and later bytes are tested against its size first.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // A stray continuation byte, C0 or C1 (which could only start overlong forms), or F5 and
        // above.
        c = kReplacement;
        return 1;
    }
    // A byte that does not fit is not consumed, so it is decoded next as a start of its own: E2 82
    // 41 gives one U+FFFD for two bytes, then "A". At least one byte is always taken, which keeps
    // the callers' loops moving.
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) {
            c = kReplacement;
            return k;
        }
        const unsigned char next = byte(i + k);
        const bool fits = k == 1 ? (next >= low && next <= high) : isContinuation(next);
        if (!fits) {
            c = kReplacement;
            return k;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace

std::string utf16ToLocal(std::u16string_view text)
{
    // Most texts start with ASCII, or are all ASCII: narrowed in one go.
    std::size_t i = 0;
    while (i < text.size() && text[i] < 0x80)
        ++i;
    std::string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
    if (i == text.size())
        return out;
    // Only an estimate: one unit can need three bytes, and the string then grows further.
    out.reserve(text.size() + text.size() / 2);
    for (; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bounds test comes before text[i + 1] is read; a high surrogate at the very end falls
        // through to the replacement.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string localToUtf16(std::string_view text)
{
    std::u16string out;
    appendLocalAsUtf16(out, text);
    return out;
}

void appendLocalAsUtf16(std::u16string &out, std::string_view text)
{
    // Most texts start with ASCII, or are all ASCII: widened in one go.
    std::size_t i = 0;
    // Where char is signed, bytes from 0x80 up would compare as negative and pass for ASCII
    // without the cast.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    out.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
    if (i == text.size())
        return;
    // Enough for the rest, since no sequence yields more units than it has bytes; four bytes give
    // two.
    out.reserve(out.size() + text.size() - i);
    while (i < text.size()) {
        char32_t c;
        i += decodeUtf8(text, i, c);
        appendUtf16(out, c);
    }
}

std::string_view cutAtCharacterBoundary(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Walk whole characters, so a cut never falls inside one.
    std::size_t end = 0;
    // end stays below text.size() here, as decodeUtf8() requires. With 61 C3 A9 and a limit of 2,
    // the second character would end at 3, so only the first byte is kept. A malformed piece
    // counts as one character and is kept or dropped whole.
    while (end < maxBytes) {
        char32_t ignored;
        const std::size_t length = decodeUtf8(text, end, ignored);
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return text.substr(0, end);
}

} // namespace platform
