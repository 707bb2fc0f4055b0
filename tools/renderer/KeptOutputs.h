#pragma once

#include "InstrumentSource.h"
#include "RenderFile.h"

#include <vector>

namespace quintarelo::render
{
// With --skip-existing, before anything is rendered: throws a RenderFailure with usageExitStatus,
// naming the output and what differs, when an output of any of the targets exists but was made
// with other options than these, or holds no record of them (RenderRecord.h), so that a resume
// never adds to files made otherwise. A symbolic link that leads nowhere is kept unread; streams
// are written into, never kept. Does nothing without --skip-existing.
void refuseKeepingOutputsMadeOtherwise (const std::vector<RenderTarget>& targets, const RenderOptions& options, InstrumentSource& instruments);
} // namespace quintarelo::render
