/*
 * Turns the program's argument words into one RenderOptions, or throws a RenderFailure that says
 * what is wrong with them. parseOptions first looks at the raw words, because whether --out-dir is
 * among them decides how the parser is built. makeParser then ties the options to the fields of a
 * CommandLine, and its validators clean and bound single values as CLI11 stores them. Rules that
 * span several options come after the parse, and the audio format is settled last, from the
 * finished outputs, bits and rate. usage builds the same parser only to print its help.
 */
#include "CommandLine.h"

#include "EscapedName.h"
#include "FlacFileWriter.h"
#include "OutputDestination.h"
#include "RenderRecord.h"
#include "StandardStreams.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
[[noreturn]] void refuse (const juce::String& message) { throw RenderFailure (message, usageExitStatus); }

std::string text (double number) { return juce::String (number).toStdString(); }

// Hand-written: CLI11 reads numbers as strtoll and strtold do, so it takes "0x2000", and "010" as
// 8, for a whole number, and "nan", "inf" and "1e2" for a number, and its range check lets nan
// through. The options take plain decimals; a whole number loses its leading zeros before CLI11
// reads it.
CLI::Validator plainNumber (bool wholeNumber)
{
    // CLI11 takes an empty result for approval and any other for the error message. The value
    // comes by reference, so the validator can also hand on a rewritten one.
    return { [wholeNumber] (std::string& value) -> std::string {
                const auto trimmed = escapedName (value).trim();
                const auto negative = trimmed.startsWithChar ('-');
                const auto digits = trimmed.substring (negative ? 1 : 0);

                // With no point both searches give -1 and agree, while "1.2.3" gives 1 and 3 and
                // is refused. An empty value, a lone "-" and a leading "+" fail too.
                if (digits.isEmpty() || ! digits.containsOnly (wholeNumber ? "0123456789" : "0123456789.")
                    || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.') || digits == ".")
                    return "wants " + std::string (wholeNumber ? "a whole number" : "a number") + ", not \"" + value + "\"";

                // As a whole number "-010" becomes "-10", and "000", which trims to nothing,
                // becomes "0".
                const auto zerosLeft = digits.trimCharactersAtStart ("0");
                value = wholeNumber ? (negative ? "-" : "") + (zerosLeft.isEmpty() ? juce::String ("0") : zerosLeft).toStdString()
                                    : trimmed.toStdString();
                return {};
            },
             "" };
}

CLI::Validator within (double low, double high)
{
    // Both ends belong to the range. getDoubleValue makes 0 of text that is no number, so this
    // must run after plainNumber has vouched for the value.
    return { [=] (std::string& value) -> std::string {
                const auto number = juce::String (value).getDoubleValue();
                return number >= low && number <= high ? "" : value + " is out of range (" + text (low) + " to " + text (high) + ")";
            },
             "" };
}

// CLI11 would read "--force=no" as false.
const CLI::Validator takesNoValue { [] (std::string& value) { return value == "true" ? std::string() : std::string ("takes no value"); }, "" };

// The usage lines first, which the man page takes for its synopsis, then the description, the
// options and what holds for all of them, which help2man keeps in the man page's options.
class UsageFormatter : public CLI::Formatter
{
public:
    UsageFormatter() { column_width (22); }

    std::string make_help (const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        return "Usage: quintarelo-render [options] IN.mid OUT.wav\n"
               "   or: quintarelo-render [options] IN.mid... --out-dir DIR\n"
               "   or: quintarelo-render [options] --files-from LIST --out-dir DIR\n"
               + app->get_description() + "\n" + make_groups (app, mode) + make_footer (app);
    }
};

// What the command line holds before it is checked as a whole.
struct CommandLine
{
    RenderOptions options;
    std::string plugin, picture, onsets, outputFolder, format, map, inputList, shard;
    bool nulSeparated = false;
    // Kept apart from options.tailSeconds, since 0 alone would not tell "--tail 0" from no --tail;
    // parseOptions copies it only when the option was given.
    double tailSeconds = 0.0;
    // The words that belong to no option: IN.mid and OUT.wav in a single render, only inputs in a
    // batch.
    std::vector<std::string> files;
};

// "-" is standard input; any other name a file to read, relative to the working folder.
FileArgument inputArgument (const std::string& name)
{
    return name == "-" ? FileArgument::standardInput() : FileArgument::toRead (name);
}

// "-" is standard output; any other name a file to write.
FileArgument outputArgument (const std::string& name)
{
    return name == "-" ? FileArgument::standardOutput() : FileArgument::toWrite (name);
}

// Refuses a name for a standard stream that was closed when the process started: "-", or a link
// that leads to one of its descriptors (/dev/stdout), which now holds /dev/null.
void refuseClosedStream (const FileArgument& file, int standardDescriptor)
{
    // Holds no value where the name leads to no descriptor of this process, and such a file
    // passes.
    const auto descriptor = file.isStandardStream() ? std::optional (standardDescriptor) : ownDescriptorNamedBy (file.given());

    if (! descriptor || ! wasClosedAtStart (*descriptor))
        return;

    // Indexed by descriptor number, so the order must stay 0, 1, 2.
    constexpr const char* streams[] { "standard input", "standard output", "standard error" };
    refuse ((file.isStandardStream() ? juce::String ("-") : escapedName (file.given())) + " names " + streams[*descriptor]
            + ", which was closed: nothing could " + (*descriptor == STDIN_FILENO ? "be read from it" : "receive what is written into it"));
}

// A batch's output folder, named as the kernel resolves it; one line for the whole batch, before
// any input is read, where it is none.
FileArgument outputFolderArgument (const std::string& name)
{
    auto folder = FileArgument::toRead (name);
    struct stat status = {};

    if (::stat (folder.path().c_str(), &status) != 0)
        refuse ("--out-dir " + folder.name() + ": no such folder");

    if (! S_ISDIR (status.st_mode))
        refuse ("--out-dir " + folder.name() + ": not a folder");

    return folder;
}

// CLI11 takes "--gain=" for an empty value, or for no value and the next word for it.
void refuseEmptyValues (const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments)
    {
        // Words after "--" are file names, even one that looks like "--gain=".
        if (argument == "--")
            return;

        // Four characters is the least that can hold a name, as in "--x="; a bare "--=" is left to
        // CLI11.
        if (argument.size() > 3 && argument.rfind ("--", 0) == 0 && argument.back() == '=')
        {
            const auto option = escapedName (argument.substr (0, argument.size() - 1));
            refuse (option + "= gives an empty value: give " + option + "=VALUE or " + option + " VALUE");
        }
    }
}

