#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace quintarelo::render
{
// A name's bytes as a message shows them: valid UTF-8 as it is, and every byte that is not part
// of a valid UTF-8 character, or is a control character, as \xNN, so that a name in any encoding
// keeps its line whole and reads back byte for byte.
juce::String escapedName (std::string_view bytes);
} // namespace quintarelo::render
