// The Python module quintarelo: Standard MIDI Files rendered in-process into NumPy arrays, on the
// renderer's own path from a schedule to samples (PlaySchedule.h), and the onsets of their notes
// as the renderer lists them (NoteOnsets.h).

#include "ModuleBundle.h"
#include "NoteOnsets.h"
#include "PlaySchedule.h"
#include "ProcessInstruments.h"
#include "RenderFailure.h"
#include "RenderedChannels.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace py = pybind11;

namespace quintarelo::python
{
namespace
{
// A file that could not be opened: raised as the OSError of its errno, FileNotFoundError for
// one that is missing.
struct FileFailure : std::exception
{
    FileFailure (int errorNumber, std::string pathAsGiven) : error (errorNumber), path (std::move (pathAsGiven)) {}

    const char* what() const noexcept override { return std::strerror (error); }

    int error;
    std::string path;
};

// A path given as str, bytes or os.PathLike, as the bytes the system calls take.
std::string pathOf (const py::handle& path)
{
    const auto os = py::module_::import ("os");
    return os.attr ("fsencode") (os.attr ("fspath") (path)).cast<std::string>();
}

// What the midi argument gives: a MIDI file's bytes, or the file to read them from.
struct MidiInput
{
    std::optional<juce::MemoryBlock> bytes;
    render::FileArgument file;

    // As the renderer's messages name the file.
    juce::String name() const { return bytes ? juce::String ("the bytes given") : file.name(); }