// Shared by the check of --format, the lookup of its word in parseOptions and formatNamedBy's
// search, so the three know the same formats.
const std::map<std::string, SampleFileFormat> formatsByName { { "wav", SampleFileFormat::wav }, { "flac", SampleFileFormat::flac } };

// K/N, both plain decimals, K below N.
CLI::Validator shareOfN()
{
    return { [] (std::string& value) -> std::string {
                const auto text = escapedName (value);
                // Splits at the first slash: "1/2/3" gives "1" and "2/3", and the second part then
                // fails isNumber.
                const auto index = text.upToFirstOccurrenceOf ("/", false, false), count = text.fromFirstOccurrenceOf ("/", false, false);
                // Seven digits at most keep getIntValue far from overflowing an int.
                const auto isNumber = [] (const juce::String& s) { return s.isNotEmpty() && s.length() <= 7 && s.containsOnly ("0123456789"); };

                if (! text.containsChar ('/') || ! isNumber (index) || ! isNumber (count))
                    return "wants K/N, such as 0/4, not \"" + value + "\"";

                if (count.getIntValue() < 1 || count.getIntValue() > maxShards)
                    return "N is out of range (1 to " + std::to_string (maxShards) + ") in " + value;

                // Shares count from 0, so with N = 4 the last is 3/4 and "4/4" is refused.
                if (index.getIntValue() >= count.getIntValue())
                    return "K must be below N (from 0 to N - 1), not " + value;

                return {};
            },
             "" };
}

