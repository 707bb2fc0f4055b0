#pragma once

#include "PluginSearch.h"

namespace quintarelo::python
{
// Where the module looks for the Quintarelo bundle when it is given no plugin: first at the build
// tree's bundle, for the module built there, then where hosts look.
render::PluginSearch modulePluginSearch();
} // namespace quintarelo::python
