/*
 * Hosts one LV2 plug-in through lilv: the constructor checks its features, picks a buffer for each
 * port, then instantiates, connects and activates it. After that, setInput writes the MIDI events
 * of a block, run plays the block, and getPlayed and contentsOf read what the plug-in left. When a
 * step of the setup fails, error says why and instance stays null, so run may only follow a setup
 * without an error. Ports are connected once, so their buffers must keep their addresses while the
 * instance lives.
 */
#include "LilvInstrument.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>

namespace quintarelo::test
{
// The options array holds the address of maxBlockLengthOption, not its value. The options end in a
// zeroed entry and the features in a null pointer, which is how the plug-in finds the end of each.
LilvInstrument::LilvInstrument (const LilvBundle& bundle, const LilvPlugin& plugin, double sampleRate, int maxFrames,
                                size_t sequenceCapacity)
    : chunkType (urids.map (LV2_ATOM__Chunk)),
      sequenceType (urids.map (LV2_ATOM__Sequence)),
      midiEventType (urids.map (LV2_MIDI__MidiEvent)),
      maxBlockLength (maxFrames),
      maxBlockLengthOption (maxFrames),
      options { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockLengthOption },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } },
      mapFeature { LV2_URID__map, urids.getFeatureData() },
      optionsFeature { LV2_OPTIONS__options, options },
      boundedBlockLengthFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
      features { &mapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr },
      inputSequence (sequenceCapacity),
      outputSequence (sequenceCapacity),
      controls (lilv_plugin_get_num_ports (&plugin), 0.0f),
      portBuffers (controls.size(), nullptr)
{
    lv2_atom_forge_init (&forge, urids.getFeatureData());

    if (! providesEveryRequiredFeature (plugin))
        return;

    choosePortBuffers (bundle, plugin);

    if (! error.empty())
        return;

    instance = lilv_plugin_instantiate (&plugin, sampleRate, features);

    if (instance == nullptr)
    {
        error = "the plug-in did not instantiate";
        return;
    }

    // Each port has a buffer by now, since choosePortBuffers reports an error for a port of any
    // other kind.
    for (size_t port = 0; port < portBuffers.size(); ++port)
        lilv_instance_connect_port (instance, (uint32_t) port, portBuffers[port]);

    // Writes a sequence head without events, so a run before the first real setInput still reads a
    // valid, empty sequence.
    setInput ({});
    lilv_instance_activate (instance);
}

