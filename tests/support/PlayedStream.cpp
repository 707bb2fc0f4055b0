/*
 * Writes played cases to a stream and reads them back. PlayedWriter puts out a case record, then
 * block and finding records, then an end record; it does not check that order, so its caller must
 * keep it. readPlayedCase takes one case per call, and getBlock appends each block to the case's
 * flat arrays. Numbers travel as raw bytes, so each put needs a get of the same width.
 */
#include "PlayedStream.h"

#include <cstdint>

namespace quintarelo::test
{
namespace
{
// Each record starts with its kind.
constexpr char caseRecord = 'C', blockRecord = 'B', findingRecord = 'F', endRecord = 'E';

// A block whose player does not see the voices has this in place of their count.
constexpr std::int32_t voicesUnseen = -1;

// Far more than any case has: a count past it means the stream is not what a player writes.
constexpr std::int32_t mostFramesOrVoices = 1 << 24;

template <typename Value>
void put (std::ostream& out, Value value)
{
    out.write (reinterpret_cast<const char*> (&value), sizeof (value));
}

void putText (std::ostream& out, const std::string& text)
{
    put (out, (std::uint32_t) text.size());
    out.write (text.data(), (std::streamsize) text.size());
}

template <typename Value>
bool get (std::istream& in, Value& value)
{
    return (bool) in.read (reinterpret_cast<char*> (&value), sizeof (value));
}

bool getText (std::istream& in, std::string& text)
{
    std::uint32_t size = 0;

    // A length over 16777216 is refused before the resize, so that a damaged stream cannot ask for
    // up to 4 GB.
    if (! get (in, size) || size > (std::uint32_t) mostFramesOrVoices)
        return false;

    text.resize (size);
    return (bool) in.read (text.data(), (std::streamsize) size);
}

bool getBlock (std::istream& in, PlayedCase& played)
{
    std::int32_t frames = 0, numChannels = 0, numVoices = 0;

    if (! get (in, frames) || ! get (in, numChannels) || frames < 0 || frames > mostFramesOrVoices || numChannels < 0 || numChannels > 64)
        return false;

    // The first block sets the number of channels and later ones must match it, since each channel
    // runs end to end through the whole case.
    if (played.blockFrames.empty())
        played.channels.resize ((size_t) numChannels);
    else if ((size_t) numChannels != played.channels.size())
        return false;

    for (auto& channel : played.channels)
    {
        const auto start = channel.size();
        channel.resize (start + (size_t) frames);

        if (! in.read (reinterpret_cast<char*> (channel.data() + start), (std::streamsize) (sizeof (float) * (size_t) frames)))
            return false;
    }

    // Must come before the push to blockFrames, whose last entry is still the previous block's:
    // blocks of 100, 300 and 512 frames start at 0, 100 and 400.
    played.blockStarts.push_back (played.blockFrames.empty() ? 0 : played.blockStarts.back() + played.blockFrames.back());
    played.blockFrames.push_back (frames);

    if (! get (in, numVoices) || numVoices < voicesUnseen || numVoices > mostFramesOrVoices)
        return false;

    const bool seen = numVoices != voicesUnseen;

    // This block is already counted, so a size of 1 means the first; a case has voices listed
    // after every block or after none.
    if (played.blockFrames.size() == 1)
        played.voicesSeen = seen;
    else if (seen != played.voicesSeen)
        return false;

    if (! seen)
        return true;

    // The opening 0 makes entry b the start of block b's voices and entry b + 1 their end: lists
    // of 2, 0 and 3 voices give 0, 2, 2, 5.
    if (played.voiceStarts.empty())
        played.voiceStarts.push_back (0);

    for (std::int32_t v = 0; v < numVoices; ++v)
    {
        std::int32_t position = 0, slot = 0;
        float gain = 0.0f;

        if (! get (in, position) || ! get (in, slot) || ! get (in, gain))
            return false;

        played.voices.push_back ({ position, slot, gain });
    }

    played.voiceStarts.push_back (played.voices.size());
    return true;
}
} // namespace

//==============================================================================
juce::AudioBuffer<float> PlayedCase::blockAudio (size_t block)
{
    std::vector<float*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data());

    // The buffer refers to the samples in channels and copies only the pointers, so it holds until
    // channels is resized or goes away.
    return { pointers.data(), (int) pointers.size(), blockStarts[block], blockFrames[block] };
}

std::vector<DrumEngineModel::Voice> PlayedCase::voicesAfter (size_t block) const
{
    // Needs a case with voicesSeen: without it voiceStarts is empty.
    return { voices.begin() + (std::ptrdiff_t) voiceStarts[block], voices.begin() + (std::ptrdiff_t) voiceStarts[block + 1] };
}

//==============================================================================
void PlayedWriter::beginCase (const std::string& name)
{
    put (out, caseRecord);
    putText (out, name);
}

void PlayedWriter::block (const juce::AudioBuffer<float>& audio, const std::vector<DrumEngineModel::Voice>* voices)
{
    put (out, blockRecord);
    put (out, (std::int32_t) audio.getNumSamples());
    put (out, (std::int32_t) audio.getNumChannels());

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        out.write (reinterpret_cast<const char*> (audio.getReadPointer (channel)), (std::streamsize) (sizeof (float) * (size_t) audio.getNumSamples()));

    // A null list is written as voicesUnseen, which keeps it apart from an empty list, written as
    // 0.
    put (out, voices != nullptr ? (std::int32_t) voices->size() : voicesUnseen);

    if (voices != nullptr)
    {
        for (const auto& voice : *voices)
        {
            put (out, (std::int32_t) voice.position);
            put (out, (std::int32_t) voice.slot);
            put (out, voice.gain);
        }
    }
}

void PlayedWriter::finding (const std::string& text)
{
    put (out, findingRecord);
    putText (out, text);
}

void PlayedWriter::endCase (PlayedCase::Outcome outcome, const std::string& reason)
{
    put (out, endRecord);
    put (out, (std::uint8_t) outcome);
    putText (out, reason);
    // Flushed at each case's end, so that a reader waiting on a pipe gets every case as it ends.
    out.flush();
}

//==============================================================================
std::optional<PlayedCase> readPlayedCase (std::istream& in, std::string& error)
{
    char kind = 0;

    // An end here, between cases, is the stream's normal end. error is left as it was, so a caller
    // must pass it in empty to tell this from a failure.
    if (! get (in, kind))
        return {};

    PlayedCase played;

    if (kind != caseRecord || ! getText (in, played.name))
    {
        error = "the stream does not start a case where one should start";
        return {};
    }

    while (get (in, kind))
    {
        if (kind == blockRecord)
        {
            if (! getBlock (in, played))
                break;
        }
        else if (kind == findingRecord)
        {
            if (! getText (in, played.findings.emplace_back()))
                break;
        }
        else if (kind == endRecord)
        {
            std::uint8_t outcome = 0;

            if (! get (in, outcome) || outcome > (std::uint8_t) PlayedCase::Outcome::skipped || ! getText (in, played.reason))
                break;

            played.outcome = (PlayedCase::Outcome) outcome;
            return played;
        }
        else
        {
            break;
        }
    }

    // Each break above leads here, as does a stream that runs out before the end record; the
    // half-read case is dropped.
    error = "the stream ends inside the case " + played.name + " or holds something no player writes there";
    return {};
}
} // namespace quintarelo::test
