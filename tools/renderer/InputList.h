#pragma once

#include "FileArgument.h"

#include <vector>

namespace quintarelo::render
{
// The files a list names, one path a line, relative to the working folder where not absolute,
// each resolved as a file to read: empty lines are passed over, and a line's carriage return
// before its end is not part of the path. Throws a RenderFailure naming the list when it cannot
// be read.
std::vector<FileArgument> readInputList (const FileArgument& list);
} // namespace quintarelo::render
