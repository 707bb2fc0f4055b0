#pragma once

#include "GeneralMidiDrums.h"
#include "MidiSchedule.h"
#include "RenderBlocks.h"
#include "RenderOptions.h"
#include "Vst3Instrument.h"

namespace quintarelo::render
{
// Plays the schedule through the instrument as the options say: the notes --map keeps, in the
// blocks --block and --fixed-blocks make, for the length lengthToRender gives (--tail, or until
// the instrument falls silent), at --gain. Each block is played into the storage blockStorage
// gives for it and handed to played once it is kept; the note-ons --map drops are counted into
// dropped. Throws a RenderFailure when the plug-in refuses a block. The one path from a schedule
// to samples, which both renderFile and the Python module take, so that they cannot play
// different samples.
RenderEnd playSchedule (vst3host::Vst3Instrument& instrument,
                        const MidiSchedule& schedule,
                        const RenderOptions& options,
                        const BlockStorage& blockStorage,
                        const ConsumeBlock& played,
                        DroppedNotes& dropped);
} // namespace quintarelo::render
