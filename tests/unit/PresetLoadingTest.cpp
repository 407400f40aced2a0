#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/CompiledResources.h"
#include "state/ParameterRows.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/ProcessorTestUtils.h"

#include <cmath>

namespace
{
    using TestUtils::real;
    using TestUtils::setReal;

    class PresetLoading : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            manager = std::make_unique<PresetManager> (processor.valueTreeState, "Qor", sandbox.environment());
            setReal (processor, "tubeMix", 40.0f);
            setReal (processor, "tapeMix", 30.0f);
            setReal (processor, "trafoOn", 0.0f);
        }

        juce::File write (const juce::String& path, const juce::String& text)
        {
            const auto file = sandbox.root().getChildFile (path);
            PresetTest::writeText (file, text);
            return file;
        }

        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
        std::unique_ptr<PresetManager> manager;
    };

    struct ValueCase
    {
        const char* text;
        float expected;   // NaN: the parameter keeps its value
    };

    TEST_F (PresetLoading, ValueTexts)
    {
        const auto keep = std::numeric_limits<float>::quiet_NaN();
        // A text that does not start with a number names no value, as a
        // blank does: 0 would put the low-pass at 10 Hz and silence the output.
        for (const auto& c : { ValueCase { "12.5", 12.5f }, ValueCase { " 7 ", 7.0f }, ValueCase { "abc", keep },
                               ValueCase { "3abc", 3.0f }, ValueCase { "+.5", 0.5f }, ValueCase { "-", keep },
                               ValueCase { ".", keep }, ValueCase { "", keep }, ValueCase { "   ", keep },
                               ValueCase { "nan", keep }, ValueCase { "NaN", keep }, ValueCase { "inf", keep },
                               ValueCase { "-inf", keep }, ValueCase { "1e999", keep }, ValueCase { "1e39", keep } })
        {
            setReal (processor, "tubeMix", 40.0f);
            manager->loadPresetFile (write ("User/Case.kel", PresetTest::presetXml ({ { "tubeMix", c.text },
                                                                                        { "tapeMix", "55" } })));
            EXPECT_FLOAT_EQ (real (processor, "tubeMix"), std::isnan (c.expected) ? 40.0f : c.expected) << "'" << c.text << "'";
            EXPECT_FLOAT_EQ (real (processor, "tapeMix"), 55.0f) << "'" << c.text << "'";
            setReal (processor, "tapeMix", 30.0f);
        }
    }

    std::map<juce::String, float> layoutDefaults (MorrowvaleQORAudioProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* id : ParamIds::hostOrder)
        {
            auto* param = p.valueTreeState.getParameter (id);
            values[id] = param->convertFrom0to1 (param->getDefaultValue());
        }
        return values;
    }

    // With nothing usable the whole state is replaced (every parameter the
    // new state does not name goes back to its default), but a non-finite
    // value must not reach a parameter that way either.
    TEST_F (PresetLoading, OnlyNonFiniteValuesReachNoParameter)
    {
        manager->loadPresetFile (write ("User/Bad.kel", PresetTest::presetXml ({ { "tubeMix", "nan" },
                                                                                 { "inputGain", "-inf" } })));
        EXPECT_EQ (TestUtils::snapshot (processor), layoutDefaults (processor));
    }

    TEST_F (PresetLoading, IdsAndNodes)
    {
        manager->loadPresetFile (write ("User/Ids.kel",
            "<QORParamsV3_RESET>"
            "  <PARAM id=\"tubeMix\" value=\"10\"/>"
            "  <PARAM id=\" tubeMix \" value=\"20\"/>"        // trimmed; the later node wins
            "  <PARAM id=\"pushOn\" value=\"1\"/>"            // names no parameter
            "  <PARAM id=\"\" value=\"1\"/>"
            "  <GROUP><PARAM id=\"inputGain\" value=\"-3\"/></GROUP>"   // below the root's rows: not read
            "  <X id=\"tapeMix\" value=\"90\"/>"                        // not a PARAM: not read
            "</QORParamsV3_RESET>"));

        EXPECT_FLOAT_EQ (real (processor, "tubeMix"), 20.0f);
        EXPECT_FLOAT_EQ (real (processor, "inputGain"), 0.0f);
        EXPECT_FLOAT_EQ (real (processor, "tapeMix"), 30.0f);   // not in the file: kept
        EXPECT_FALSE (processor.valueTreeState.state.getChildWithProperty ("id", "pushOn").isValid());
    }

    TEST_F (PresetLoading, CompiledInMyPresetSkipsItsUnknownIdAndKeepsTrafo)
    {
        int size = 0;
        const auto* data = CompiledResources::getNamedResource ("My_Preset_kel", size);
        ASSERT_NE (data, nullptr);
        const auto file = sandbox.root().getChildFile ("Factory/My Preset.kel");
        file.replaceWithData (data, (size_t) size);

        manager->loadPresetFile (file);
        EXPECT_FLOAT_EQ (real (processor, "trafoOn"), 0.0f);
        EXPECT_FLOAT_EQ (real (processor, "tubeMix"), 0.0f);
        EXPECT_FLOAT_EQ (real (processor, "tapeMix"), 0.0f);
    }

    TEST_F (PresetLoading, ForeignRootOnlyInsideThePresetFolders)
    {
        const auto foreign = PresetTest::presetXml ({ { "tubeMix", "33" } }, "SomethingElse");

        const auto outside = sandbox.base.getChildFile ("outside/Foreign.kel");
        PresetTest::writeText (outside, foreign);
        manager->loadPresetFile (outside);
        EXPECT_FLOAT_EQ (real (processor, "tubeMix"), 40.0f);

        const auto legacy = sandbox.legacyRoot (sandbox.common).getChildFile ("Foreign.kel");
        PresetTest::writeText (legacy, PresetTest::presetXml ({ { "tubeMix", "22" } }, "SomethingElse"));
        manager->loadPresetFile (legacy);
        EXPECT_FLOAT_EQ (real (processor, "tubeMix"), 22.0f);

        manager->loadPresetFile (write ("User/Foreign.kel", foreign));
        EXPECT_FLOAT_EQ (real (processor, "tubeMix"), 33.0f);
        EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "QORParamsV3_RESET");
    }

    TEST_F (PresetLoading, UnreadableFilesChangeNothing)
    {
        const auto before = TestUtils::snapshot (processor);
        const auto stateBefore = processor.valueTreeState.state.createXml()->toString();

        manager->loadPresetFile (sandbox.root().getChildFile ("User/Missing.kel"));
        manager->loadPresetFile (sandbox.root().getChildFile ("User"));
        manager->loadPresetFile (write ("User/Broken.kel", "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"1\""));
        manager->loadPresetFile (write ("User/Empty.kel", ""));
        manager->loadPresetFile ({});

        // Malformed UTF-8 never reaches the XML reader, which would read past
        // the end of the text.
        const char broken[] = "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"1\xf0";
        const auto binary = sandbox.root().getChildFile ("User/Binary.kel");
        binary.replaceWithData (broken, sizeof (broken) - 1);
        manager->loadPresetFile (binary);

        // A processing instruction inside text once hung the XML reader.
        manager->loadPresetFile (write ("User/Instruction.kel", "<QORParamsV3_RESET><?x?>text<PARAM id=\"tubeMix\" value=\"1\"/>"));

        // Nesting this deep once overflowed the stack of the XML reader.
        manager->loadPresetFile (write ("User/Deep.kel", "<QORParamsV3_RESET>" + juce::String::repeatedString ("<a>", 40000)
                                                         + "<PARAM id=\"tubeMix\" value=\"1\"/>"));

        EXPECT_EQ (TestUtils::snapshot (processor), before);
        EXPECT_EQ (processor.valueTreeState.state.createXml()->toString(), stateBefore);
    }

    TEST_F (PresetLoading, NoUsableParamReplacesTheWholeState)
    {
        manager->loadPresetFile (write ("User/Bare.kel", "<QORParamsV3_RESET filterOffSentinelsVersion=\"2\" marker=\"7\" isStateA=\"1\">"
                                                         "<PARAM id=\"nothing\" value=\"1\"/></QORParamsV3_RESET>"));

        // Of the file's root attributes only the sentinel version is taken:
        // any other would go into every later save.
        const auto& state = processor.valueTreeState.state;
        EXPECT_EQ ((int) state.getProperty ("filterOffSentinelsVersion"), 2);
        EXPECT_FALSE (state.hasProperty ("marker"));
        EXPECT_FALSE (state.hasProperty ("isStateA"));
        EXPECT_EQ (TestUtils::snapshot (processor), layoutDefaults (processor));

        // A preset saved right after such a load carries every value (found by
        // fuzzing: the re-attached nodes had none, and the save lost them).
        manager->loadPresetFile (write ("User/Stray.kel", "<QORParamsV3_RESET><PARAG id=\"tubeMix\" value=\"10\"/></QORParamsV3_RESET>"));
        juce::String reference, path;
        ASSERT_TRUE (manager->saveUserPreset ("After Bare", reference, path).wasOk());
        const auto saved = juce::parseXML (juce::File (path));
        ASSERT_NE (saved, nullptr);
        int params = 0;
        for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        {
            EXPECT_TRUE (param->hasAttribute ("value")) << param->getStringAttribute ("id");
            ++params;
        }
        EXPECT_EQ (params, 11) << saved->toString();
        EXPECT_EQ (saved->getChildByName ("PARAG"), nullptr);
    }

    // A value text that gives no number (blank, white space, missing) reads
    // the same on both loading paths: as if the file did not name the
    // parameter. Whatever is live afterwards, a preset saved straight away
    // holds every value as a number and loads back to exactly that (found by
    // fuzzing: a blank read as 0, stayed blank in the state, and the saved
    // preset then left the parameter as it was).
    TEST_F (PresetLoading, ValueTextsWithoutANumberSaveWhatIsLive)
    {
        struct Case { const char* what; const char* param; };
        const Case cases[] = {
            { "blank", "<PARAM id=\"tubeMix\" value=\"\"/>" },
            { "white space", "<PARAM id=\"tubeMix\" value=\" \t \"/>" },
            { "missing", "<PARAM id=\"tubeMix\"/>" },
            { "not a number", "<PARAM id=\"tubeMix\" value=\"warm\"/>" },
        };
        const juce::String others[] = { "", "<PARAM id=\"tapeMix\" value=\"55\"/>" };   // the replacing and the applying path

        for (const auto& c : cases)
        {
            for (const auto& other : others)
            {
                SCOPED_TRACE (juce::String (c.what) + (other.isEmpty() ? ", nothing else" : ", beside a value"));
                manager->loadPresetFile (write ("User/Ten.kel", PresetTest::presetXml ({ { "tubeMix", "10" } })));
                ASSERT_FLOAT_EQ (real (processor, "tubeMix"), 10.0f);
                manager->loadPresetFile (write ("User/Case.kel", "<QORParamsV3_RESET>" + juce::String (c.param) + other + "</QORParamsV3_RESET>"));
                const auto live = TestUtils::snapshot (processor);

                juce::String reference, path;
                ASSERT_TRUE (manager->saveUserPreset ("Saved", reference, path).wasOk());
                const auto saved = juce::parseXML (juce::File (path));
                ASSERT_NE (saved, nullptr);
                for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
                {
                    const auto text = param->getStringAttribute ("value");
                    EXPECT_TRUE (text.containsOnly ("0123456789.-e") && text.containsAnyOf ("0123456789"))
                        << param->getStringAttribute ("id") << "=\"" << text << "\"";
                }

                MorrowvaleQORAudioProcessor fresh;
                PresetManager freshManager (fresh.valueTreeState, "Qor", sandbox.environment());
                setReal (fresh, "tubeMix", 10.0f);
                freshManager.loadPresetFile (juce::File (path));
                EXPECT_EQ (TestUtils::snapshot (fresh), live);
            }
        }
    }
}

