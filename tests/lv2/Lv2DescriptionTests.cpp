// What an LV2 host reads of the built bundle through lilv: the plug-in's permanent identity and the
// contract it shares with the VST 3: one stereo output, MIDI in and none out, no preset, and its
// editor as an X11 UI.

#include "LilvBundle.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

using namespace quintarelo::test;

namespace
{
// Hosts keep the URI in their sessions to find the plug-in again, so it is written out here as
// well as read from the build: a change in either place fails.
constexpr const char* permanentUri = "https://quorvek.invalid/plugins/quintarelo";

constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

class Lv2Description : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (plugin, nullptr) << "no plug-in " << QUINTARELO_LV2_URI << " in " << QUINTARELO_LV2_BUNDLE_PATH; }

    LilvNodePtr uri (const char* text) const { return bundle.newUri (text); }

    // The ports of one direction, in port order, and of one class unless that is null.
    std::vector<const LilvPort*> portsOf (const char* portClass, const char* direction) const
    {
        const auto kind = portClass != nullptr ? uri (portClass) : nullptr;
        const auto way = uri (direction);
        std::vector<const LilvPort*> ports;

        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);

            if ((kind == nullptr || lilv_port_is_a (plugin, port, kind.get())) && lilv_port_is_a (plugin, port, way.get()))
                ports.push_back (port);
        }

        return ports;
    }

    // The one value the description gives, or "" where it gives none or several.
    static std::string onlyValue (const LilvNodesPtr& values)
    {
        return lilv_nodes_size (values.get()) == 1 ? lilv_node_as_string (lilv_nodes_get_first (values.get())) : "";
    }

    std::string portValue (const LilvPort* port, const char* predicate) const
    {
        return onlyValue (LilvNodesPtr (lilv_port_get_value (plugin, port, uri (predicate).get())));
    }

    std::string pluginValue (const char* predicate) const
    {
        return onlyValue (LilvNodesPtr (lilv_plugin_get_value (plugin, uri (predicate).get())));
    }

    bool supportsMidi (const LilvPort* port) const { return lilv_port_supports_event (plugin, port, uri (LV2_MIDI__MidiEvent).get()); }

    LilvBundle bundle;
    const LilvPlugin* plugin = bundle.getInstrument();
};
} // namespace

TEST_F (Lv2Description, TheBundleHoldsOneInstrumentUnderItsPermanentUri)
{
    EXPECT_STREQ (QUINTARELO_LV2_URI, permanentUri);
    ASSERT_EQ (lilv_plugins_size (bundle.getPlugins()), 1u);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_get_uri (plugin)), permanentUri);

    // lilv's own check that the description has what a host needs: a binary, a name, and ports
    // with an index and a symbol each.
    EXPECT_TRUE (lilv_plugin_verify (plugin));

    const LilvNodePtr name (lilv_plugin_get_name (plugin));
    EXPECT_STREQ (lilv_node_as_string (name.get()), "Quintarelo");
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), LV2_CORE__InstrumentPlugin);

    const LilvNodePtr author (lilv_plugin_get_author_name (plugin));
    ASSERT_NE (author, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author.get()), "Quorvek");
}

TEST_F (Lv2Description, TwoAudioOutputsMakeOneStereoGroupAndThereIsNoAudioInput)
{
    EXPECT_TRUE (portsOf (LV2_CORE__AudioPort, LV2_CORE__InputPort).empty());

    const auto outputs = portsOf (LV2_CORE__AudioPort, LV2_CORE__OutputPort);
    ASSERT_EQ (outputs.size(), 2u);

    // Hosts connect the outputs in port order, so the first must be the left channel.
    EXPECT_EQ (portValue (outputs[0], LV2_CORE__designation), LV2_PORT_GROUPS__left);
    EXPECT_EQ (portValue (outputs[1], LV2_CORE__designation), LV2_PORT_GROUPS__right);

    const auto group = portValue (outputs[0], LV2_PORT_GROUPS__group);
    ASSERT_NE (group, "");
    EXPECT_EQ (portValue (outputs[1], LV2_PORT_GROUPS__group), group);
    EXPECT_EQ (pluginValue (LV2_PORT_GROUPS__mainOutput), group);

    for (const auto* type : { LV2_PORT_GROUPS__StereoGroup, LV2_PORT_GROUPS__OutputGroup })
        EXPECT_TRUE (lilv_world_ask (bundle.getWorld(), uri (group.c_str()).get(), uri (rdfType).get(), uri (type).get()))
            << group << " is not a " << type;
}

TEST_F (Lv2Description, OneAtomInputTakesMidiAndNoPortSendsAny)
{
    const auto atomInputs = portsOf (LV2_ATOM__AtomPort, LV2_CORE__InputPort);
    ASSERT_EQ (atomInputs.size(), 1u);
    EXPECT_TRUE (supportsMidi (atomInputs[0]));
    EXPECT_EQ (portValue (atomInputs[0], LV2_ATOM__bufferType), LV2_ATOM__Sequence);

    // JUCE's atom output carries its own messages to the host, which must not be MIDI.
    EXPECT_EQ (portsOf (LV2_ATOM__AtomPort, LV2_CORE__OutputPort).size(), 1u);

    // Every output port, whatever its class.
    const auto outputs = portsOf (nullptr, LV2_CORE__OutputPort);
    ASSERT_FALSE (outputs.empty());

    for (const auto* port : outputs)
        EXPECT_FALSE (supportsMidi (port)) << lilv_node_as_string (lilv_port_get_symbol (plugin, port)) << " sends MIDI";
}

TEST_F (Lv2Description, DeclaresNoPreset)
{
    const LilvNodesPtr presets (lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset).get()));
    EXPECT_EQ (lilv_nodes_size (presets.get()), 0u);
}

TEST_F (Lv2Description, TheEditorIsAnX11UiInThePluginsOwnLibrary)
{
    const std::unique_ptr<LilvUIs, void (*) (LilvUIs*)> uis (lilv_plugin_get_uis (plugin), lilv_uis_free);
    ASSERT_EQ (lilv_uis_size (uis.get()), 1u);
    const auto* ui = lilv_uis_get (uis.get(), lilv_uis_begin (uis.get()));

    EXPECT_TRUE (lilv_ui_is_a (ui, uri (LV2_UI__X11UI).get()));
    EXPECT_TRUE (lilv_node_equals (lilv_ui_get_binary_uri (ui), lilv_plugin_get_library_uri (plugin)));
}
