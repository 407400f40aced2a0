#include "engine/MorrowvaleQORAudioProcessor.h"

#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "engine/ParameterLayout.h"
#include "state/ParameterRows.h"
#include "state/PresetManager.h"

MorrowvaleQORAudioProcessor::MorrowvaleQORAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "QORParamsV3_RESET", createParameterLayout())
{
    // The parameter tree's own timer runs only while an editor is open (see
    // editorOpened). Everything that reads parameter values from the tree
    // takes them through copyState, which brings it up to date.
    valueTreeState.setStateUpdateTimerRunning (false);

    // Every live state says that the cut-filter sentinels mean OFF; stored
    // states without this property are migrated on restore.
    valueTreeState.state.setProperty (ParameterRows::sentinelsVersion, 1, nullptr);

    // Creates the preset folders, migrates older presets and installs the
    // factory presets.
    presetManager = std::make_unique<PresetManager> (valueTreeState, "Qor");
    trafoDrivePercent.store (100.0f);

    const auto defaultPreset = presetManager->findPresetFile (defaultPresetReference());
    if (defaultPreset.existsAsFile())
        presetManager->loadPresetFile (defaultPreset);

    setSlotPresetName (0, defaultPresetReference());
    setSlotPresetName (1, defaultPresetReference());

    for (size_t i = 0; i < rawParameterValues.size(); ++i)
        rawParameterValues[i] = valueTreeState.getRawParameterValue (ParamIds::hostOrder[i]);

    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
        trackedParameterIds[i] = ParamIds::tracked[i];

    // Both slots name the default preset, whose values are the live ones
    // now: they are the baseline of both, clean. The default preset is
    // loaded before any listener is registered, so it causes no dirty
    // tracking.
    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
        trackedParameters[i] = valueTreeState.getParameter (trackedParameterIds[i]);
    captureBaseline (0);
    captureBaseline (1);
    for (auto* parameter : trackedParameters)
        if (parameter != nullptr)
            parameter->addListener (this);

    for (auto& level : meterLevelDb)
        level.store (-100.0f);

    registerInstance (*this);
}

MorrowvaleQORAudioProcessor::~MorrowvaleQORAudioProcessor()
{
    unregisterInstance (*this);
    stopTimer();
    cancelPendingUpdate();
    notifyPending.store (false);

    for (auto* parameter : trackedParameters)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

const juce::String MorrowvaleQORAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void MorrowvaleQORAudioProcessor::releaseResources()
{
    cancelPendingUpdate();
    notifyPending.store (false);
}

bool MorrowvaleQORAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    const auto channels = out.size();
    return (channels == 1 || channels == 2) && layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessorEditor* MorrowvaleQORAudioProcessor::createEditor()
{
    return new MorrowvaleQORAudioProcessorEditor (*this);
}

float MorrowvaleQORAudioProcessor::getMeterLevelDb (int channel) const
{
    return meterLevelDb[(size_t) juce::jlimit (0, 1, channel)].load();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorrowvaleQORAudioProcessor();
}
