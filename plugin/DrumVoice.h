#pragma once

// One sounding sample: where it has got to, which sample it plays, and how loud.
struct DrumVoice
{
    int position = 0;  // next frame of the sample to play
    int slot = 0;      // index into the sample table
    float gain = 0.0f; // applied to every frame
};
