#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// A damaged or truncated project file hands the plug-in damaged component
// state. JUCE's VST3 wrapper appends its own private section to the plug-in's
// state:
//     [plug-in state] [int64 0] [private data] [int64 size of private data] "JUCEPrivateData"
// and reads that section back on restore. These tests damage the appended
// section the way a corrupted file would and restore it through a real host:
// the host must survive, the parameters must be either untouched or restored
// from the intact plug-in state in front of the section, and audio must flow.
namespace
{
    constexpr char marker[] = "JUCEPrivateData";
    constexpr size_t markerSize = sizeof (marker) - 1;
    constexpr size_t wordSize = sizeof (juce::uint64);
    constexpr size_t trailerSize = wordSize + markerSize;

    juce::uint64 sizeField (const juce::MemoryBlock& component)
    {
        juce::uint64 v = 0;
        std::memcpy (&v, static_cast<const char*> (component.getData()) + component.getSize() - trailerSize, wordSize);
        return juce::ByteOrder::swapIfBigEndian (v);
    }

    void setSizeField (juce::MemoryBlock& component, juce::uint64 v)
    {
        v = juce::ByteOrder::swapIfBigEndian (v);
        std::memcpy (static_cast<char*> (component.getData()) + component.getSize() - trailerSize, &v, wordSize);
    }

    enum class Outcome { restored, untouched };

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
        Outcome expected;
    };

    class DamagedState : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = QorHost::load (sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (sampleRate, blockSize);
            hostBypass = plugin->getBypassParameter();
            ASSERT_NE (hostBypass, nullptr);

            componentB = QorHost::componentState (*plugin);
            valuesB = ownValues();

            // Host order: Input, Output, TRAFO, Global Mix, Tone, TUBE, TAPE.
            for (auto [index, value] : { std::pair { 1, 0.7f }, { 2, 0.3f }, { 3, 0.0f }, { 6, 0.8f },
                                         { 8, 0.65f }, { 9, 0.4f }, { 10, 0.25f } })
                plugin->getParameters()[index]->setValueNotifyingHost (value);
            hostBypass->setValueNotifyingHost (1.0f);   // stored in the wrapper's private section
            ASSERT_TRUE (audioFlows());
            componentA = QorHost::componentState (*plugin);
            ASSERT_GT (componentA.getSize(), trailerSize + wordSize);
            ASSERT_EQ (std::memcmp (static_cast<const char*> (componentA.getData()) + componentA.getSize() - markerSize, marker, markerSize), 0);
            privateSize = sizeField (componentA);
            ASSERT_GT (privateSize, 0u);
            ASSERT_LE (privateSize + trailerSize + wordSize, componentA.getSize());

            restore (componentA);
            valuesA = ownValues();
            ASSERT_NEAR (valuesA[1], 0.7f, 1.0e-3f);
            ASSERT_EQ (hostBypass->getValue(), 1.0f);
        }

        // The plug-in's own parameters, without the host-side bypass.
        std::vector<float> ownValues() const
        {
            std::vector<float> v;
            for (auto* p : plugin->getParameters())
                if (p != hostBypass)
                    v.push_back (p->getValue());
            return v;
        }

        static bool same (const std::vector<float>& a, const std::vector<float>& b)
        {
            for (size_t i = 0; i < a.size(); ++i)
                if (std::abs (a[i] - b[i]) > 1.0e-6f)
                    return false;
            return a.size() == b.size();
        }

        // Puts the plug-in back into state B, then restores the given (damaged) A.
        // A restore takes milliseconds; a damaged state must not freeze the
        // host either (the bound leaves room for sanitizer builds).
        void restore (const juce::MemoryBlock& component)
        {
            QorHost::restoreComponentState (*plugin, componentB);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            QorHost::restoreComponentState (*plugin, component);
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << "restoring froze the host";
        }

        bool audioFlows()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) i / (float) sampleRate));
            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
            return buffer.getMagnitude (0, blockSize) > 1.0e-4f;
        }

        // Checks what a restore left behind; returns which state the parameters hold.
        Outcome check (const juce::String& what)
        {
            SCOPED_TRACE (what.toStdString());
            const auto values = ownValues();
            for (auto v : values)
                EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
            const auto bypass = hostBypass->getValue();
            EXPECT_TRUE (juce::exactlyEqual (bypass, 0.0f) || juce::exactlyEqual (bypass, 1.0f)) << bypass;
            EXPECT_TRUE (audioFlows());

            const bool restored = same (values, valuesA), untouched = same (values, valuesB);
            EXPECT_TRUE (restored || untouched) << "parameters hold neither the stored nor the previous values";
            return restored ? Outcome::restored : Outcome::untouched;
        }

        size_t privateStart() const { return componentA.getSize() - trailerSize - (size_t) privateSize; }

        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 256;

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorParameter* hostBypass = nullptr;
        juce::MemoryBlock componentA, componentB;
        std::vector<float> valuesA, valuesB;
        juce::uint64 privateSize = 0;
    };

    TEST_F (DamagedState, DamagedTrailerCases)
    {
        const auto total = componentA.getSize();
        const auto inFront = total - trailerSize;   // bytes in front of the size field

        // The private data is a serialised ValueTree: its type name "JUCEPrivateData"
        // with a terminating zero, then the property count as a length byte (1 here)
        // and that many count bytes. A length of 4 makes the next four bytes a count
        // of about 1.9 billion.
        const auto countLength = privateStart() + markerSize + 1;
        ASSERT_EQ (static_cast<const juce::uint8*> (componentA.getData())[countLength], 1);

        const Case cases[] = {
            { "intact", [] (juce::MemoryBlock&) {}, Outcome::restored },
            { "size field all ones", [] (juce::MemoryBlock& c) { setSizeField (c, ~juce::uint64 {}); }, Outcome::restored },
            { "size field 2^31 + real size", [this] (juce::MemoryBlock& c) { setSizeField (c, (1ull << 31) + privateSize); }, Outcome::restored },
            { "size field one byte beyond the state", [=] (juce::MemoryBlock& c) { setSizeField (c, inFront - wordSize + 1); }, Outcome::restored },
            { "size field the whole state", [=] (juce::MemoryBlock& c) { setSizeField (c, total); }, Outcome::restored },
            // In bounds: the "private data" is then the plug-in's own state, and
            // nothing is left for the plug-in.
            { "size field covering everything in front", [=] (juce::MemoryBlock& c) { setSizeField (c, inFront - wordSize); }, Outcome::untouched },
            { "size field zero", [] (juce::MemoryBlock& c) { setSizeField (c, 0); }, Outcome::restored },
            { "marker damaged", [] (juce::MemoryBlock& c) { static_cast<char*> (c.getData())[c.getSize() - 3] ^= 0x5a; }, Outcome::restored },
            { "only the size field and the marker", [=] (juce::MemoryBlock& c) { c.removeSection (0, total - trailerSize); }, Outcome::untouched },
            { "truncated inside the private data", [this] (juce::MemoryBlock& c) { c.setSize (privateStart() + 3); }, Outcome::restored },
            { "property count far beyond the private data", [=] (juce::MemoryBlock& c) { static_cast<juce::uint8*> (c.getData())[countLength] = 4; }, Outcome::restored },
        };

        for (const auto& c : cases)
        {
            auto component = componentA;
            c.damage (component);
            restore (component);
            EXPECT_EQ (check (c.name), c.expected) << c.name;
        }
    }

    // Random damage to the size field, the marker and the rest of the appended
    // section, with a fixed seed so a failure can be replayed.
    TEST_F (DamagedState, RandomDamageToTheAppendedSection)
    {
        juce::Random random (0x51ed);
        const auto tailStart = privateStart() - wordSize;
        const auto tailSize = (int) (componentA.getSize() - tailStart);

        for (int attempt = 0; attempt < 150; ++attempt)
        {
            auto component = componentA;
            auto* bytes = static_cast<juce::uint8*> (component.getData());

            switch (attempt % 3)
            {
                case 0: setSizeField (component, (juce::uint64) random.nextInt64()); break;
                case 1: bytes[component.getSize() - 1 - (size_t) random.nextInt ((int) markerSize)] = (juce::uint8) random.nextInt (256); break;
                default: break;
            }

            for (int i = 1 + random.nextInt (4); --i >= 0;)
                bytes[tailStart + (size_t) random.nextInt (tailSize)] = (juce::uint8) random.nextInt (256);

            restore (component);
            check ("attempt " + juce::String (attempt));
        }
    }
}

