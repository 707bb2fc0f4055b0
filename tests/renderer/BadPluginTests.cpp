// The plug-in bundles the renderer must refuse, as the table of bad inputs (BadInputs.h) holds
// every input: missing, not a bundle, without a library for this processor, a library that will
// not load or has no factory, and a bundle that holds no instrument.

#include "BadInputs.h"

#include <unistd.h>

using namespace quintarelo::test;

namespace
{
// Each row ends with status 1: the command line is well formed, with a valid input and a free
// out.wav, and only the bundle is at fault.
std::vector<BadInput> pluginInputs()
{
    return {
        { "PluginMissing", withPlugin ([] (const ScratchFolder& f) { return f.get ("Nothing.vst3"); }), 1, "Nothing.vst3: no such plug-in bundle" },
        { "PluginThroughALinkThenUp",
          [] (const ScratchFolder& f) {
              // The real plug-in, put where the path would lead if sl/.. were taken away as text:
              // a renderer that shortened it would load this one and succeed. By the kernel's way
              // the path leads into sub, which holds no bundle.
              EXPECT_EQ (::symlink (QUINTARELO_BUNDLE_PATH, f.path ("Quintarelo.vst3").c_str()), 0);
              return withOptions ({ "--plugin", throughALinkThenUp (f, "Quintarelo.vst3") }) (f);
          },
          1, "/sl/../Quintarelo.vst3: no such plug-in bundle" },
        { "PluginIsAFile", withPlugin ([] (const ScratchFolder& f) { return writeFile (f.get ("Kit.vst3"), textBytes ("x")); }), 1, "Kit.vst3: not a VST 3 bundle" },
        { "PluginFolderNotNamedVst3", withPlugin ([] (const ScratchFolder& f) { f.get ("Kit").createDirectory(); return f.get ("Kit"); }), 1, "Kit: not a VST 3 bundle" },
        { "PluginBundleWithoutLibrary",
          withPlugin ([] (const ScratchFolder& f) { f.get ("Empty.vst3/Contents").createDirectory(); return f.get ("Empty.vst3"); }),
          1, "not a VST 3 bundle for this machine: it has no Contents/" QUINTARELO_VST3_LIBRARY_FOLDER "/Empty.so" },
        { "PluginLibraryIsNotALibrary",
          withPlugin ([] (const ScratchFolder& f) {
              // The library has the folder and the name that the bundle's own name calls for, so
              // it is found, and the failure comes from loading it.
              writeFile (f.get ("Broken.vst3/Contents/" QUINTARELO_VST3_LIBRARY_FOLDER "/Broken.so"), textBytes ("not an ELF file"));
              return f.get ("Broken.vst3");
          }),
          1, "Broken.vst3: the plug-in failed to load: " },
        { "PluginLibraryWithoutFactory",
          withPlugin ([] (const ScratchFolder& f) {
              const auto library = f.get ("Plain.vst3/Contents/" QUINTARELO_VST3_LIBRARY_FOLDER "/Plain.so");
              // Made first, since the copy makes only the file.
              library.getParentDirectory().createDirectory();
              // A real library that can be loaded, which leaves the missing factory as the only
              // fault.
              juce::File (QUINTARELO_LIBRARY_WITHOUT_FACTORY).copyFileTo (library);
              return f.get ("Plain.vst3");
          }),
          1, "Plain.vst3: the plug-in failed to load: its library exports no GetPluginFactory" },
        { "PluginHoldsOnlyAnEffect", withPlugin ([] (const ScratchFolder&) { return juce::File (QUINTARELO_EFFECT_ONLY_BUNDLE); }), 1,
          "EffectOnly.vst3: holds no instrument, only Fixture Echo (Fx|Delay)" },
    };
}

// The rows join the same suite as those of BadInputTests.cpp and are checked by the same test
// body.
INSTANTIATE_TEST_SUITE_P (Table, BadInputs, ::testing::ValuesIn (pluginInputs()), [] (const auto& test) { return test.param.name; });
} // namespace