namespace
{
    // A preset that names no parameter but carries a sentinel version text
    // of 1.5 MB (of characters the writer escapes, as a slot grows past its
    // limit with them): the live state takes the number the text stands
    // for, so a project saved afterwards stays small and reopens with the
    // values it played.
    TEST_F (PresetLoading, AVersionTextIsTakenAsItsNumber)
    {
        for (const auto& version : { juce::String::repeatedString (">", 1500000), "2" + juce::String::repeatedString ("&#10;", 300000) })
        {
            SCOPED_TRACE (version.substring (0, 12));
            ASSERT_TRUE (manager->loadPresetFile (write ("User/Long Version.kel", "<QORParamsV3_RESET filterOffSentinelsVersion=\"" + version + "\">"
                                                                                 "<PARAM id=\"nothing\" value=\"1\"/></QORParamsV3_RESET>")));
            const auto& state = processor.valueTreeState.state;
            EXPECT_TRUE (state[ParameterRows::sentinelsVersion].isInt());
            EXPECT_EQ ((int) state[ParameterRows::sentinelsVersion], version.startsWith ("2") ? 2 : 0);

            setReal (processor, "tubeMix", 40.0f);
            juce::MemoryBlock project;
            processor.getStateInformation (project);
            EXPECT_LT (project.getSize(), 8192u);

            MorrowvaleQORAudioProcessor reopened;
            reopened.setStateInformation (project.getData(), (int) project.getSize());
            EXPECT_FLOAT_EQ (real (reopened, "tubeMix"), 40.0f);
        }
    }
}
