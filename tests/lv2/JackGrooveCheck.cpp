// Plays the groove into a JACK client's MIDI input, records the client's two audio outputs, and
// compares the recording with the engine model played in blocks of the server's period:
//   quintarelo_jack_groove_check SERVER CLIENT [--freewheel]
// CLIENT is a running JACK client with the ports "in" (MIDI), "audio_out_1" and "audio_out_2",
// such as jalv hosting the LV2 bundle. Exit status 0 when every recorded sample has the model's
// bits, 77 when the server had an xrun while the groove played (the run proves nothing), 1 on a
// difference or any other failure. With --freewheel the server runs its cycles one after another
// as fast as its clients finish them, as it does for an export, so that no cycle can come late:
// an xrun there is a failure.
//
// The packaged JACK tools cannot do this: jack_midiseq loops its notes from the cycle it happens
// to start in and jack_rec records from whenever its disk thread starts, so neither knows which
// cycle the other's first frame fell in. Here the player and the recorder are two clients of one
// process that start at the same cycle, so every note's cycle is known.

#include "BufferChecks.h"
#include "Groove.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <limits>
#include <thread>

using namespace quintarelo::test;

namespace
{
constexpr int sampleRate = 48000;
constexpr auto noStart = std::numeric_limits<jack_nframes_t>::max();

// Cycles start at the server's frame times. Each client counts the groove's frames from its first
// cycle that starts at or after the chosen frame time; both run in every cycle, so that is the
// same cycle for both.
class SharedStart
{
public:
    void startAtOrAfter (jack_nframes_t frameTime) { start.store (frameTime); }

    // The groove's frame at the start of the cycle, or -1 before the groove's first cycle, which
    // the client's origin holds from then on.
    juce::int64 grooveFrameOf (jack_nframes_t cycleStart, juce::int64& origin) const
    {
        const auto chosen = start.load();

        if (origin < 0)
        {
            // Frame times wrap around: a cycle before the chosen time lies "far ahead" of it.
            if (chosen == noStart || (jack_nframes_t) (cycleStart - chosen) > std::numeric_limits<jack_nframes_t>::max() / 2)
                return -1;

            origin = cycleStart;
        }

        return (jack_nframes_t) (cycleStart - (jack_nframes_t) origin);
    }

private:
    std::atomic<jack_nframes_t> start { noStart };
};

struct Client
{
    explicit Client (const char* name, const char* server)
    {
        jack_status_t status {};
        handle = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName | JackUseExactName), &status, server);
    }

    ~Client()
    {
        if (handle != nullptr)
            jack_client_close (handle);
    }

    jack_client_t* handle = nullptr;
    std::atomic<int> xruns { 0 };
    std::atomic<jack_nframes_t> lastCycleStart { 0 };
    std::atomic<int> oddCycles { 0 }; // cycles of another length than the period
    juce::int64 origin = -1;

    JUCE_DECLARE_NON_COPYABLE (Client)
};

struct Note
{
    juce::int64 frame;
    std::array<jack_midi_data_t, 3> bytes;
};

