#pragma once

#include "GeneralMidiDrums.h"
#include "MidiSchedule.h"
#include "Render.h"
#include "Vst3Instrument.h"

namespace quintarelo::render
{
// Plays the schedule through the instrument as the options say: the notes --map keeps, in the
// blocks --block and --fixed-blocks make, for the length lengthToRender gives (--tail, or until
// the instrument falls silent), at --gain. Each block is played into the storage blockStorage
// gives for it and handed to played once it is kept; the note-ons --map drops are counted into
// dropped. The one path from a schedule to samples, which both the program and the Python module
// take, so that they cannot play different samples.
RenderEnd playSchedule (Vst3Instrument& instrument,
                        const MidiSchedule& schedule,
                        const RenderOptions& options,
                        const BlockStorage& blockStorage,
                        const ConsumeBlock& played,
                        DroppedNotes& dropped);
} // namespace quintarelo::render
