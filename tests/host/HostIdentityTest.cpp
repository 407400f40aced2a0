/*
 * Pins down what a host is told about the plug-in: its scanned identity, fixed properties, bus
 * layouts, parameter list and the conversions between values and text. The scan test needs only a
 * description, while the HostLoad tests each get a newly loaded instance, so that values read
 * there are the starting ones. expectedParameters is in host order, and the bare indices in the
 * later tests are its rows. Reordering the plug-in's parameters therefore means changing the table
 * and those indices together.
 */
#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"

namespace
{
    struct ExpectedParameter
    {
        const char* name;
        const char* group;
        // On the host's scale from 0 to 1, not in the parameter's own units: 0.5 for Input is the
        // middle of its travel.
        float defaultNormalised;
        // Null leaves the text unchecked for that row.
        const char* defaultText;
    };

    // Host order, as a DAW lists the parameters.
    const ExpectedParameter expectedParameters[] = {
        { "Bypass",       "General",   0.0f, nullptr },
        { "Input",        "General",   0.5f, nullptr },
        { "Output",       "General",   0.5f, nullptr },
        { "TRAFO",        "Advanced",  1.0f, nullptr },
        { "Output HPF",   "Advanced",  0.0f, "OFF" },
        { "Output LPF",   "Advanced",  1.0f, "OFF" },
        { "Global Mix",   "Advanced",  1.0f, nullptr },
        { "Limiter Mode", "Advanced",  0.5f, "SAFE" },
        { "Tone",         "Character", 0.5f, nullptr },
        { "TUBE",         "Character", 0.0f, nullptr },
        { "TAPE",         "Character", 0.0f, nullptr },
    };

    // Subgroups are listed recursively but their parameters are not, so a nested parameter is
    // reported under its innermost group. One that sits directly in the root gives an empty name.
    juce::String groupOf (const juce::AudioProcessorParameterGroup& root, juce::AudioProcessorParameter* p)
    {
        for (auto* group : root.getSubgroups (true))
            for (auto* q : group->getParameters (false))
                if (q == p)
                    return group->getName();
        return {};
    }

    class HostLoad : public ::testing::Test
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, which is why the tests use
        // plugin without checking it.
        void SetUp() override
        {
            plugin = QorHost::load();
            ASSERT_NE (plugin, nullptr);
        }

        // Takes a row of expectedParameters, 0 to 10; index 11 is the adapter's bypass.
        juce::AudioProcessorParameter* ours (int index) { return plugin->getParameters()[index]; }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    // describe returns an empty description when the scan finds nothing, and the literal category
    // and format then fail here.
    TEST (HostScan, IdentityAsADawSeesIt)
    {
        const auto d = QorHost::describe();
        EXPECT_EQ (d.name, QOR_EXPECT_NAME);
        EXPECT_EQ (d.manufacturerName, QOR_EXPECT_VENDOR);
        EXPECT_EQ (d.version, QOR_EXPECT_VERSION);
        EXPECT_EQ (d.category, "Fx|Distortion");
        EXPECT_EQ (d.pluginFormatName, "VST3");
        EXPECT_FALSE (d.isInstrument);
    }

    TEST_F (HostLoad, FixedAnswers)
    {
        EXPECT_EQ (plugin->getName(), "Qor");
        EXPECT_EQ (plugin->getLatencySamples(), 0);
        EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (plugin->acceptsMidi());
        EXPECT_FALSE (plugin->producesMidi());
        EXPECT_TRUE (plugin->hasEditor());
        EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
        EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    }