LilvInstrument::~LilvInstrument()
{
    // Null after a setup that stopped early; an instance that exists has also been activated.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

bool LilvInstrument::providesEveryRequiredFeature (const LilvPlugin& plugin)
{
    const LilvNodesPtr required (lilv_plugin_get_required_features (&plugin));

    LILV_FOREACH (nodes, i, required.get())
    {
        const std::string uri = lilv_node_as_uri (lilv_nodes_get (required.get(), i));
        const auto provides = [&uri] (const LV2_Feature* feature) { return feature != nullptr && uri == feature->URI; };

        // Goes on after a miss, so that error names all the missing features at once. The null
        // test in the lambda is for the terminator at the end of the array.
        if (std::none_of (std::begin (features), std::end (features), provides))
            error += (error.empty() ? "" : "; ") + ("the plug-in requires " + uri + ", which this host does not provide");
    }

    return error.empty();
}

// Audio outputs in port order, one atom input and one atom output sequence, and every control port
// at its default; an instrument has no other kind of port.
void LilvInstrument::choosePortBuffers (const LilvBundle& bundle, const LilvPlugin& plugin)
{
    const auto inputClass = bundle.newUri (LV2_CORE__InputPort);
    const auto audioClass = bundle.newUri (LV2_CORE__AudioPort);
    const auto controlClass = bundle.newUri (LV2_CORE__ControlPort);
    const auto atomClass = bundle.newUri (LV2_ATOM__AtomPort);

    if (lilv_plugin_has_latency (&plugin))
        latencyPort = (int) lilv_plugin_get_latency_port_index (&plugin);

    for (uint32_t index = 0; index < (uint32_t) portBuffers.size(); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (&plugin, index);
        const bool isInput = lilv_port_is_a (&plugin, port, inputClass.get());
        const auto symbol = std::string (lilv_node_as_string (lilv_port_get_symbol (&plugin, port)));
        auto& buffer = portBuffers[index];

        if (lilv_port_is_a (&plugin, port, controlClass.get()))
        {
            // Stays null for a port without a default, which then starts at 0, as control outputs
            // do. The caller owns the node, hence the LilvNodePtr.
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (&plugin, port, &defaultValue, nullptr, nullptr);
            const LilvNodePtr owned (defaultValue);
            controls[index] = isInput && owned != nullptr ? lilv_node_as_float (owned.get()) : 0.0f;
            buffer = &controls[index];
        }
        else if (lilv_port_is_a (&plugin, port, audioClass.get()) && ! isInput)
        {
            buffer = audioOutputs.emplace_back ((size_t) maxBlockLength, unplayed).data();
        }
        else if (lilv_port_is_a (&plugin, port, atomClass.get()))
        {
            auto& sequence = isInput ? inputSequence : outputSequence;
            // This port's own entry is not set yet, so a match means an earlier port took the
            // sequence.
            const auto alreadyUsed = std::find (portBuffers.begin(), portBuffers.end(), sequence.get()) != portBuffers.end();

            if (alreadyUsed)
                error += "a second atom " + std::string (isInput ? "input" : "output") + " port, " + symbol + "; ";

            buffer = sequence.get();
        }
        else
        {
            error += "port " + symbol + " is of a kind an instrument does not have; ";
        }
    }

    for (const auto* sequence : { &inputSequence, &outputSequence })
        if (std::find (portBuffers.begin(), portBuffers.end(), sequence->get()) == portBuffers.end())
            error += std::string (sequence == &inputSequence ? "no atom input port; " : "no atom output port; ");
}

// Starts again at the front of the buffer, so each call replaces the events of the one before.
// Offsets may repeat but not fall: with a maxBlockLength of 512, offsets 0, 100, 100, 511 pass,
// while 50 after 100, or 512, is refused.
bool LilvInstrument::setInput (const std::vector<TimedMessage>& messages)
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputSequence.get()), inputSequence.capacity);
    LV2_Atom_Forge_Frame frame;
    bool fits = lv2_atom_forge_sequence_head (&forge, &frame, 0) != 0;
    int lastOffset = 0;

    for (const auto& m : messages)
    {
        if (m.offset < lastOffset || m.offset >= maxBlockLength)
        {
            error = "an event at frame " + std::to_string (m.offset) + " after one at frame " + std::to_string (lastOffset)
                    + ", or past the longest block";
            return false;
        }

        const auto size = (uint32_t) m.message.getRawDataSize();
        // The forge returns 0 when the buffer is full, and from then on nothing more is written. A
        // three-byte note takes 24 bytes: 8 for the time, 8 for the atom header and 3 padded to 8.
        // After the 16 bytes of the sequence head, 64 bytes hold two notes.
        fits = fits && lv2_atom_forge_frame_time (&forge, m.offset) != 0
               && lv2_atom_forge_atom (&forge, size, midiEventType) != 0
               && lv2_atom_forge_write (&forge, m.message.getRawData(), size) != 0;
        lastOffset = m.offset;
    }

    lv2_atom_forge_pop (&forge, &frame);

    if (! fits)
        error = std::to_string (messages.size()) + " MIDI events do not fit in an atom sequence of "
                + std::to_string (inputSequence.capacity) + " bytes";

    return fits;
}

void LilvInstrument::run (int numFrames)
{
    // Samples the plug-in does not write keep the unplayed value instead of the last block's
    // audio. numFrames must not exceed maxBlockLength.
    for (auto& channel : audioOutputs)
        std::fill (channel.begin(), channel.begin() + numFrames, unplayed);

    auto* output = outputSequence.get();
    // Tells the plug-in how much room it has: a capacity of 4096 leaves 4088 after the atom
    // header. Set before each run, because the plug-in puts its own type and size here.
    output->atom.type = chunkType;
    output->atom.size = (uint32_t) (outputSequence.capacity - sizeof (LV2_Atom));

    lilv_instance_run (instance, (uint32_t) numFrames);
    lastNumFrames = numFrames;
}

juce::AudioBuffer<float> LilvInstrument::getPlayed() const
{
    juce::AudioBuffer<float> played ((int) audioOutputs.size(), lastNumFrames);

    for (size_t channel = 0; channel < audioOutputs.size(); ++channel)
        played.copyFrom ((int) channel, 0, audioOutputs[channel].data(), lastNumFrames);

    return played;
}

float LilvInstrument::getReportedLatency() const
{
    // -1 stands for no latency port, since 0 is a latency a plug-in can report.
    return latencyPort >= 0 ? controls[(size_t) latencyPort] : -1.0f;
}

LilvInstrument::SequenceContents LilvInstrument::contentsOf (const AtomBuffer& buffer) const
{
    const auto* sequence = buffer.get();
    SequenceContents contents;

    // Without an atom sequence in it, the size is the host's and the body no event list.
    if (sequence->atom.type != sequenceType || sequence->atom.size + sizeof (LV2_Atom) > buffer.capacity)
        return contents;

    contents.isSequence = true;

    // The walk trusts atom.size for its end, which is why the size was first checked against the
    // capacity.
    for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        ++contents.events;

        if (event->body.type == midiEventType)
            ++contents.midiEvents;
    }

    return contents;
}
} // namespace quintarelo::test
