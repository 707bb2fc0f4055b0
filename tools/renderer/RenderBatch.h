#pragma once

#include "InstrumentSource.h"
#include "RenderOptions.h"

namespace quintarelo::render
{
// Renders every input of a batch into the output folder, options.jobs files at once, each job on
// an instance of its own from the instruments' bundle, restarted between its files, under one
// progress bar. Prints a summary line
// on stdout for each file rendered and the reason on stderr for each that failed, in the order
// given, and returns the exit status: 0 when every file was rendered. Throws a RenderFailure for
// what stops the whole batch: a bundle that will not load, two inputs of the same name.
int renderBatch (InstrumentSource& instruments, const RenderOptions& options);
} // namespace quintarelo::render
