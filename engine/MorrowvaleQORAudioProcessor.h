#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterIds.h"

#include <array>
#include <atomic>
#include <memory>

class PresetManager;

// The object the host talks to. It owns the parameter tree, the DSP chain,
// the A/B slots with their locks and flags, and the preset library.
class MorrowvaleQORAudioProcessor : public juce::AudioProcessor,
                                    public juce::ChangeBroadcaster,
                                    public juce::AsyncUpdater,
                                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    MorrowvaleQORAudioProcessor();
    ~MorrowvaleQORAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    float getMeterLevelDb (int channel) const;
    int getMeterSequence() const { return meterSequence.load(); }

    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;
    std::array<std::atomic<float>*, ParamIds::numParameters> rawParameterValues {};

    // A/B slots: the blobs are guarded by slotBlobLock, the names by slotNamesLock.
    std::array<juce::MemoryBlock, 2> slotBlob;
    juce::SpinLock slotBlobLock;
    std::atomic<bool> isStateA { true };
    std::atomic<bool> uiShortcutsEnabled { true };
    bool stateRestored = false;

    std::unique_ptr<PresetManager> presetManager;

    std::array<juce::String, 2> slotPresetName { juce::String ("Factory/Default"), juce::String ("Factory/Default") };
    std::array<bool, 2> slotDirty { false, false };
    std::array<bool, 2> slotHasBaseline { false, false };
    std::array<std::array<float, ParamIds::numTracked>, 2> slotBaseline {};

    std::array<juce::String, ParamIds::numTracked> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, ParamIds::numTracked> trackedParameters {};
    std::atomic<juce::uint32> suppressUntil { 0 };
    std::atomic<bool> notifyPending { false };
    juce::CriticalSection slotNamesLock;

    // Meter reading for the editor: the last block's peak per channel in dB
    // and a counter that moves on once per processed block.
    std::array<std::atomic<float>, 2> meterLevelDb { -100.0f, -100.0f };
    std::atomic<int> meterSequence { 0 };

    // Engine settings that are not host parameters: written by the editor on
    // the message thread, read once per block by the audio thread.
    std::atomic<float> trafoDrivePercent { 100.0f };
    std::atomic<bool> analogStageOn { false };
    std::atomic<float> analogAmount { 1.0f };
    std::atomic<bool> fastSaturator { true };

    void setSlotPresetName (int slot, const juce::String& name);

private:
    static juce::String defaultPresetReference() { return "Factory/Default"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorrowvaleQORAudioProcessor)
};