class Player
{
public:
    Player (const char* server, const SharedStart& startIn, const std::vector<FrameNote>& groove)
        : client ("quintarelo-groove-player", server), start (startIn)
    {
        for (const auto& note : groove)
        {
            const auto* raw = note.message.getRawData();
            notes.push_back ({ note.frame, { raw[0], raw[1], raw[2] } });
            sentAt.push_back (-1);
        }

        if (client.handle != nullptr)
            port = jack_port_register (client.handle, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    }

    Client client;
    jack_port_t* port = nullptr;

    // The groove's frame each note went out at, in its cycle; -1 for none.
    std::vector<juce::int64> sentAt;
    std::atomic<int> notesSent { 0 };

    int process (jack_nframes_t numFrames)
    {
        auto* buffer = jack_port_get_buffer (port, numFrames);
        jack_midi_clear_buffer (buffer);
        const auto first = start.grooveFrameOf (jack_last_frame_time (client.handle), client.origin);

        if (first < 0)
            return 0;

        for (size_t i = (size_t) notesSent.load(); i < notes.size() && notes[i].frame < first + numFrames; ++i)
        {
            // A note whose cycle went by unplayed, after an xrun, is still sent, late: the xrun
            // already voids the run.
            const auto offset = std::max<juce::int64> (0, notes[i].frame - first);

            if (jack_midi_event_write (buffer, (jack_nframes_t) offset, notes[i].bytes.data(), notes[i].bytes.size()) != 0)
                break;

            sentAt[i] = first + offset;
            notesSent.store ((int) i + 1);
        }

        return 0;
    }

private:
    const SharedStart& start;
    std::vector<Note> notes;
};

class Recorder
{
public:
    Recorder (const char* server, const SharedStart& startIn, int numFrames)
        : client ("quintarelo-groove-recorder", server), recording (2, numFrames), start (startIn)
    {
        recording.clear();

        if (client.handle != nullptr)
            for (const auto* name : { "left", "right" })
                ports.push_back (jack_port_register (client.handle, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }

    Client client;
    std::vector<jack_port_t*> ports;
    juce::AudioBuffer<float> recording;
    std::atomic<juce::int64> framesRecorded { 0 };
    // The groove's frame after the recorder's last cycle: past the end once the groove is over,
    // even when an xrun kept the recorder out of the cycles that held the last frames.
    std::atomic<juce::int64> framesPassed { 0 };

    int process (jack_nframes_t numFrames)
    {
        const auto first = start.grooveFrameOf (jack_last_frame_time (client.handle), client.origin);

        if (first < 0)
            return 0;

        framesPassed.store (first + numFrames);

        if (first >= recording.getNumSamples())
            return 0;

        const auto count = (int) std::min<juce::int64> (numFrames, recording.getNumSamples() - first);

        for (int channel = 0; channel < 2; ++channel)
            recording.copyFrom (channel, (int) first, static_cast<const float*> (jack_port_get_buffer (ports[(size_t) channel], numFrames)), count);

        framesRecorded.store (first + count);
        return 0;
    }

private:
    const SharedStart& start;
};

template <typename Part>
bool activate (Part& part, jack_nframes_t period)
{
    auto* handle = part.client.handle;

    jack_set_process_callback (
        handle, [] (jack_nframes_t numFrames, void* arg) {
            auto& self = *static_cast<Part*> (arg);

            if (numFrames != jack_get_buffer_size (self.client.handle))
                self.client.oddCycles.fetch_add (1);

            self.client.lastCycleStart.store (jack_last_frame_time (self.client.handle));

            return self.process (numFrames);
        },
        &part);
    jack_set_xrun_callback (
        handle, [] (void* arg) {
            static_cast<Part*> (arg)->client.xruns.fetch_add (1);
            return 0;
        },
        &part);

    return jack_get_buffer_size (handle) == period && jack_activate (handle) == 0;
}

// Polls until the condition holds or the time is up: for the servers and clients of other
// processes, which say nothing when they are ready.
template <typename Condition>
bool waitFor (Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

// libjack's complaints while the host is not ready yet would fill the log; the last one is kept
// for a failure.
std::string lastJackError;

void keepJackError (const char* message) { lastJackError = message; }

int fail (const std::string& message)
{
    std::cerr << "FAIL: " << message << (lastJackError.empty() ? "" : " (JACK said last: " + lastJackError + ")") << "\n";
    return 1;
}

int check (const char* server, const juce::String& host, bool freewheel)
{
    jack_set_error_function (keepJackError);
    const auto startedAt = std::chrono::steady_clock::now();
    const auto groove = groove::noteOns (sampleRate);
    const auto totalFrames = groove::framesToPlay (sampleRate);

    SharedStart start;
    Player player (server, start, groove);
    Recorder recorder (server, start, (int) totalFrames);

    if (player.client.handle == nullptr || recorder.client.handle == nullptr || player.port == nullptr || recorder.ports.size() != 2)
        return fail (std::string ("cannot open the player and the recorder on the JACK server ") + server);

    const auto period = jack_get_buffer_size (player.client.handle);
    const auto rate = jack_get_sample_rate (player.client.handle);

    if (rate != sampleRate)
        return fail ("the server runs at " + std::to_string (rate) + " Hz, not " + std::to_string (sampleRate));

    if (! activate (player, period) || ! activate (recorder, period))
        return fail ("cannot activate the player and the recorder");

    const auto hostPort = [&] (const char* port) { return (host + ":" + port).toStdString(); };
    auto* handle = player.client.handle;

    // The host's ports take connections once it is active, which comes a little after they
    // appear.
    const std::pair<std::string, std::string> connections[] = { { jack_port_name (player.port), hostPort ("in") },
                                                                { hostPort ("audio_out_1"), jack_port_name (recorder.ports[0]) },
                                                                { hostPort ("audio_out_2"), jack_port_name (recorder.ports[1]) } };
    const auto connectAll = [&] {
        for (const auto& [from, to] : connections)
        {
            const auto* port = jack_port_by_name (handle, from.c_str());

            if (port == nullptr || jack_port_by_name (handle, to.c_str()) == nullptr
                || (jack_connect (handle, from.c_str(), to.c_str()) != 0 && ! jack_port_connected_to (port, to.c_str())))
                return false;
        }

        return true;
    };

    if (! waitFor (connectAll, std::chrono::seconds (30)))
        return fail ("cannot connect the player to " + hostPort ("in") + " and " + host.toStdString() + "'s outputs to the recorder");

    // The server may count an xrun as it turns to freewheeling; the groove's own cycles start after.
    if (freewheel && jack_set_freewheel (handle, 1) != 0)
        return fail ("cannot turn the server to freewheeling");

    const auto cycleSeen = player.client.lastCycleStart.load();

    if (! waitFor ([&] { return player.client.lastCycleStart.load() - cycleSeen >= 2 * period; }, std::chrono::seconds (10)))
        return fail ("the server runs no cycles");

    // Connections take effect within a cycle or two; the groove starts well after. A freewheeling
    // server's frame time runs ahead of the wall clock, so the start counts from a cycle it ran.
    const auto xrunsBefore = player.client.xruns.load();
    start.startAtOrAfter (player.client.lastCycleStart.load() + 8 * period);
    const auto playing = std::chrono::milliseconds (2000 + 1000 * totalFrames / sampleRate);

    const auto recordedTooFew = [&] { return fail ("recorded " + std::to_string (recorder.framesRecorded.load()) + " of " + std::to_string (totalFrames) + " frames"); };

    if (! waitFor ([&] { return recorder.framesPassed.load() >= totalFrames; }, playing * 3))
        return recordedTooFew();

    const auto xruns = player.client.xruns.load() - xrunsBefore;

    if (freewheel)
        jack_set_freewheel (handle, 0);

    jack_deactivate (player.client.handle);
    jack_deactivate (recorder.client.handle);

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startedAt).count();
    std::cout << "period " << period << " frames at " << rate << " Hz" << (freewheel ? ", freewheeling" : ", in real time") << ": " << player.notesSent.load() << " of " << groove.size()
              << " notes sent, " << recorder.framesRecorded.load() << " of " << totalFrames << " frames recorded, " << xruns << " xruns while playing, " << seconds << " s\n";

    if (xruns > 0 && freewheel)
        return fail (std::to_string (xruns) + " xruns while the server freewheeled");

    if (xruns > 0)
    {
        std::cout << "SKIPPED: the server had " << xruns << " xruns while the groove played at a period of " << period << " frames\n";
        return 77;
    }

    if (recorder.framesRecorded.load() != totalFrames)
        return recordedTooFew();

    if (player.client.oddCycles.load() > 0 || recorder.client.oddCycles.load() > 0)
        return fail ("cycles of another length than the period " + std::to_string (period));

    if (player.notesSent.load() != (int) groove.size())
        return fail ("only " + std::to_string (player.notesSent.load()) + " of " + std::to_string (groove.size()) + " notes went out");

    // The model plays each note in the cycle it went out in, which JACK hands to the host's
    // cycle of the same frames.
    auto sent = groove;

    for (size_t i = 0; i < sent.size(); ++i)
        sent[i].frame = player.sentAt[i];

    const auto expected = playModelInBlocks (sent, totalFrames, (int) period);

    if (const auto same = sameBits (recorder.recording, expected); ! same)
        return fail ("the recording differs from the engine model played in blocks of " + std::to_string (period) + " frames: " + same.message());

    std::cout << totalFrames << " frames, bit for bit the engine model's in blocks of " << period << " frames\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto freewheel = argc == 4 && juce::String (argv[3]) == "--freewheel";

    if (argc != 3 && ! freewheel)
    {
        std::cerr << "usage: quintarelo_jack_groove_check SERVER CLIENT [--freewheel]\n";
        return 2;
    }

    return check (argv[1], argv[2], freewheel);
}
