#include "EscapedName.h"

namespace quintarelo::render
{
namespace
{
// Hand-written: JUCE's check takes overlong forms and surrogates, which its strings then encode
// afresh, and the C library's decoders (mbrtowc, iconv) take forms past U+10FFFF, five bytes
// long included. This follows the table of well-formed sequences in the Unicode standard.
size_t validCharacterAt (std::string_view bytes, size_t start)
{
    const auto byte = [&bytes] (size_t i) { return (unsigned char) bytes[i]; };
    const auto lead = byte (start);

    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7f ? 1 : 0;

    // The length a lead byte starts, and the range its second byte must lie in.
    struct Form
    {
        unsigned char firstLead, lastLead;
        size_t length;
        unsigned char low, high;
    };

    constexpr Form forms[] { { 0xc2, 0xdf, 2, 0x80, 0xbf }, { 0xe0, 0xe0, 3, 0xa0, 0xbf }, { 0xe1, 0xec, 3, 0x80, 0xbf }, { 0xed, 0xed, 3, 0x80, 0x9f }, { 0xee, 0xef, 3, 0x80, 0xbf }, { 0xf0, 0xf0, 4, 0x90, 0xbf }, { 0xf1, 0xf3, 4, 0x80, 0xbf }, { 0xf4, 0xf4, 4, 0x80, 0x8f } };

    for (const auto& form : forms)
    {
        if (lead < form.firstLead || lead > form.lastLead)
            continue;

        if (start + form.length > bytes.size() || byte (start + 1) < form.low || byte (start + 1) > form.high)
            return 0;

        for (size_t i = 2; i < form.length; ++i)
            if ((byte (start + i) & 0xc0) != 0x80)
                return 0;

        return form.length;
    }

    return 0;
}
} // namespace

juce::String escapedName (std::string_view bytes)
{
    std::string shown;

    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = validCharacterAt (bytes, i); length > 0)
        {
            shown.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            constexpr auto digits = "0123456789abcdef";
            const auto byte = (unsigned char) bytes[i++];
            shown += { '\\', 'x', digits[byte >> 4], digits[byte & 0xf] };
        }
    }

    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}
} // namespace quintarelo::render
