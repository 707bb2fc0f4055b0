/*
 * Turns the command line into RenderOptions and makes the help text from the same parser.
 * parseOptions() first looks for --out-dir, because a batch needs a differently built parser, then
 * lets CLI11 fill a CommandLine, and last resolves the paths and checks what spans several
 * options. Mistakes leave as a RenderFailure with the usage exit status. PluginSearch supplies the
 * bundle when the command line names none.
 */
#include "RenderOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace quintarelo::render
{
namespace
{
// Control does not come back from here, so the checks below need no return after it.
[[noreturn]] void refuse (const juce::String& message) { throw RenderFailure (message, usageExitStatus); }

// Relative to the user's home folder, and the system-wide one: where hosts look for VST 3 bundles.
constexpr auto usersBundle = ".vst3/Quintarelo.vst3";
constexpr auto systemBundle = "/usr/lib/vst3/Quintarelo.vst3";

std::string text (double number) { return juce::String (number).toStdString(); }

// Hand-written: CLI11 reads numbers as strtoll and strtold do, so it takes "0x2000", and "010" as
// 8, for a whole number, and "nan", "inf" and "1e2" for a number, and its range check lets nan
// through. The options take plain decimals; a whole number loses its leading zeros before CLI11
// reads it.
CLI::Validator plainNumber (bool wholeNumber)
{
    // An empty result accepts the value. The text is rewritten in place, and CLI11 converts what
    // is left there.
    return { [wholeNumber] (std::string& value) -> std::string {
                const auto trimmed = juce::String (value).trim();
                const auto negative = trimmed.startsWithChar ('-');
                const auto digits = trimmed.substring (negative ? 1 : 0);

                // A lone "-" leaves no digits, "--5" leaves a second sign, and "1.2.3" has its
                // first and last point in different places. Without a point both searches give -1
                // and agree. "1." and ".5" pass where a fraction may stand.
                if (digits.isEmpty() || ! digits.containsOnly (wholeNumber ? "0123456789" : "0123456789.")
                    || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.') || digits == ".")
                    return "wants " + std::string (wholeNumber ? "a whole number" : "a number") + ", not \"" + value + "\"";

                // "010" becomes "10" and "-007" becomes "-7"; "000" loses all its digits and is
                // put back as "0".
                const auto zerosLeft = digits.trimCharactersAtStart ("0");
                value = wholeNumber ? (negative ? "-" : "") + (zerosLeft.isEmpty() ? juce::String ("0") : zerosLeft).toStdString()
                                    : trimmed.toStdString();
                return {};
            },
             "" };
}

// Accepts both bounds: --tail takes 0 and 600 but not 600.5. It compares as double, before CLI11
// converts to the option's own type, so a number too large for an int is refused here as out of
// range. It relies on plainNumber having run, since getDoubleValue() does not report text that is
// no number.
CLI::Validator within (double low, double high)
{
    return { [=] (std::string& value) -> std::string {
                const auto number = juce::String (value).getDoubleValue();
                return number >= low && number <= high ? "" : value + " is out of range (" + text (low) + " to " + text (high) + ")";
            },
             "" };
}

// CLI11 would read "--force=no" as false.
const CLI::Validator takesNoValue { [] (std::string& value) { return value == "true" ? std::string() : std::string ("takes no value"); }, "" };

// The usage lines first, which the man page takes for its synopsis, then the description and the
// options.
class UsageFormatter : public CLI::Formatter
{
public:
    UsageFormatter() { column_width (22); }

    std::string make_help (const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        return "Usage: quintarelo-render [options] IN.mid OUT.wav\n"
               "   or: quintarelo-render [options] IN.mid... --out-dir DIR\n"
               + app->get_description() + "\n" + make_groups (app, mode);
    }
};

// What the command line holds before it is checked as a whole.
struct CommandLine
{
    // The parser keeps references to these members and writes through them, so a CommandLine has
    // to stay in place for as long as its parser is used. Their initial values are the defaults.
    RenderOptions options;
    std::string plugin, picture, outputFolder;
    std::vector<std::string> files;
};

// The one description of the options, which both reads the command line and prints --help. In a
// batch --picture names no file.
std::unique_ptr<CLI::App> makeParser (CommandLine& line, const PluginSearch& search, bool batch)
{
    auto app = std::make_unique<CLI::App> ("Plays a Standard MIDI File (format 0 or 1) through a VST 3 instrument into a WAV file; the second\n"
                                           "form renders every IN.mid into DIR/IN.wav, several files at once, each on its own instance.",
                                           "quintarelo-render");
    app->formatter (std::make_shared<UsageFormatter>());
    auto& options = line.options;

    // Given twice, an option's last value counts.
    const auto valueOption = [&app] (const std::string& name, auto& value, const std::string& description, const std::string& valueName) {
        return app->add_option (name, value, description)->type_name (valueName)->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    };

    // The default given here is only words for the help text; the one that counts is what value
    // holds beforehand. Passing text (options.x) keeps the two the same.
    const auto numberOption = [&valueOption] (const std::string& name, auto& value, const std::string& description, const std::string& valueName,
                                              double low, double high, const std::string& defaultValue) {
        // The type of the variable picks the syntax: an int such as the sample rate takes whole
        // numbers, the double of --tail takes 2.5 as well. The reference is removed first because
        // is_integral is false for int&. transform() puts its validator in front of those added by
        // check(), so the range check sees the cleaned text.
        valueOption (name, value, description + ", " + text (low) + " to " + text (high) + " (default: " + defaultValue + ")", valueName)
            ->transform (plainNumber (std::is_integral_v<std::remove_reference_t<decltype (value)>>))
            ->check (within (low, high));
    };

    // Tells the order in which PluginSearch::find() looks, and has to change with it.
    const auto hostsFolders = "~/" + std::string (usersBundle) + (search.buildBundle ? ", else " : ",\nelse ") + systemBundle;
    valueOption ("--plugin", line.plugin,
                 "the instrument (default: " + (search.buildBundle ? "the Quintarelo bundle of the build,\nelse " + hostsFolders : hostsFolders) + ")",
                 "PATH.vst3");
    numberOption ("--rate", options.sampleRate, "sample rate", "HZ", 8000, 384000, text (options.sampleRate));
    numberOption ("--block", options.blockSize, "frames per processing block", "FRAMES", 1, 16384, text (options.blockSize));
    numberOption ("--tail", options.tailSeconds, "time rendered after the last MIDI event", "SECONDS", 0, 600, text (options.tailSeconds));

    const std::vector<int> bitDepths { 16, 24, 32 };
    // "024" is already "24" when it is compared with the list. The empty description keeps the
    // list out of the help text, where the value name shows it.
    valueOption ("--bits", options.bits, "WAV sample format; 32 is floating point (default: " + text (options.bits) + ")", "16|24|32")
        ->transform (plainNumber (true))
        ->check (CLI::IsMember (bitDepths).description (""));

    const std::string picture = "also draw the waveform into a PNG (with --out-dir: --picture, into DIR/IN.png)";

    // One name, two kinds of option: a flag that takes no word after it, or an option that takes a
    // file name. This is why the mode must be known before the parser is built.
    if (batch)
        app->add_flag ("--picture", options.picturesWanted, picture)->check (takesNoValue);
    else
        valueOption ("--picture", line.picture, picture, "OUT.png");

    app->add_flag ("--force", options.force, "replace OUT.wav (and OUT.png) if they exist")->check (takesNoValue);
    valueOption ("--out-dir", line.outputFolder, "render every IN.mid given into DIR", "DIR");
    // The initial 0, one per core, lies outside the range accepted here, so it can be had only by
    // leaving the option out.
    numberOption ("--jobs", options.jobs, "with --out-dir, files rendered at once", "N", 1, maxRenderJobs, "one per core");

    // Last, after the others in the text.
    app->set_help_flag ("--help", "print this text");
    // Takes any number of names, which parseOptions() counts afterwards; the empty group hides
    // them from the help text.
    app->add_option ("files", line.files)->group ("");
    return app;
}
} // namespace

// Looks for folders, so a plain file of the bundle's name is passed over. The result may not
// exist: with no bundle anywhere it is still the user's path, which gives a later error message a
// place to name.
juce::File PluginSearch::find() const
{
    const auto users = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (usersBundle);
    juce::Array<juce::File> candidates { users, juce::File (systemBundle) };

    if (buildBundle)
        candidates.insert (0, *buildBundle);

    for (const auto& bundle : candidates)
        if (bundle.isDirectory())
            return bundle;

    return users;
}

juce::String usage (const PluginSearch& search)
{
    // Nothing is parsed into it, but the defaults in the text are read from it.
    CommandLine unused;
    return makeParser (unused, search, false)->help();
}

RenderOptions parseOptions (const juce::StringArray& arguments, const PluginSearch& search)
{
    // Reads the raw arguments, as no parser exists yet, in both spellings: "--out-dir DIR" and
    // "--out-dir=DIR".
    const auto batch = std::any_of (arguments.begin(), arguments.end(),
                                    [] (const auto& a) { return a == "--out-dir" || a.startsWith ("--out-dir="); });

    // In a batch the word after --picture would be taken for an input; a picture's name is a mistake.
    for (int i = 0; batch && i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--picture" && arguments[i + 1].endsWithIgnoreCase (".png"))
            refuse ("--picture takes no file name with --out-dir, where each picture is DIR/IN.png: " + arguments[i + 1]);

    CommandLine line;
    const auto parser = makeParser (line, search, batch);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed;

    for (int i = arguments.size(); --i >= 0;)
        reversed.push_back (arguments[i].toStdString());

    try
    {
        parser->parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // CallForHelp is itself a ParseError, so its catch has to stand first, or --help would end
        // in refuse(). On this return the plug-in and the files are left unset.
        line.options.helpWanted = true;
        return line.options;
    }
    catch (const CLI::ParseError& e)
    {
        refuse (e.what());
    }

    auto& options = line.options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto given = [&parser] (const std::string& name) { return parser->count (name) > 0; };
    // The search runs only without --plugin; a path given is taken without looking whether it
    // exists.
    options.plugin = given ("--plugin") ? cwd.getChildFile (juce::String (line.plugin)) : search.find();

    if (batch)
    {
        if (line.files.empty())
            refuse ("--out-dir needs at least one IN.mid (see --help)");

        // Setting the folder is what makes isBatch() true. input, output and picture stay empty in
        // a batch, as inputs does in a single render.
        options.outputFolder = cwd.getChildFile (juce::String (line.outputFolder));

        for (const auto& name : line.files)
            options.inputs.add (cwd.getChildFile (juce::String (name)));

        return options;
    }

    if (given ("--jobs"))
        refuse ("--jobs is for batches, with --out-dir (see --help)");

    // Also what makes the two indexed reads of line.files below valid.
    if (line.files.size() != 2)
        refuse ("expected IN.mid and OUT.wav, got " + juce::String (line.files.size()) + " file name"
                + (line.files.size() == 1 ? "" : "s") + " (see --help)");

    if (given ("--picture"))
        options.picture = cwd.getChildFile (juce::String (line.picture));

    options.input = cwd.getChildFile (juce::String (line.files[0]));
    options.output = cwd.getChildFile (juce::String (line.files[1]));

    return options;
}
} // namespace quintarelo::render
