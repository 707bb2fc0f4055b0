#pragma once

#include "FileArgument.h"

#include <vector>

namespace quintarelo::render
{
// How a list ends each of its names.
enum class ListSeparator
{
    // One a line, as people and most tools write them: a UTF-8 byte-order mark before the first is
    // passed over, and so are a carriage return before a line's end and lines that hold only
    // spaces and tabs.
    newLine,
    // As find -print0 and tar --null write them: each name its bytes exactly, whatever they are,
    // and only the empty ones passed over.
    nul
};

// The files a list names, relative to the working folder where not absolute, each resolved as a
// file to read. Throws a RenderFailure naming the list when it cannot be read.
std::vector<FileArgument> readInputList (const FileArgument& list, ListSeparator separator);
} // namespace quintarelo::render
