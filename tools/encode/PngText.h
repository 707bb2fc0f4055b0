#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// The PNG file with an iTXt chunk (UTF-8, uncompressed) for each keyword and text, right after
// its header. Hand-written: JUCE's PNG writer takes no text, and libpng adds text only while it
// encodes the image, which JUCE has done.
juce::MemoryBlock withTexts (const juce::MemoryBlock& png, const juce::StringPairArray& texts);

// The text chunks that come before a PNG file's image data, as libpng reads them, by keyword;
// none for a file that is no PNG.
juce::StringPairArray textsOf (const std::string& path);
} // namespace quintarelo::render