namespace
{
    // A state nested 40,000 elements deep (about 120 KB) once overflowed the
    // stack of the XML reader and took the host down; host worker threads
    // have smaller stacks still. It must be refused like any other damaged
    // state: the host survives, the parameters stay, audio flows.
    TEST (DeeplyNestedState, IsRefusedOnAnyThread)
    {
        auto plugin = QorHost::load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        auto* tube = plugin->getParameters()[9];   // host order: TUBE
        ASSERT_NE (tube, nullptr);
        ASSERT_EQ (tube->getName (32), "TUBE");
        tube->setValueNotifyingHost (0.4f);

        const auto deep = QorHost::binaryXml ("<QORStateV3_RESET isStateA=\"0\">" + juce::String::repeatedString ("<a>", 40000));
        QorHost::restoreComponentState (*plugin, deep);

        const auto shallower = QorHost::binaryXml ("<QORStateV3_RESET>" + juce::String::repeatedString ("<STATE_A>", 5000));
        EXPECT_TRUE (QorHost::restoreComponentStateOnWorker (*plugin, shallower)) << "the restore on a worker thread never finished";

        EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
        EXPECT_TRUE (QorHost::processesAudio (*plugin));

        // A sound state still restores afterwards.
        auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);
        tube->setValueNotifyingHost (0.9f);
        QorHost::restorePluginStateXml (*plugin, *saved);
        EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
    }
}
