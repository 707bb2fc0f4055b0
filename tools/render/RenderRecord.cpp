/*
 * Describes a render's settings as text that is stored in its outputs, and compares two such
 * descriptions. recordOf writes one "name: value" line per setting, readRecord gets the text back
 * from a file, and differenceBetween splits both sides into fields again and looks them up by
 * name. The labels and the wording of the values are therefore a stored format: changing either
 * makes files rendered earlier count as different.
 */
#include "RenderRecord.h"

#include "PngText.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace quintarelo::render
{
namespace
{
// The start of the software line of every version of this program.
const juce::String softwareOfThisProgram = "quintarelo-render ";

// A fixed tail, or the rule that ends a render where the instrument fell silent, with its figures.
juce::String tailAsGiven (const RenderOptions& options)
{
    if (options.tailSeconds)
        return juce::String (*options.tailSeconds) + " s";

    return "until silent for " + juce::String (silenceThatEndsARender) + " s, at most " + juce::String (longestTailSeconds) + " s";
}

juce::String blocksOf (const RenderOptions& options)
{
    const auto frames = juce::String (options.blockSize) + " frames";
    return options.fixedBlocks ? "fixed, " + frames : "at most " + frames + ", ending at events";
}

using Fields = std::vector<std::pair<juce::String, juce::String>>;

// Splits at the first ": " only, so a value may contain another. A line without one becomes a name
// with an empty value.
Fields fieldsOf (const juce::String& options)
{
    Fields fields;

    for (const auto& line : juce::StringArray::fromLines (options))
        fields.emplace_back (line.upToFirstOccurrenceOf (": ", false, false), line.fromFirstOccurrenceOf (": ", false, false));

    return fields;
}

// The pointer leads into fields and is good only as long as they are; of duplicate names the first
// wins.
const juce::String* valueOf (const Fields& fields, const juce::String& name)
{
    for (const auto& [fieldName, value] : fields)
        if (fieldName == name)
            return &value;

    return nullptr;
}

// Only the prefix is checked, so records of other versions count too, while an empty software line
// gives none.
std::optional<OutputRecord> ifMadeByThisProgram (const OutputRecord& record)
{
    return record.software.startsWith (softwareOfThisProgram) ? std::optional (record) : std::nullopt;
}

struct ClosesSound
{
    void operator() (SNDFILE* sound) const { sf_close (sound); }
};
} // namespace

juce::String versionLine() { return "quintarelo-render " QUINTARELO_VERSION; }

OutputRecord recordOf (const RenderOptions& options, const juce::String& instrumentIdentity)
{
    // Jobs, force, quiet and the file names are left out, so runs that differ only in these have
    // equal records. For FLAC, substring (1) turns ".flac" into "flac".
    const juce::StringArray lines { "rate: " + juce::String (options.sampleRate) + " Hz",
                                    "bits: " + juce::String (options.bits),
                                    "format: " + extensionOf (options.format).substring (1),
                                    "blocks: " + blocksOf (options),
                                    "gain: " + juce::String (options.gainDecibels) + " dB",
                                    juce::String ("map: ") + (options.noteMap == NoteMap::generalMidi ? "gm" : "none"),
                                    "tail: " + tailAsGiven (options),
                                    "instrument: " + instrumentIdentity };

    return { versionLine(), lines.joinIntoString ("\n") };
}

std::optional<OutputRecord> readRecord (const std::string& path)
{
    // Any text found here settles the answer: without this program's software line the result is
    // none, and the file is not tried as sound.
    if (const auto texts = textsOf (path); texts.size() > 0)
        return ifMadeByThisProgram ({ texts["Software"], texts["Comment"] });

    // WAV and FLAC files alike.
    SF_INFO info {};
    // libsndfile wants the format in info zeroed before it opens a file for reading.
    const std::unique_ptr<SNDFILE, ClosesSound> sound (sf_open (path.c_str(), SFM_READ, &info));

    if (sound == nullptr)
        return {};

    // The characters belong to the open sound, so they are copied into a String before it closes.
    const auto text = [&sound] (int which) {
        const auto* value = sf_get_string (sound.get(), which);
        return value != nullptr ? juce::String (juce::CharPointer_UTF8 (value)) : juce::String();
    };

    return ifMadeByThisProgram ({ text (SF_STR_SOFTWARE), text (SF_STR_COMMENT) });
}

juce::String differenceBetween (const OutputRecord& there, const OutputRecord& here)
{
    const auto fieldsThere = fieldsOf (there.options), fieldsHere = fieldsOf (here.options);

    // This run's order decides which difference is reported first: with both rate and bits
    // changed, only the rate is named. The software lines are not compared.
    for (const auto& [name, value] : fieldsHere)
    {
        const auto* valueThere = valueOf (fieldsThere, name);

        if (valueThere == nullptr)
            return "no record of its " + name + ", where this run's is " + value;

        if (*valueThere != value)
            return name + " " + *valueThere + ", not this run's " + value;
    }

    for (const auto& [name, value] : fieldsThere)
        if (valueOf (fieldsHere, name) == nullptr)
            return name + " " + value + ", which this run does not know";

    return {};
}
} // namespace quintarelo::render
