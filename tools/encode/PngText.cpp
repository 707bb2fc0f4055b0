/*
 * Adds text chunks to a PNG held in memory, and reads the texts of a PNG file back. Writing is
 * done by hand: the new chunks are spliced in straight after the header chunk, and the rest of the
 * image is copied as it stands. Reading goes through libpng, and only as far as the first image
 * data, so texts placed behind the pixels are not found.
 */
#include "PngText.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace quintarelo::render
{
namespace
{
// The signature, then the header chunk: its length, type, 13 bytes and checksum.
constexpr size_t signatureBytes = 8, afterHeader = signatureBytes + 4 + 4 + 13 + 4;

void writeBigEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    const juce::uint8 bytes[] = { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value };
    out.write (bytes, sizeof (bytes));
}

// The type and data are gathered in memory first, because the length goes before them and the
// checksum after.
void writeTextChunk (juce::MemoryOutputStream& out, const juce::String& keyword, const juce::String& text)
{
    juce::MemoryOutputStream chunk;
    chunk.write ("iTXt", 4);
    chunk.write (keyword.toRawUTF8(), keyword.getNumBytesAsUTF8());
    // The keyword's end, no compression (flag and method), and empty language and translated keyword.
    const juce::uint8 fields[] = { 0, 0, 0, 0, 0 };
    chunk.write (fields, sizeof (fields));
    chunk.write (text.toRawUTF8(), text.getNumBytesAsUTF8());

    const auto* bytes = static_cast<const Bytef*> (chunk.getData());
    // The length leaves out the 4 bytes of the type, while the checksum covers them: keyword
    // "Comment" with text "ab" makes 4 + 7 + 5 + 2 = 18 bytes, and the length says 14.
    writeBigEndian (out, (juce::uint32) chunk.getDataSize() - 4);
    out.write (bytes, chunk.getDataSize());
    writeBigEndian (out, (juce::uint32)::crc32 (::crc32 (0, nullptr, 0), bytes, (uInt) chunk.getDataSize()));
}

// libpng's own handlers print to stderr; a file that is no PNG only has no text.
void stopReading (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void ignoreWarning (png_structp, png_const_charp) {}

struct ClosesFile
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};
} // namespace

juce::MemoryBlock withTexts (const juce::MemoryBlock& png, const juce::StringPairArray& texts)
{
    if (png.getSize() < afterHeader || std::memcmp (static_cast<const char*> (png.getData()) + signatureBytes + 4, "IHDR", 4) != 0)
    {
        jassertfalse;
        return png;
    }

    juce::MemoryOutputStream out;
    out.write (png.getData(), afterHeader);

    for (int i = 0; i < texts.size(); ++i)
        writeTextChunk (out, texts.getAllKeys()[i], texts.getAllValues()[i]);

    // Each chunk carries its own checksum, so the ones moved back stay valid.
    out.write (static_cast<const char*> (png.getData()) + afterHeader, png.getSize() - afterHeader);
    return out.getMemoryBlock();
}

// Empty when the file cannot be opened, is no PNG or breaks off before its image data. Of texts
// with the same keyword, the last one read stays.
juce::StringPairArray textsOf (const std::string& path)
{
    juce::StringPairArray texts;
    const std::unique_ptr<std::FILE, ClosesFile> stream (std::fopen (path.c_str(), "rbe"));
    png_byte signature[signatureBytes] = {};

    if (stream == nullptr || std::fread (signature, 1, sizeof (signature), stream.get()) != sizeof (signature)
        || png_sig_cmp (signature, 0, sizeof (signature)) != 0)
        return texts;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopReading, ignoreWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // libpng jumps back here only from png_read_info, before anything that needs unwinding is made.
    if (info != nullptr && setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, stream.get());
        // The signature check has already taken these bytes from the stream; libpng would
        // otherwise look for them again and stop.
        png_set_sig_bytes (png, sizeof (signature));
        png_read_info (png, info);

        png_textp text = nullptr;
        const int count = png_get_text (png, info, &text, nullptr);

        for (int i = 0; i < count; ++i)
            texts.set (juce::String (juce::CharPointer_UTF8 (text[i].key)), juce::String (juce::CharPointer_UTF8 (text[i].text)));
    }

    // Reached after a jump too. It frees the text array, whose strings have been copied by now.
    png_destroy_read_struct (&png, &info, nullptr);
    return texts;
}
} // namespace quintarelo::render
