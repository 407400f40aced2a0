#include <gtest/gtest.h>

#include "engine/DspParameters.h"
#include "tests/support/DspTestUtils.h"

#include <limits>

// Values that are not numbers reach neither a parameter nor the DSP: a host
// may send NaN for any parameter, and the engine holds its reading to the
// layout's ranges whatever it finds.
namespace
{
    using namespace DspTest;

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    TEST (NonFiniteValues, ParametersKeepTheirValueAndAnswerForIt)
    {
        Processor p;
        for (auto* id : ParamIds::hostOrder)
        {
            SCOPED_TRACE (id);
            auto* param = p.valueTreeState.getParameter (id);
            param->setValueNotifyingHost (0.1f);
            const auto value = param->getValue();
            const auto real = TestUtils::real (p, id);
            const auto text = param->getCurrentValueAsText();

            for (auto bad : { nan, inf, -inf })
            {
                param->setValueNotifyingHost (bad);
                EXPECT_EQ (param->getValue(), value);
                EXPECT_EQ (TestUtils::real (p, id), real);
                // What a host asks about the value it sent.
                EXPECT_EQ (param->getText (bad, 100), text);
            }
            // What an attachment makes of it.
            EXPECT_EQ (param->convertFrom0to1 (nan), real);
            EXPECT_EQ (param->getNormalisableRange().snapToLegalValue (nan), real);
            const auto fromText = param->getValueForText ("nan");
            EXPECT_TRUE (std::isfinite (fromText) && fromText >= 0.0f && fromText <= 1.0f) << fromText;

            // The next number is taken as ever.
            param->setValueNotifyingHost (0.9f);
            EXPECT_NE (param->getValue(), value);
        }
    }

    // The parameters keep the same kind, steps and texts for the host.
    TEST (NonFiniteValues, ParametersKeepTheirKindForTheHost)
    {
        Processor p;
        auto& params = p.getParameters();
        ASSERT_EQ (params.size(), ParamIds::numParameters);
        EXPECT_TRUE (params[ParamIds::rawBypassOn]->isBoolean());
        EXPECT_TRUE (params[ParamIds::rawTrafoOn]->isBoolean());
        EXPECT_EQ (params[ParamIds::rawClipMode]->getNumSteps(), 3);
        EXPECT_EQ (params[ParamIds::rawClipMode]->getAllValueStrings(), juce::StringArray ({ "OFF", "SAFE", "AGGRO" }));
        EXPECT_EQ (params[ParamIds::rawOutHighCutFreq]->getCurrentValueAsText(), "OFF");
        EXPECT_FALSE (params[ParamIds::rawTubeMix]->isDiscrete());
        EXPECT_EQ (params[ParamIds::rawTubeMix]->getName (100), "TUBE");
    }

    // Whatever the raw values hold, the engine reads numbers in range: NaN
    // and infinities give the default, numbers outside the range its ends.
    TEST (NonFiniteValues, EngineReadsNumbersInRange)
    {
        std::array<std::atomic<float>, ParamIds::numParameters> values;
        std::array<std::atomic<float>*, ParamIds::numParameters> raw {};
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = &values[i];

        const DspParameters defaults;
        for (auto& v : values)
            v.store (nan);
        auto read = DspParameters::read (raw);
        EXPECT_EQ (read.globalMix, defaults.globalMix);
        EXPECT_EQ (read.inputGain, defaults.inputGain);
        EXPECT_EQ (read.outHighCutFreq, defaults.outHighCutFreq);
        EXPECT_EQ (read.clipMode, defaults.clipMode);

        for (auto& v : values)
            v.store (-1.0e30f);
        read = DspParameters::read (raw);
        EXPECT_EQ (read.inputGain, -24.0f);
        EXPECT_EQ (read.outHighCutFreq, 10.0f);
        EXPECT_EQ (read.globalMix, 0.0f);
        EXPECT_EQ (read.outLowCutFreq, 0.0f);
    }

    // The range and default the engine holds a value to are the parameter's own.
    TEST (NonFiniteValues, EngineRangesAreTheParameters)
    {
        Processor p;
        for (size_t i = 0; i < ParamIds::hostOrder.size(); ++i)
        {
            auto* parameter = p.valueTreeState.getParameter (ParamIds::hostOrder[i]);
            ASSERT_NE (parameter, nullptr) << ParamIds::hostOrder[i];
            const auto& range = parameter->getNormalisableRange();
            const auto& engine = ParamRanges::plain[i];
            EXPECT_EQ (range.start, engine.minimum) << ParamIds::hostOrder[i];
            EXPECT_EQ (range.end, engine.maximum) << ParamIds::hostOrder[i];
            EXPECT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), engine.defaultValue) << ParamIds::hostOrder[i];
        }
    }

    // A raw value made NaN behind the parameters' back still leaves the
    // output finite and audible, for every parameter.
    TEST (NonFiniteValues, EngineStaysFiniteAndAudible)
    {
        for (size_t index = 0; index < ParamIds::numParameters; ++index)
        {
            SCOPED_TRACE (ParamIds::hostOrder[index]);
            auto p = prepared (48000.0, 512);
            p->rawParameterValues[index]->store (nan);
            auto audio = sine (440.0, 48000.0, 24000, 0.25f);
            run (*p, audio, 512);
            EXPECT_TRUE (allFinite (audio));
            EXPECT_GT (peak (audio, 12000), 0.05);
        }
    }
}
