#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/AdapterPrivateSection.h"

// Hands arbitrary bytes to the host-state restore, as a damaged project file
// would, taken apart the way the VST3 wrapper does: a private section at the
// end is read with the wrapper's own ValueTree reading, and the plug-in gets
// what lies in front of it. A restore must leave every parameter finite and
// in range, and what it leaves must save and restore to the same parameters.
namespace
{
    MorrowvaleQORAudioProcessor* processor = nullptr;
    MorrowvaleQORAudioProcessor* second = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::makeProcessorPair (processor, second);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parts = AdapterPrivateSection::split (data, size);
    if (parts.privateData != nullptr)
    {
        const auto privateData = juce::ValueTree::readFromData (parts.privateData, parts.privateSize);
        if (privateData.isValid())
            juce::ignoreUnused ((bool) privateData.getProperty ("Bypass", false));
    }
    if (parts.ownSize > 0)
        processor->setStateInformation (data, (int) parts.ownSize);
    FuzzSupport::checkParameters (*processor);

    FuzzSupport::checkSavedStateRestores (*processor, *second);
    return 0;
}
