#pragma once

// Voices are mixed this many at a time, so that the output is loaded and stored once for every
// four voices rather than once for each.
constexpr int voicesPerPass = 4;

// Voices handed to a mixer at once, so that the call is paid once for this many voices rather
// than for every pass, which over a short block is a good part of the mixing.
constexpr int voicesPerGroup = 8 * voicesPerPass;

// Up to voicesPerGroup consecutive voices of the list and their shares of the block: voice v adds
// lengths[v] frames from the block's first frame on, read from sources[channel][v]. Kept as
// separate arrays, written and read one element at a time, so that no read waits on a wider write.
struct VoiceGroup
{
    const float* sources[2][voicesPerGroup]; // per output channel, as in the slot table
    float gains[voicesPerGroup];
    int lengths[voicesPerGroup];
    int size = 0;

    // Whether the block's output has been started, cleared or written. Until it is, its frames
    // hold anything, and the group's first pass writes them instead of adding to them, which
    // needs one of that pass's runs to be the whole block.
    bool outputStarted = false;
};

// Mixes a group into one or two output channels and empties it.
using VoiceGroupMixer = void (*) (float* const* outputs, int numOutputs, VoiceGroup& group);
