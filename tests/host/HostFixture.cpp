/*
 * Scans the VST3 bundle that a macro names, instantiates it, and moves state in and out of the
 * instance for the host tests. State is wrapped twice: the plug-in's XML in JUCE's binary form
 * makes the component blob, and that blob, base64-encoded, sits inside a second binary XML block
 * that the hosted instance reads and writes. componentState and hostState handle the outer
 * wrapping, pluginStateXml and restorePluginStateXml both, and restores end in
 * setStateInformation. Nothing is kept between calls: the caller owns the instance from load and
 * passes it to the rest.
 */
#include "tests/host/HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

// The framework's own step of its Linux message loop (juce_events).
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

#if defined (__has_feature)
 #if __has_feature (address_sanitizer)
  // The check is nested because a preprocessor without __has_feature could not parse it in the
  // same condition as the defined test.
  #define QOR_HOST_UNDER_ASAN 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (QOR_HOST_UNDER_ASAN)
static constexpr bool underAddressSanitizer = true;
#else
static constexpr bool underAddressSanitizer = false;
#endif

namespace QorHost
{
    juce::File bundle()
    {
        return juce::File (QOR_VST3_BUNDLE);
    }

    // Returns a copy, because the array that owns the scan results goes away on return. A bundle
    // in which no type was found gives a default-constructed description.
    juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return {};
        return *found.getFirst();
    }

    // Scans the bundle anew on each call. A failed load is recorded as a non-fatal test failure
    // and null is returned, so the caller still has to check the pointer before using it.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "could not load " << bundle().getFullPathName() << ": " << error;
        return instance;
    }

    juce::String parameterId (juce::AudioProcessorParameter& p)
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
            return withId->getParameterID();
        return {};
    }

    // The first match in host order wins. The pointer belongs to the instance and must not be used
    // after the instance is gone.
    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const juce::String& id)
    {
        for (auto* p : instance.getParameters())
            if (parameterId (*p) == id)
                return p;
        return nullptr;
    }

    // Gives an empty block when the host's data does not parse or has no IComponent child.
    juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        juce::MemoryBlock component;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());
        return component;
    }

    // The inverse of componentState. JUCE's base64 form puts the byte count and a dot before the
    // data, so both directions have to use MemoryBlock's own functions rather than a standard
    // encoder.
    juce::MemoryBlock hostState (const juce::MemoryBlock& component)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (xml, state);
        return state;
    }

    void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        const auto state = hostState (component);
        instance.setStateInformation (state.getData(), (int) state.getSize());
    }

    // A host worker's stack; AddressSanitizer's redzones make every frame
    // several times larger, so its builds get room in proportion.
    constexpr size_t smallStackBytes = (underAddressSanitizer ? 4 : 1) * 256 * 1024;

    // Null when the component blob is not binary XML, an empty one included.
    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& instance)
    {
        const auto component = componentState (instance);
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    void restorePluginStateXml (juce::AudioPluginInstance& instance, const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        restoreComponentState (instance, blob);
    }

    // Writes two little-endian 32-bit words, the UTF-8 text and a closing zero. The second word
    // counts the text and that zero: "<a/>" is 4 bytes, so it holds 5 and the whole block is 13
    // bytes.
    juce::MemoryBlock binaryXml (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Call this on the message thread, since the wait below dispatches that thread's messages.
    // False covers both a thread that did not start and one still running after 20 seconds.
    bool restoreComponentStateOnWorker (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component, size_t stackBytes)
    {
        if (stackBytes == 0)
            stackBytes = smallStackBytes;
        struct Worker : juce::Thread
        {
            Worker (juce::AudioPluginInstance& p, const juce::MemoryBlock& s, size_t stack)
                : juce::Thread ("host worker", stack), plugin (p), state (s) {}
            void run() override { restoreComponentState (plugin, state); }
            juce::AudioPluginInstance& plugin;
            // Held by reference, so the caller's block has to outlive the thread.
            const juce::MemoryBlock& state;
        };

        Worker worker (instance, component, stackBytes);
        if (! worker.startThread())
            return false;
        // The framework's host calls into the plug-in on the message thread
        // during a restore; keep it turning meanwhile.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        // Passing true makes the dispatch return when the queue is empty instead of blocking, so
        // that the deadline and the worker are looked at again. The sleep comes only after an
        // empty queue: waiting messages are served back to back, and an idle wait does not spin.
        while (worker.isThreadRunning() && juce::Time::getMillisecondCounterHiRes() < deadline)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return ! worker.isThreadRunning();
    }

    // The returned function owns its blob but refers to the plug-in, which must outlive it. The
    // XML is needed only during this call.
    std::function<void()> restoring (juce::AudioPluginInstance& plugin, const juce::XmlElement& state)
    {
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (state, component);
        return [&plugin, blob = hostState (component)] { plugin.setStateInformation (blob.getData(), (int) blob.getSize()); };
    }

    // Does not call prepareToPlay, so the caller must have prepared the instance for at least
    // blockSize samples.
    bool processesAudio (juce::AudioPluginInstance& instance, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // At 0.05 radians a sample one period takes about 126 samples, so the default block of 256
        // holds two.
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        instance.processBlock (buffer, midi);

        // Looked at sample by sample and before the level, because a peak found by comparisons can
        // pass over a NaN, and an infinity would count as loud.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        // The magnitude is the highest peak of both channels, so one audible channel is enough.
        // The threshold is 80 dB below full scale, against an input peak of 0.25.
        return buffer.getMagnitude (0, blockSize) > 1.0e-4f;
    }
}