    // The bytes, read without the GIL.
    juce::MemoryBlock read() const
    {
        if (bytes)
            return *bytes;

        const auto descriptor = ::open (file.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

        if (descriptor < 0)
            throw FileFailure (errno, file.given());

        const juce::ScopeGuard closing { [descriptor] { ::close (descriptor); } };
        struct stat status = {};

        if (::fstat (descriptor, &status) == 0 && S_ISDIR (status.st_mode))
            throw FileFailure (EISDIR, file.given());

        return render::readMidiInput (descriptor);
    }
};

// bytes, or anything else that lends its bytes (bytearray, memoryview, a NumPy array of bytes),
// is a file's contents; str and os.PathLike are its path.
MidiInput midiInputOf (const py::object& midi)
{
    if (! py::isinstance<py::str> (midi) && PyObject_CheckBuffer (midi.ptr()))
    {
        // Through bytes(), which takes a buffer's bytes in order however it lays them out.
        const auto contents = py::module_::import ("builtins").attr ("bytes") (midi).cast<std::string>();
        return { juce::MemoryBlock (contents.data(), contents.size()), {} };
    }

    return { std::nullopt, render::FileArgument::toRead (pathOf (midi)) };
}

// The bundle to play: the one plugin names, else the one the module finds.
render::FileArgument bundleOf (const py::object& plugin)
{
    if (plugin.is_none())
        return modulePluginSearch().bundle();

    auto bundle = render::FileArgument::toRead (pathOf (plugin));
    struct stat status = {};

    if (::stat (bundle.path().c_str(), &status) != 0 && errno == ENOENT)
        throw FileFailure (ENOENT, bundle.given());

    return bundle;
}

void check (const char* name, double value, render::OptionRange range)
{
    if (! range.holds (value))
        throw py::value_error (name + (" " + juce::String (value) + " is out of range (" + juce::String (range.low) + " to " + juce::String (range.high) + ")").toStdString());
}

render::NoteMap noteMapOf (const std::optional<std::string>& map)
{
    if (map && *map != "gm")
        throw py::value_error ("map is None or \"gm\", not \"" + *map + "\"");

    return map ? render::NoteMap::generalMidi : render::NoteMap::asWritten;
}

// The options as the program's options hold them, checked as it checks them.
render::RenderOptions optionsOf (int sampleRate, int block, bool fixedBlocks, std::optional<double> tail, double gainDecibels,
                                 const std::optional<std::string>& map)
{
    check ("sample_rate", sampleRate, render::sampleRates);
    check ("block", block, render::blockSizes);

    if (tail)
        check ("tail", *tail, render::tailsInSeconds);

    check ("gain_db", gainDecibels, render::gainsInDecibels);

    render::RenderOptions options;
    options.sampleRate = sampleRate;
    options.blockSize = block;
    options.fixedBlocks = fixedBlocks;
    options.tailSeconds = tail;
    options.gainDecibels = gainDecibels;
    options.noteMap = noteMapOf (map);
    return options;
}

py::array_t<float> renderMidi (const py::object& midi, int sampleRate, int block, bool fixedBlocks, std::optional<double> tail, double gainDecibels,
                               const std::optional<std::string>& map, const py::object& plugin)
{
    const auto options = optionsOf (sampleRate, block, fixedBlocks, tail, gainDecibels, map);
    const auto input = midiInputOf (midi);
    auto& bundle = openBundle (bundleOf (plugin));
    std::optional<RenderedChannels> rendered;

    {
        const py::gil_scoped_release released;
        const render::MidiSchedule schedule (input.read(), input.name(), sampleRate);
        auto& instrument = instrumentFor (bundle, sampleRate, block);
        const auto length = render::lengthToRender (schedule, options.tailSeconds, sampleRate);

        // Room for a tail of 2 s to begin with, where the render plays on until it is silent.
        rendered.emplace (instrument.getNumOutputChannels(), length.isFixed() ? length.leastFrames : length.leastFrames + 2 * sampleRate);
        render::DroppedNotes dropped;
        render::playSchedule (
            instrument, schedule, options, [&rendered] (int numFrames) { return rendered->next (numFrames); }, [] (const auto&) {}, dropped);
    }

    const auto shape = std::vector<py::ssize_t> { rendered->getNumChannels(), (py::ssize_t) rendered->getNumFrames() };
    auto* samples = rendered->release();
    return py::array_t<float> (shape, samples, py::capsule (samples, [] (void* owned) { std::free (owned); }));
}

// The structured type of onsets' rows: the fields the renderer's table names, in its order, each
// aligned as in a C struct, so that a field's column is an array of whole strides (which
// torch.from_numpy takes).
py::dtype onsetType()
{
    const auto drum = "<U" + std::to_string (render::longestDrumName());
    const std::string formats[] { "<i8", "<f8", "<i2", "<i2", "<i2", "<i2", drum, "<f4" };
    py::list fields;

    for (size_t i = 0; i < std::size (formats); ++i)
        fields.append (py::make_tuple (render::onsetFields[i], formats[i]));

    return py::module_::import ("numpy").attr ("dtype") (fields, py::arg ("align") = true);
}

template <typename Value>
void put (char* row, size_t offset, Value value)
{
    std::memcpy (row + offset, &value, sizeof (value));
}

py::array listOnsets (const py::object& midi, int sampleRate, const std::optional<std::string>& map)
{
    check ("sample_rate", sampleRate, render::sampleRates);
    const auto noteMap = noteMapOf (map);
    const auto input = midiInputOf (midi);
    std::vector<render::NoteOnset> found;

    {
        const py::gil_scoped_release released;
        found = render::noteOnsets (render::MidiSchedule (input.read(), input.name(), sampleRate), noteMap);
    }

    const auto type = onsetType();
    py::array rows (type, std::vector<py::ssize_t> { (py::ssize_t) found.size() });
    const auto fields = type.attr ("fields");
    size_t offsets[std::size (render::onsetFields)];

    for (size_t i = 0; i < std::size (offsets); ++i)
        offsets[i] = fields[render::onsetFields[i]].cast<py::tuple>()[1].cast<size_t>();

    auto* row = static_cast<char*> (rows.mutable_data());
    std::memset (row, 0, found.size() * (size_t) type.itemsize());

    for (const auto& onset : found)
    {
        put (row, offsets[0], (std::int64_t) onset.frame);
        put (row, offsets[1], onset.secondsAt (sampleRate));

        for (const auto& [field, value] : { std::pair (2, onset.key), std::pair (3, onset.channel), std::pair (4, onset.velocity), std::pair (5, onset.slot) })
            put (row, offsets[field], (std::int16_t) value);

        // NumPy's text holds each character in 32 bits.
        const auto* drum = render::drumOf (onset.slot);

        for (size_t c = 0; drum[c] != 0; ++c)
            put (row, offsets[6] + 4 * c, (char32_t) drum[c]);

        put (row, offsets[7], onset.gain);
        row += type.itemsize();
    }

    return rows;
}

void translateFailures (std::exception_ptr failure)
{
    try
    {
        if (failure)
            std::rethrow_exception (failure);
    }
    catch (const render::RenderFailure& refused)
    {
        PyErr_SetString (PyExc_ValueError, refused.what());
    }
    catch (const FileFailure& unopened)
    {
        const auto path = py::reinterpret_steal<py::object> (PyUnicode_DecodeFSDefaultAndSize (unopened.path.data(), (Py_ssize_t) unopened.path.size()));
        errno = unopened.error;
        PyErr_SetFromErrnoWithFilenameObject (PyExc_OSError, path.ptr());
    }
}
} // namespace
} // namespace quintarelo::python

PYBIND11_MODULE (quintarelo, module)
{
    using namespace quintarelo::python;

    module.doc() = "Quintarelo's drum kit played in-process: MIDI files into NumPy arrays, and where each note sounds.";
    module.attr ("__version__") = QUINTARELO_VERSION;
    py::register_exception_translator (translateFailures);

    module.def ("render", &renderMidi,
                "render(midi, *, sample_rate=44100, block=512, fixed_blocks=False, tail=None, gain_db=0.0, map=None, plugin=None)\n\n"
                "Plays a Standard MIDI File (a path, or the file's bytes) through the instrument, as quintarelo-render does with\n"
                "--bits 32, and returns its samples as float32, shape (channels, frames). The options mean what the program's mean:\n"
                "--rate, --block, --fixed-blocks, --tail (None: until the instrument is silent), --gain, --map (\"gm\") and --plugin.",
                py::arg ("midi"), py::kw_only(), py::arg ("sample_rate") = 44100, py::arg ("block") = 512, py::arg ("fixed_blocks") = false,
                py::arg ("tail") = py::none(), py::arg ("gain_db") = 0.0, py::arg ("map") = py::none(), py::arg ("plugin") = py::none());

    module.def ("onsets", &listOnsets,
                "onsets(midi, *, sample_rate=44100, map=None)\n\n"
                "Every note-on of the file that sounds, in time order, as a structured array: its frame and its time in seconds in\n"
                "render's output at the rate, its key, channel (1 to 16) and velocity, and the kit's slot, drum and gain it plays.\n"
                "As quintarelo-render --onsets lists them.",
                py::arg ("midi"), py::kw_only(), py::arg ("sample_rate") = 44100, py::arg ("map") = py::none());
}
