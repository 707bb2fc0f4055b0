#pragma once

#include "ChunkedConsumer.h"
#include "InstrumentSource.h"
#include "RenderOptions.h"
#include "RenderSummary.h"
#include "RenderTarget.h"

#include <functional>

namespace quintarelo::render
{
// Renders the target as the options say, handing what it plays to consumer to be encoded and
// written, writing the table of its onsets where one is asked for, and reporting the fraction
// done as it goes. The outputs that are files appear whole or not at all; with --skip-existing,
// those that exist are kept, and a target all of whose outputs exist is not rendered. Throws a
// RenderFailure, naming the file, for anything that stops it. It plays on the instance in
// instrument, restarted, or on a fresh one put there when there is none or it will not restart:
// making and ending an instance goes through the plug-in's message thread, one instance at a
// time, which a batch would otherwise wait for between every two files.
RenderSummary renderFile (InstrumentSource& instruments,
                          std::unique_ptr<vst3host::Vst3Instrument>& instrument,
                          const RenderTarget& target,
                          const RenderOptions& options,
                          ChunkedConsumer& consumer,
                          const std::function<void (double fraction)>& progress);
} // namespace quintarelo::render
