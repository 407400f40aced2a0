#include "state/PresetManager.h"
#include "tests/fuzz/FuzzSupport.h"

// Arbitrary bytes as a preset file in the user folder, as a hand-edited or
// damaged preset would be. Loading must leave every parameter finite and in
// range, and whatever loaded must save and load back to the same values.
namespace
{
    MorrowvaleQORAudioProcessor* processor = nullptr;
    MorrowvaleQORAudioProcessor* second = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = FuzzSupport::makeProcessor();
    second = FuzzSupport::makeProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& presets = *processor->presetManager;
    const auto file = presets.presetRoot.getChildFile ("User").getChildFile ("fuzz input.kel");
    file.replaceWithData (data, size);
    presets.loadPresetFile (file);
    FuzzSupport::checkParameters (*processor);

    juce::String reference, path;
    const auto saved = presets.saveUserPreset ("fuzz output", reference, path);
    if (! saved.wasOk())
        FuzzSupport::fail ("save failed", saved.message);
    if (! juce::File (path).isAChildOf (presets.presetRoot))
        FuzzSupport::fail ("saved outside the preset root", path);

    second->presetManager->loadPresetFile (juce::File (path));
    FuzzSupport::checkParameters (*second);
    for (auto* id : ParamIds::hostOrder)
    {
        const auto a = processor->valueTreeState.getParameter (id)->getValue();
        const auto b = second->valueTreeState.getParameter (id)->getValue();
        if (std::abs (a - b) > 1.0e-6f)
            FuzzSupport::fail ("saved preset loads back differently", juce::String (id) + ": " + juce::String (a) + " vs " + juce::String (b));
    }
    return 0;
}
