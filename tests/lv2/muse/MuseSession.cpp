// Writes a MusE session that plays a Standard MIDI File's notes on an LV2 instrument:
//   quintarelo_muse_session MIDI_FILE URI LV2_FOLDER FOLDER
// FOLDER/project.med is the project: the instrument, found by its URI, as a synth whose stereo
// output goes to MusE's "Out 1", and a MIDI track on it for each channel of the file, holding that
// channel's notes at the file's ticks. FOLDER/home is a HOME for MusE: its configuration finds LV2
// bundles in LV2_FOLDER alone, counts ticks in the file's division, and asks nothing at start-up,
// so that no dialog waits for a person. play_through_muse.sh runs MusE on them.
//
// MusE reads the notes of a track as note events with a length, on the track's channel, so a
// note-on is written with its note-off; anything else in the file plays no part for a drum
// instrument and is left out. Files of SMPTE time or of more than one tempo are refused.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

namespace
{
// The JACK server's rate, which play_through_muse.sh starts it at: with a project of another rate,
// MusE does not get ready.
constexpr int sampleRate = 48000;

// What a project of MusE 4.1's own says it is: with a newer number, MusE warns and does not get ready.
constexpr auto museVersion = "3.3";

// The end of time in MusE's tempo list: a tempo is filed under the tick where it stops.
constexpr auto endOfTime = "21474837";

// A child element of the given tag holding one value.
template <typename Value>
void addValue (juce::XmlElement& parent, const char* tag, Value value)
{
    parent.createNewChildElement (tag)->addTextElement (juce::String (value));
}

struct Note
{
    int tick, length, pitch, velocity;
};

struct Song
{
    int division = 0;
    int microsecondsPerBeat = 500000; // 120 beats a minute, as a file without a tempo plays
    int lastTick = 0;
    std::map<int, std::vector<Note>> notesOfChannel;
};

bool readSong (const juce::File& file, Song& song)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (! in.openedOk() || ! midi.readFrom (in, false))
    {
        std::cerr << "cannot read " << file.getFullPathName() << " as a Standard MIDI File\n";
        return false;
    }

    if ((song.division = midi.getTimeFormat()) <= 0)
    {
        std::cerr << file.getFullPathName() << " counts SMPTE time, which a MusE project cannot hold\n";
        return false;
    }

    juce::MidiMessageSequence tempi;
    midi.findAllTempoEvents (tempi);

    if (tempi.getNumEvents() > 1 || (tempi.getNumEvents() == 1 && tempi.getEventTime (0) > 0))
    {
        std::cerr << file.getFullPathName() << " changes its tempo, which this session does not follow\n";
        return false;
    }

    if (tempi.getNumEvents() == 1)
        song.microsecondsPerBeat = (int) std::lround (tempi.getEventPointer (0)->message.getTempoSecondsPerQuarterNote() * 1.0e6);

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        auto track = *midi.getTrack (t);
        track.updateMatchedPairs();

        for (const auto* event : track)
        {
            const auto& message = event->message;
            const auto tick = (int) message.getTimeStamp();
            song.lastTick = std::max (song.lastTick, tick);

            if (! message.isNoteOn())
                continue;

            // A note without an end has no length.
            const auto end = event->noteOffObject != nullptr ? (int) event->noteOffObject->message.getTimeStamp() : tick;
            song.notesOfChannel[message.getChannel()].push_back ({ tick, end - tick, message.getNoteNumber(), message.getVelocity() });
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> projectOf (const Song& song, const juce::String& uri)
{
    auto muse = std::make_unique<juce::XmlElement> ("muse");
    muse->setAttribute ("version", museVersion);
    auto& xml = *muse->createNewChildElement ("song");

    // MusE stops the transport at the song's end, which lies a minute past the file's last event, so
    // that the instrument plays on after it as a host plays a render's tail.
    const auto length = song.lastTick + (int) std::lround (60.0e6 / song.microsecondsPerBeat * song.division);

    addValue (xml, "master", 1); // follows the tempo list
    addValue (xml, "loop", 0);
    addValue (xml, "click", 0);
    addValue (xml, "len", length);
    addValue (xml, "sampleRate", sampleRate);

    auto& output = *xml.createNewChildElement ("AudioOutput");
    addValue (output, "name", "Out 1");
    addValue (output, "channels", 2);

    // The synth listens on MIDI port 0, which the tracks play into.
    auto& synth = *xml.createNewChildElement ("SynthI");
    addValue (synth, "name", "Instrument");
    addValue (synth, "channels", 2);
    addValue (synth, "synthType", "LV2 (synths)");
    addValue (synth, "uri", uri);
    addValue (synth, "port", 0);

    for (const auto& [channel, notes] : song.notesOfChannel)
    {
        auto& track = *xml.createNewChildElement ("miditrack");
        addValue (track, "name", "Channel " + juce::String (channel));
        addValue (track, "device", 0);
        addValue (track, "channel", channel - 1);

        auto& part = *track.createNewChildElement ("part");
        addValue (part, "name", "Channel " + juce::String (channel));
        auto& place = *part.createNewChildElement ("poslen");
        place.setAttribute ("tick", 0);
        place.setAttribute ("len", length);

        for (const auto& note : notes)
        {
            auto& event = *part.createNewChildElement ("event");
            event.setAttribute ("tick", note.tick);
            event.setAttribute ("len", note.length);
            event.setAttribute ("a", note.pitch);
            event.setAttribute ("b", note.velocity);
        }
    }

    auto& route = *xml.createNewChildElement ("Route");
    route.setAttribute ("channel", 0);
    route.setAttribute ("channels", 2);
    route.createNewChildElement ("source")->setAttribute ("name", "Instrument");
    route.createNewChildElement ("dest")->setAttribute ("name", "Out 1");

    auto& tempi = *xml.createNewChildElement ("tempolist");
    tempi.setAttribute ("fix", song.microsecondsPerBeat);
    auto& tempo = *tempi.createNewChildElement ("tempo");
    tempo.setAttribute ("at", endOfTime);
    addValue (tempo, "tick", 0);
    addValue (tempo, "val", song.microsecondsPerBeat);

    return muse;
}

std::unique_ptr<juce::XmlElement> configurationOf (const Song& song, const juce::File& lv2Folder)
{
    auto muse = std::make_unique<juce::XmlElement> ("muse");
    muse->setAttribute ("version", museVersion);
    auto& xml = *muse->createNewChildElement ("configuration");
    addValue (xml, "division", song.division);
    addValue (xml, "pluginLv2PathList", lv2Folder.getFullPathName());
    addValue (xml, "midiSendInit", 0);
    addValue (xml, "warnInitPending", 0);
    addValue (xml, "didYouKnow", 0);
    addValue (xml, "showSplashScreen", 0);
    return muse;
}

bool writeXml (const juce::XmlElement& xml, const juce::File& file)
{
    // MusE's reader stops at the carriage return of JUCE's line ends.
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";

    if (file.getParentDirectory().createDirectory() && xml.writeTo (file, format))
        return true;

    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: quintarelo_muse_session MIDI_FILE URI LV2_FOLDER FOLDER\n";
        return 2;
    }

    const auto fileArgument = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]); };
    const auto folder = fileArgument (4);
    Song song;

    if (! readSong (fileArgument (1), song))
        return 1;

    const bool written = writeXml (*projectOf (song, argv[2]), folder.getChildFile ("project.med"))
                         && writeXml (*configurationOf (song, fileArgument (3)), folder.getChildFile ("home/.config/MusE/MusE/MusE-seq.cfg"));
    return written ? 0 : 1;
}