// The one description of the options, which both reads the command line and prints --help. In a
// batch --picture names no file.
std::unique_ptr<CLI::App> makeParser (CommandLine& line, const PluginSearch& search, bool batch)
{
    auto app = std::make_unique<CLI::App> ("Plays a Standard MIDI File (format 0 or 1) through a VST 3 instrument into a WAV or FLAC file\n"
                                           "(OUT.flac); \"-\" as IN.mid reads standard input, as OUT.wav writes standard output. The other\n"
                                           "forms render every IN.mid into DIR/IN.wav, several files at once, each on its own instance.",
                                           "quintarelo-render");
    app->formatter (std::make_shared<UsageFormatter>());
    app->footer ("An option's value may also follow it after an equals sign, as in --rate=48000. Given twice,\n"
                 "an option takes its last value.");
    auto& options = line.options;

    // Given twice, an option's last value counts.
    const auto valueOption = [&app] (const std::string& name, auto& value, const std::string& description, const std::string& valueName) {
        return app->add_option (name, value, description)->type_name (valueName)->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    };

    const auto numberOption = [&valueOption] (const std::string& name, auto& value, const std::string& description, const std::string& valueName,
                                              OptionRange range, const std::string& defaultValue) {
        // The type of the bound variable decides what is accepted: line.tailSeconds, a double, may
        // have a decimal point, an integer may not. CLI11 runs a transform ahead of the checks, so
        // within sees the cleaned text.
        valueOption (name, value, description + ", " + text (range.low) + " to " + text (range.high) + " (default: " + defaultValue + ")", valueName)
            ->transform (plainNumber (std::is_integral_v<std::remove_reference_t<decltype (value)>>))
            ->check (within (range.low, range.high));
    };

    const auto hostsFolders = "~/" + std::string (usersBundle) + (search.buildBundle ? ", else " : ",\nelse ") + systemBundle;
    valueOption ("--plugin", line.plugin,
                 "the instrument (default: " + (search.buildBundle ? "the Quintarelo bundle of the build,\nelse " + hostsFolders : hostsFolders) + ")",
                 "PATH.vst3");
    // The default shown is the field's own starting value, read before anything is parsed, so
    // --help follows a change in RenderOptions by itself.
    numberOption ("--rate", options.sampleRate, "sample rate", "HZ", sampleRates, text (options.sampleRate));
    numberOption ("--block", options.blockSize, "the most frames a processing block holds; blocks also end where events\nfall, so that each sounds at its own frame", "FRAMES", blockSizes, text (options.blockSize));
    app->add_flag ("--fixed-blocks", options.fixedBlocks,
                   "play blocks of --block frames each, every event at its offset in its block,\nas a host at that buffer size does")
        ->check (takesNoValue);
    numberOption ("--tail", line.tailSeconds, "time rendered after the last MIDI event", "SECONDS", tailsInSeconds,
                  "until\nthe instrument has been silent for " + text (silenceThatEndsARender) + " s, ending where the silence began,\nat most "
                      + text (longestTailSeconds) + " s");

    const std::vector<int> bitDepths { 16, 24, 32 };
    // "016" becomes "16" before IsMember compares it. The empty description keeps CLI11 from
    // adding its own list of values to the help, which shows 16|24|32 already.
    valueOption ("--bits", options.bits, "sample format; 32 is floating point, in WAV only (default: " + text (options.bits) + ")", "16|24|32")
        ->transform (plainNumber (true))
        ->check (CLI::IsMember (bitDepths).description (""));
    // IsMember tests the map's keys and line.format keeps the word as text, which parseOptions
    // later looks up in the same map.
    valueOption ("--format", line.format,
                 "the audio's format where no name says it: standard output, a FIFO or a\ncharacter device, and the files of --out-dir (default: wav)",
                 "wav|flac")
        ->check (CLI::IsMember (formatsByName).description (""));
    numberOption ("--gain", options.gainDecibels, "gain applied to the output, in dB", "DB", gainsInDecibels, "0");
    valueOption ("--map", line.map,
                 "gm: play channel 10's General MIDI percussion keys on the drums recorded\nfrom them, and drop every other note (default: every note as written)",
                 "gm")
        ->check (CLI::IsMember ({ "gm" }).description (""));

    const std::string picture = "also draw the waveform into a PNG (with --out-dir: --picture, into\nDIR/IN.png)";

    // In a batch inputs can follow --picture directly; declared with a value, it would swallow the
    // first of them. --onsets below splits the same way.
    if (batch)
        app->add_flag ("--picture", options.picturesWanted, picture)->check (takesNoValue);
    else
        valueOption ("--picture", line.picture, picture, "OUT.png");

    const std::string onsets = "also list where each note sounds and what it plays, as tab-separated values\n(with --out-dir: --onsets, into DIR/IN.tsv)";

    if (batch)
        app->add_flag ("--onsets", options.onsetsWanted, onsets)->check (takesNoValue);
    else
        valueOption ("--onsets", line.onsets, onsets, "OUT.tsv");

    app->add_flag ("--force", options.force, "replace OUT.wav (and OUT.png, OUT.tsv) if they exist")->check (takesNoValue);
    app->add_flag ("--skip-existing", options.skipExisting, "keep the outputs that exist, made with these options, and write the\nothers, to resume a batch")->check (takesNoValue);
    app->add_flag ("--quiet", options.quiet, "print only errors and warnings: no summary lines, no progress bar")->check (takesNoValue);
    valueOption ("--out-dir", line.outputFolder, "render every IN.mid given into DIR, a folder that exists", "DIR");
    valueOption ("--files-from", line.inputList,
                 "with --out-dir, render the files LIST names too, one path a line (\"-\":\nstandard input); blank lines are passed over",
                 "LIST");
    app->add_flag ("--null", line.nulSeparated, "with --files-from, each name in LIST ends in a NUL byte, not a line's end,\nas find -print0 writes them")
        ->check (takesNoValue);
    valueOption ("--shard", line.shard, "with --out-dir, render only the K-th of N fixed shares of the inputs\n(K from 0 to N - 1): those at K, K + N, K + 2N... in the list", "K/N")
        ->check (shareOfN());
    numberOption ("--jobs", options.jobs, "with --out-dir, files rendered at once", "N", { 1, maxRenderJobs }, "one per core");

    // Last, after the others in the text.
    app->set_version_flag ("-V,--version", versionLine().toStdString(), "print the version");
    app->set_help_flag ("-h,--help", "print this text");
    // Collects the words that are neither an option nor an option's value. The empty group hides
    // it from --help, where the usage lines name the files.
    app->add_option ("files", line.files)->group ("");
    return app;
}
} // namespace

