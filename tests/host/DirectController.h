#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The plug-in's VST3 edit controller as a host holds it: made from the
// bundle's own factory with a component of its own, the two connected and
// the controller given the component's state, as a DAW does. JUCE's hosting
// keeps its controller to itself; a host reads parameter values back from
// the controller (getParamNormalized), so tests that need that value use
// this one.
namespace QorHost
{
    class DirectController
    {
    public:
        DirectController();
        ~DirectController();

        bool isValid() const noexcept;

        int numParameters() const;
        juce::String title (int index) const;
        bool isBypass (int index) const;

        // getParamNormalized and setParamNormalized for the parameter at index.
        double normalised (int index) const;
        void setNormalised (int index, double value);

    private:
        struct Parts;
        std::unique_ptr<Parts> parts;
    };
}