    // Matching input and output is not enough to be accepted: 5.1 to 5.1 must be refused just as
    // mono to stereo is.
    TEST_F (HostLoad, BusLayouts)
    {
        using Set = juce::AudioChannelSet;
        struct Case { Set in, out; bool accepted; };
        for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                               Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                               Case { Set::create5point1(), Set::create5point1(), false } })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
                << c.in.getDescription() << " -> " << c.out.getDescription();
        }
    }

    // Two bypasses are in play: row 0 is the plug-in's own parameter named Bypass, while the one
    // the host treats as its bypass must be the last, at index 11.
    TEST_F (HostLoad, ElevenParametersInGroupsPlusTheAdaptersBypass)
    {
        const auto& params = plugin->getParameters();
        // Fatal, because the loop below dereferences the first eleven entries.
        ASSERT_EQ (params.size(), 12);

        auto* hostBypass = plugin->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        EXPECT_EQ (params.indexOf (hostBypass), 11);

        const auto& tree = plugin->getParameterTree();
        for (int i = 0; i < 11; ++i)
        {
            const auto& e = expectedParameters[i];
            auto* p = params[i];
            EXPECT_EQ (p->getName (100), e.name) << i;
            EXPECT_EQ (groupOf (tree, p), e.group) << e.name;
            // The default and the current value are compared separately, so an instance that loads
            // with anything but its defaults fails on the second check.
            EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised, 1.0e-6f) << e.name;
            EXPECT_NEAR (p->getValue(), e.defaultNormalised, 1.0e-6f) << e.name;
            EXPECT_TRUE (p->isAutomatable()) << e.name;
            EXPECT_TRUE (p->getLabel().isEmpty()) << e.name;
            if (e.defaultText != nullptr)
                EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText) << e.name;
        }
        // The choice and the two switches reach the host as stepped parameters.
        EXPECT_EQ (ours (7)->getNumSteps(), 3);
        EXPECT_EQ (ours (0)->getNumSteps(), 2);
        EXPECT_EQ (ours (3)->getNumSteps(), 2);
    }

    struct TextCase { int index; float normalised; const char* text; };

    // Both directions are only queries with explicit values, so no case changes a parameter for
    // the next. The two filters switch off at opposite ends: Output HPF reads OFF at 0.0 and 0.02,
    // Output LPF at 0.98 and 1.0.
    TEST_F (HostLoad, TextForms)
    {
        // Only the first entry names its type; the list's element type is deduced from it and the
        // plain braces convert to that.
        for (auto c : { TextCase { 4, 0.0f, "OFF" }, { 4, 0.02f, "OFF" }, { 4, 0.51f, "200" }, { 4, 1.0f, "20000" },
                        { 5, 0.0f, "10" }, { 5, 0.49f, "2000" }, { 5, 0.98f, "OFF" }, { 5, 1.0f, "OFF" },
                        { 7, 0.0f, "OFF" }, { 7, 0.5f, "SAFE" }, { 7, 1.0f, "AGGRO" },
                        { 3, 0.0f, "Off" }, { 3, 1.0f, "On" },
                        { 1, 0.0f, "-24.0000000" }, { 1, 1.0f, "24.0000000" }, { 6, 0.5f, "50.0000000" } })
            EXPECT_EQ (ours (c.index)->getText (c.normalised, 1024), c.text) << ours (c.index)->getName (100) << " @ " << c.normalised;

        // Out-of-range numbers go to the nearest end, so "5" typed into Output LPF gives 0.0,
        // which reads "10". Unreadable text also gives 0.0 on both filters, which is OFF for the
        // HPF but the lowest frequency for the LPF. On Input, "nan" gives 0.5, its default.
        struct Entry { int index; const char* text; float normalised; };
        for (auto c : { Entry { 4, " Off ", 0.0f }, { 4, "30000", 1.0f }, { 4, "5", 0.0f }, { 4, "abc", 0.0f },
                        { 5, "off", 1.0f }, { 5, "30000", 1.0f }, { 5, "5", 0.0f }, { 5, "abc", 0.0f },
                        { 4, "nan", 0.0f }, { 5, "inf", 1.0f }, { 1, "nan", 0.5f }, { 6, "inf", 1.0f },
                        { 7, "AGGRO", 1.0f } })
            EXPECT_NEAR (ours (c.index)->getValueForText (c.text), c.normalised, 1.0e-6f)
                << ours (c.index)->getName (100) << " <- '" << c.text << "'";

        // 440.6 Hz typed into either filter lands on 441 Hz.
        for (int index : { 4, 5 })
        {
            auto* p = ours (index);
            // Goes through both conversions, text to normalised value and back, and compares the
            // text exactly.
            EXPECT_EQ (p->getText (p->getValueForText ("440.6"), 1024), "441");
        }
    }
}