juce::String usage (const PluginSearch& search)
{
    // Never parsed into, but the parser holds references to its fields, so it must exist while the
    // help is made. The false asks for the single render's form, in which --picture and --onsets
    // show their file names.
    CommandLine unused;
    return makeParser (unused, search, false)->help();
}

std::optional<SampleFileFormat> formatNamedBy (const FileArgument& file)
{
    // Lower case makes "OUT.FLAC" match. A name that is only ".wav" has no extension by
    // std::filesystem's rule, so it names no format.
    const auto extension = escapedName (std::filesystem::path (file.fileName()).extension().string()).toLowerCase();

    for (const auto& [name, format] : formatsByName)
        if (extensionOf (format) == extension)
            return format;

    return {};
}

void refuseUnnamedFormat (const FileArgument& output)
{
    if (! output.isStandardStream() && ! formatNamedBy (output) && ! namesAStream (output.path()))
        refuse (output.name() + ": the output's name must end in .wav or .flac");
}

namespace
{
// The one place the audio's format is decided: the name of a single render's output, which must
// not contradict --format, or else --format, or else WAV; refused where it cannot hold the bits
// or the rate. A name that says neither format is for a stream, which renderOne checks once the
// outputs are known not to be inputs.
SampleFileFormat chosenFormat (std::optional<SampleFileFormat> given, const std::string& givenName, const RenderOptions& options)
{
    auto format = given.value_or (SampleFileFormat::wav);

    // Stays empty in a batch or on standard output, where no name decides and the format from
    // above stands.
    if (const auto named = options.isBatch() || options.output.isStandardStream() ? std::nullopt : formatNamedBy (options.output))
    {
        if (given && *given != *named)
            refuse ("--format " + juce::String (givenName) + " contradicts the name " + escapedName (options.output.fileName()));

        format = *named;
    }

    // Tested on the settled format, so "--bits 32" with OUT.flac is refused just as "--bits 32
    // --format flac" is.
    if (format == SampleFileFormat::flac && options.bits == 32)
        refuse ("--bits 32 is for WAV: FLAC holds 16 or 24 bits");

    if (format == SampleFileFormat::flac && ! FlacFileWriter::canWrite ({ (double) options.sampleRate, 2, options.bits }))
        refuse ("--rate " + juce::String (options.sampleRate) + " cannot be written as FLAC, which names rates past 65535 Hz in tens of Hz");

    return format;
}
} // namespace

