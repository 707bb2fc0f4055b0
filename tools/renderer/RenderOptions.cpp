#include "RenderOptions.h"

#include <algorithm>
#include <optional>

namespace quintarelo::render
{
namespace
{
[[noreturn]] void refuse (const juce::String& message) { throw RenderFailure (message, usageExitStatus); }

// The whole text must be a number in [low, high].
double numberIn (const juce::String& option, const juce::String& text, double low, double high, bool wholeNumber)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.trimCharactersAtStart ("-");
    const auto allowed = wholeNumber ? "0123456789" : "0123456789.";

    if (digits.isEmpty() || trimmed.length() - digits.length() > 1 || ! digits.containsOnly (allowed)
        || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.') || digits == ".")
        refuse (option + " wants " + (wholeNumber ? "a whole number" : "a number") + ", not \"" + text + "\"");

    const auto value = trimmed.getDoubleValue();

    if (value < low || value > high)
        refuse (option + " " + trimmed + " is out of range (" + juce::String (low) + " to " + juce::String (high) + ")");

    return value;
}

int wholeNumberIn (const juce::String& option, const juce::String& text, int low, int high)
{
    return (int) numberIn (option, text, low, high, true);
}
} // namespace

juce::String usage()
{
    return "Usage: quintarelo-render [options] IN.mid OUT.wav\n"
           "       quintarelo-render [options] IN.mid... --out-dir DIR\n"
           "Plays a Standard MIDI File (format 0 or 1) through a VST 3 instrument into a WAV file; the second\n"
           "form renders every IN.mid into DIR/IN.wav, several files at once, each on its own instance.\n"
           "\n"
           "  --plugin PATH.vst3  the instrument (default: the Quintarelo bundle of the build,\n"
           "                      else ~/.vst3/Quintarelo.vst3, else /usr/lib/vst3/Quintarelo.vst3)\n"
           "  --rate HZ           sample rate, 8000 to 384000 (default 44100)\n"
           "  --block FRAMES      frames per processing block, 1 to 16384 (default 512)\n"
           "  --tail SECONDS      time rendered after the last MIDI event, 0 to 600 (default 2)\n"
           "  --bits 16|24|32     WAV sample format; 32 is floating point (default 24)\n"
           "  --picture OUT.png   also draw the waveform into a PNG (with --out-dir: --picture, into DIR/IN.png)\n"
           "  --force             replace OUT.wav (and OUT.png) if they exist\n"
           "  --out-dir DIR       render every IN.mid given into DIR\n"
           "  --jobs N            with --out-dir, files rendered at once, 1 to 256 (default: one per core)\n"
           "  --help              print this text\n";
}

juce::File defaultPlugin()
{
    // The build's own bundle, then the user's and the system's VST 3 folders, as hosts look.
    const auto users = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Quintarelo.vst3");

    for (const auto& bundle : { juce::File (QUINTARELO_BUNDLE_PATH), users, juce::File ("/usr/lib/vst3/Quintarelo.vst3") })
        if (bundle.isDirectory())
            return bundle;

    return users;
}

RenderOptions parseOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;
    std::optional<juce::String> plugin, outputFolder;

    // In a batch --picture names no file, so the form has to be known before it is read.
    const bool batch = std::any_of (arguments.begin(), arguments.end(),
                                    [] (const auto& a) { return a == "--out-dir" || a.startsWith ("--out-dir="); });

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        std::optional<juce::String> attached;

        if (argument.containsChar ('='))
            attached = argument.fromFirstOccurrenceOf ("=", false, false);

        const auto value = [&]() -> juce::String {
            if (attached)
                return *attached;

            if (++i >= arguments.size())
                refuse (name + " needs a value");

            return arguments[i];
        };

        const auto noValue = [&] {
            if (attached)
                refuse (name + " takes no value");
        };

        // clang-format off
        if (name == "--help")          { noValue(); options.helpWanted = true; }
        else if (name == "--force")    { noValue(); options.force = true; }
        else if (name == "--plugin")   plugin = value();
        else if (name == "--picture" && batch) { noValue(); options.picturesWanted = true; }
        else if (name == "--picture")  options.picture = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (name == "--out-dir")  outputFolder = value();
        else if (name == "--jobs")     options.jobs = wholeNumberIn (name, value(), 1, maxRenderJobs);
        else if (name == "--rate")     options.sampleRate = wholeNumberIn (name, value(), 8000, 384000);
        else if (name == "--block")    options.blockSize = wholeNumberIn (name, value(), 1, 16384);
        else if (name == "--tail")     options.tailSeconds = numberIn (name, value(), 0.0, 600.0, false);
        // clang-format on
        else if (name == "--bits")
        {
            const auto text = value();
            options.bits = wholeNumberIn (name, text, 16, 32);

            if (options.bits != 16 && options.bits != 24 && options.bits != 32)
                refuse ("--bits must be 16, 24 or 32, not " + text);
        }
        else
        {
            refuse ("unknown option " + name + " (see --help)");
        }
    }

    if (options.helpWanted)
        return options;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    options.plugin = plugin ? cwd.getChildFile (*plugin) : defaultPlugin();

    if (outputFolder)
    {
        if (positional.isEmpty())
            refuse ("--out-dir needs at least one IN.mid (see --help)");

        options.outputFolder = cwd.getChildFile (*outputFolder);

        for (const auto& name : positional)
            options.inputs.add (cwd.getChildFile (name));

        return options;
    }

    if (options.jobs != 0)
        refuse ("--jobs is for batches, with --out-dir (see --help)");

    if (positional.size() != 2)
        refuse ("expected IN.mid and OUT.wav, got " + juce::String (positional.size()) + " file name"
                + (positional.size() == 1 ? "" : "s") + " (see --help)");

    options.input = cwd.getChildFile (positional[0]);
    options.output = cwd.getChildFile (positional[1]);

    return options;
}
} // namespace quintarelo::render
