// Uses GuardedChannels as the way its argument names, to show that the address sanitizer
// reports every step past a block's channels and nothing within them: ctest expects the report
// for each way out, and a clean exit for "within".

#include "GuardedChannels.h"

#include <iostream>
#include <string>

using namespace quintarelo::fuzz;

namespace
{
// Through a volatile pointer, so that the compiler keeps every access.
void touch (float* frame)
{
    volatile float* const at = frame;
    *at = *at + 1.0f;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string way = argc == 2 ? argv[1] : "";
    GuardedChannels channels;

    if (way == "within")
    {
        auto block = channels.block (maxChannels, maxFrames);
        block = channels.block (2, 100);

        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < 100; ++frame)
                touch (block.getWritePointer (channel) + frame);

        std::cout << "every frame of the block's channels used, nothing reported\n";
        return 0;
    }

    if (way == "past-the-first-channel")
        touch (channels.block (2, 100).getWritePointer (0) + 100);
    else if (way == "past-the-last-channel")
        touch (channels.block (maxChannels, 100).getWritePointer (maxChannels - 1) + 100);
    else if (way == "past-a-shorter-block")
    {
        channels.block (2, maxFrames);
        touch (channels.block (2, 99).getWritePointer (1) + 99);
    }
    else if (way == "in-a-channel-no-longer-handed-out")
    {
        auto* third = channels.block (3, 100).getWritePointer (2);
        channels.block (2, 100);
        touch (third);
    }
    else
    {
        std::cerr << "usage: quintarelo_guarded_channels_check within|past-the-first-channel|past-the-last-channel|"
                     "past-a-shorter-block|in-a-channel-no-longer-handed-out\n";
        return 2;
    }

    std::cerr << way << ": nothing reported\n";
    return 1;
}