RenderOptions parseOptions (const std::vector<std::string>& arguments, const PluginSearch& search)
{
    refuseEmptyValues (arguments);

    // Found in the raw words because makeParser must know it beforehand. Both spellings count,
    // "--out-dir DIR" and "--out-dir=DIR"; rfind with position 0 matches only at the start of the
    // word.
    const auto batch = std::any_of (arguments.begin(), arguments.end(),
                                    [] (const auto& a) { return a == "--out-dir" || a.rfind ("--out-dir=", 0) == 0; });

    // In a batch the word after --picture or --onsets would be taken for an input; a file's name
    // there is a mistake.
    for (size_t i = 0; batch && i + 1 < arguments.size(); ++i)
    {
        // Only a word ending in .png, in upper or lower case, is taken for the mistake; "--picture
        // song.mid" goes on with song.mid as an input.
        if (arguments[i] == "--picture" && escapedName (arguments[i + 1]).endsWithIgnoreCase (".png"))
            refuse ("--picture takes no file name with --out-dir, where each picture is DIR/IN.png: " + escapedName (arguments[i + 1]));

        if (arguments[i] == "--onsets" && escapedName (arguments[i + 1]).endsWithIgnoreCase (".tsv"))
            refuse ("--onsets takes no file name with --out-dir, where each list is DIR/IN.tsv: " + escapedName (arguments[i + 1]));
    }

    // Declared before the parser, which writes into its fields by reference, and so destroyed
    // after it.
    CommandLine line;
    const auto parser = makeParser (line, search, batch);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed (arguments.rbegin(), arguments.rend());

    // CLI11 throws its calls for help and version as kinds of ParseError, so their handlers must
    // stand before the general one.
    try
    {
        parser->parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // Returns with the rest unchecked and no plug-in chosen, so a caller must look at
        // helpWanted and versionWanted before any other field.
        line.options.helpWanted = true;
        return line.options;
    }
    catch (const CLI::CallForVersion&)
    {
        line.options.versionWanted = true;
        return line.options;
    }
    catch (const CLI::ParseError& e)
    {
        // Its lines quote the arguments, whatever their bytes.
        refuse (escapedName (e.what()));
    }

    auto& options = line.options;
    // Tells an option that was given from one left at its default. The name must be one makeParser
    // declares, as CLI11 throws for an unknown one.
    const auto given = [&parser] (const std::string& name) { return parser->count (name) > 0; };
    options.plugin = given ("--plugin") ? FileArgument::toRead (line.plugin) : search.bundle();

    // The parser lets only "gm" through, so that the option was given says enough.
    if (given ("--map"))
        options.noteMap = NoteMap::generalMidi;

    if (given ("--tail"))
        options.tailSeconds = line.tailSeconds;

    if (options.force && options.skipExisting)
        refuse ("--force replaces what --skip-existing keeps: give one of them");

    if (batch)
    {
        // The inputs may all come from the list, so an empty files is an error only without one.
        if (line.files.empty() && ! given ("--files-from"))
            refuse ("--out-dir needs at least one IN.mid, or --files-from LIST (see --help)");

        if (std::find (line.files.begin(), line.files.end(), "-") != line.files.end())
            refuse ("- (standard input) cannot be rendered with --out-dir, which names each output after its input");

        if (line.nulSeparated && ! given ("--files-from"))
            refuse ("--null says how --files-from LIST ends its names: give it with --files-from");

        options.outputFolder = outputFolderArgument (line.outputFolder);

        for (const auto& name : line.files)
            options.inputs.push_back (FileArgument::toRead (name));

        if (given ("--files-from"))
        {
            // Here "-" is allowed, unlike among the inputs: the list gives the names that the
            // outputs need.
            options.inputList = inputArgument (line.inputList);
            options.listSeparator = line.nulSeparated ? ListSeparator::nul : ListSeparator::newLine;
            // The closed stream now leads to /dev/null, which would read as an empty list.
            refuseClosedStream (options.inputList, STDIN_FILENO);
        }

        if (given ("--shard"))
        {
            // shareOfN has checked both parts, so "2/4" gives exactly 2 and 4.
            const auto shard = juce::String (line.shard);
            options.shard = { shard.upToFirstOccurrenceOf ("/", false, false).getIntValue(), shard.fromFirstOccurrenceOf ("/", false, false).getIntValue() };
        }
    }
    else
    {
        // Comes before the count of files, so that "--jobs 4" with three inputs is told of the
        // missing --out-dir and not of a wrong number of names. --skip-existing is not listed, as
        // a single render honours it too.
        for (const auto* batchOnly : { "--jobs", "--files-from", "--null", "--shard" })
            if (given (batchOnly))
                refuse (juce::String (batchOnly) + " is for batches, with --out-dir (see --help)");

        if (line.files.size() != 2)
            refuse ("expected IN.mid and OUT.wav, got " + juce::String (line.files.size()) + " file name"
                    + (line.files.size() == 1 ? "" : "s") + " (see --help)");

        options.input = inputArgument (line.files[0]);
        options.output = outputArgument (line.files[1]);

        if (given ("--picture"))
            options.picture = outputArgument (line.picture);

        if (given ("--onsets"))
            options.onsets = outputArgument (line.onsets);

        refuseClosedStream (options.input, STDIN_FILENO);

        // STDOUT_FILENO counts only for "-"; a name such as /dev/stderr is judged by the
        // descriptor it leads to.
        for (const auto& output : { options.output, options.picture, options.onsets })
            refuseClosedStream (output, STDOUT_FILENO);
    }

    // Last, as chosenFormat reads the outputs, bits and rate set above. The lookup with at cannot
    // throw here: the parser refused words that are not keys of the map.
    options.format = chosenFormat (given ("--format") ? std::optional (formatsByName.at (line.format)) : std::nullopt, line.format, options);
    return options;
}
} // namespace quintarelo::render
