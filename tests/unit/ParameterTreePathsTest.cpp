/*
 * Drives crafted parameter slots through four paths and compares the outcome with a second
 * processor that restored a plain slot holding the expected value. Each case builds a slot, resets
 * the processor, takes the path, then checks ranges, values and sound before the state is saved
 * and reopened in a third processor. The processors live through all the cases, so every case has
 * to overwrite what the one before it left. A second test times slots with tens of thousands of
 * rows or attributes against equally large ones whose bulk sits where it is ignored.
 */
#include <gtest/gtest.h>

#include "state/PresetManager.h"
#include "tests/support/CostRatio.h"
#include "tests/support/CraftedParameterTrees.h"
#include "tests/support/ProcessorTestUtils.h"

#include <cmath>

// The crafted trees of CraftedParameterTrees.h on the paths a host restore
// does not take: a slot stored into B and switched to, B copied into A, the
// state clipboard's paste into the active slot, and a preset loaded. Each
// reads the tree by the same rule as a restore, leaves every parameter a
// number in range and the plug-in audible, and what it leaves saves and
// restores (and, as a preset, loads) in a fresh instance to the same values.
namespace
{
    using namespace CraftedTrees;
    using namespace TestUtils;
    using Processor = MorrowvaleQORAudioProcessor;

    // Both a single slot and the whole session state travel in this form, so the one helper serves
    // for both.
    juce::MemoryBlock binary (const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        return blob;
    }

    // Gives A and B the same tree, so the live values do not depend on which slot is active and
    // neither slot keeps anything of an earlier case. The nesting matters: each slot is made
    // binary and then base64 text, and the element holding the two is made binary once more.
    void restoreBothSlots (Processor& p, const juce::XmlElement& slot)
    {
        juce::XmlElement state ("QORStateV3_RESET");
        state.createNewChildElement ("STATE_A")->addTextElement (binary (slot).toBase64Encoding());
        state.createNewChildElement ("STATE_B")->addTextElement (binary (slot).toBase64Encoding());
        const auto blob = binary (state);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Sends one block of a sine through the processor, which must have been prepared for at least
    // 512 samples. At 0.05 radians a sample the block holds about four cycles (512 * 0.05 = 25.6
    // radians), enough for the peak of 0.25 to be reached. Samples are checked for NaN and
    // infinity first, as a NaN need not show in a magnitude.
    bool audible (Processor& p)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        // The threshold is 1/2500 of the input's peak, about 68 dB below it, so settings that make
        // the signal much quieter still pass and only near silence fails.
        return buffer.getMagnitude (0, buffer.getNumSamples()) > 1.0e-4f;
    }

    // Compares plain values, not normalised ones, with the parameter's own range, both ends
    // included. The checks do not stop at the first failure, so one run names every parameter that
    // is out of range.
    void expectInRange (Processor& p)
    {
        for (auto* id : ParamIds::hostOrder)
        {
            const auto value = real (p, id);
            const auto& range = p.valueTreeState.getParameter (id)->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << id << " = " << value;
        }
    }

    // A new enumerator needs a case in name() and in the test's switch, and a place in the list
    // the test loops over.
    enum class Path { storeIntoBThenSwitch, copyBIntoA, pasteIntoActive, presetLoad };

    const char* name (Path path)
    {
        switch (path)
        {
            case Path::storeIntoBThenSwitch: return "store into B, switch";
            case Path::copyBIntoA:           return "copy B into A";
            case Path::pasteIntoActive:      return "paste into the active slot";
            case Path::presetLoad:           return "preset load";
        }
        // Reached only with a value that is none of the enumerators. Leaving out a default case
        // lets a compiler warn when an enumerator has no name.
        return "";
    }

    TEST (ParameterTreePaths, CraftedRowsReadByOneRuleOnEveryPath)
    {
        // The first processor takes the path, the second holds the reference values and the third
        // reopens what was saved. Only the first is prepared, as it alone processes audio.
        Processor p, expected, fresh;
        p.prepareToPlay (48000.0, 512);
        const auto plain = plainSlot();
        const auto presetFile = p.presetManager->presetRoot.getChildFile ("User/Crafted.kel");

        for (auto path : { Path::storeIntoBThenSwitch, Path::copyBIntoA, Path::pasteIntoActive, Path::presetLoad })
        {
            for (auto shape : shapes)
            {
                for (const auto* value : values)
                {
                    for (const auto& param : slotParameters)
                    {
                        SCOPED_TRACE (juce::String (name (path)) + ", " + name (shape) + ", " + param.id + "=\"" + text (param, value) + "\"");
                        const auto slot = craftedSlot (shape, param, text (param, value));
                        // The reference goes by way of an ordinary restore of a well-formed slot,
                        // so the comparison below covers the untouched parameters as well as the
                        // crafted one.
                        restoreBothSlots (expected, plainSlot (param.id, expectedValue (shape, param, value)));

                        // Without this reset, a path that did nothing could pass on the values the
                        // previous case left.
                        restoreBothSlots (p, plain);
                        switch (path)
                        {
                            case Path::storeIntoBThenSwitch:
                                // Index 1 is slot B. Storing fills the slot, and the switch after
                                // it makes its values live.
                                ASSERT_TRUE (p.storeBlobInSlot (1, binary (slot)));
                                p.switchToSlotB();
                                break;
                            case Path::copyBIntoA:
                                ASSERT_TRUE (p.storeBlobInSlot (1, binary (slot)));
                                // The source comes first, then the destination. No switch follows,
                                // so the copy itself has to reach the live values that are
                                // compared.
                                ASSERT_TRUE (p.copySlot (1, 0));
                                break;
                            case Path::pasteIntoActive:
                                // Index 0 is slot A. Again there is no switch, so the paste has to
                                // show in the live values at once.
                                ASSERT_TRUE (p.storeBlobInSlot (0, binary (slot)));
                                break;
                            case Path::presetLoad:
                                // A preset is XML text on disk, unlike the slots, so the tree is
                                // written out as a string and not through binary().
                                ASSERT_TRUE (presetFile.replaceWithText (slot.toString()));
                                ASSERT_TRUE (p.presetManager->loadPresetFile (presetFile, ParamIds::bypassOn));
                                break;
                        }

                        expectInRange (p);
                        EXPECT_EQ (snapshot (p), snapshot (expected));
                        EXPECT_TRUE (audible (p));

                        // Both slots as saved, and the session reopened.
                        juce::MemoryBlock state;
                        p.getStateInformation (state);
                        // Both slots are checked on every path, also the one the path did not
                        // write to.
                        for (int s : { 0, 1 })
                        {
                            juce::MemoryBlock blob;
                            p.getSlotBlob (s, blob);
                            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
                            // getXmlFromBinary gives null for data it cannot read, and the row
                            // check below dereferences the result.
                            ASSERT_NE (xml, nullptr);
                            juce::String problem;
                            EXPECT_TRUE (holdsOneNumberPerParameter (*xml, ParamIds::tracked, problem)) << "slot " << s << ": " << problem;
                        }
                        fresh.setStateInformation (state.getData(), (int) state.getSize());
                        EXPECT_EQ (snapshot (fresh), snapshot (p));

                        if (path == Path::presetLoad)
                        {
                            juce::String reference, saved;
                            // The call fills in both strings; the second is then used as the path
                            // of the written file. The name is the same in every round, so saving
                            // again under a name already taken has to succeed as well.
                            ASSERT_TRUE (p.presetManager->saveUserPreset ("Saved", reference, saved).wasOk());
                            const auto xml = juce::parseXML (juce::File (saved));
                            ASSERT_NE (xml, nullptr);
                            juce::String problem;
                            EXPECT_TRUE (holdsOneNumberPerParameter (*xml, ParamIds::hostOrder, problem)) << problem;
                            // The session restore above already gave this processor the values to
                            // be compared. They are replaced first, so that the match after
                            // loading can only come from the saved file.
                            restoreBothSlots (fresh, plainSlot (param.id, param.number));
                            ASSERT_TRUE (fresh.presetManager->loadPresetFile (juce::File (saved), ParamIds::bypassOn));
                            EXPECT_EQ (snapshot (fresh), snapshot (p));
                        }
                    }
                }
            }
        }
    }
}

namespace
{
    // 34,000 rows with distinct ids that name no parameter and values that are
    // no number, under the given tag.
    juce::MemoryBlock manyRows (const char* tag)
    {
        // Only the tag differs between two calls, so ids, values and row count are the same in the
        // ordinary and the crafted slot.
        juce::XmlElement slot ("QORParamsV3_RESET");
        slot.setAttribute ("filterOffSentinelsVersion", 1);
        for (int i = 0; i < 34000; ++i)
        {
            auto* row = new juce::XmlElement (tag);
            slot.prependChildElement (row);   // appending walks the whole list
            row->setAttribute ("id", "u" + juce::String (i));
            row->setAttribute ("value", "nan");
        }
        return binary (slot);
    }

    // Text that does not parse becomes an empty block, so a null document is not dereferenced.
    juce::MemoryBlock binaryOf (const juce::String& text)
    {
        const auto xml = juce::parseXML (text);
        return xml != nullptr ? binary (*xml) : juce::MemoryBlock();
    }

    // A paste of such a slot, a switch to it, and a save after a preset
    // without rows cost what the same rows or attributes in a place the
    // plug-in ignores cost, however many there are.
    TEST (ParameterTreePaths, WorstSlotsPasteAndSwitchInLinearTime)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        const auto presetFile = p.presetManager->presetRoot.getChildFile ("User/Attributes.kel");

        // The returned closure refers to the blob and does not copy it, so the blob must outlive
        // the timing. Pass named blobs, not temporaries.
        const auto paste = [&p] (const juce::MemoryBlock& blob) { return [&p, &blob] { p.storeBlobInSlot (0, blob); }; };
        const auto storeAndSwitch = [&p] (const juce::MemoryBlock& blob)
        {
            // The switch back to A leaves the processor as the next run needs it, with B to be
            // switched to again.
            return [&p, &blob] { p.storeBlobInSlot (1, blob); p.switchToSlotB(); p.switchToSlotA(); };
        };
        // A preset file of the attributes alone, loaded, then the session saved.
        const auto presetThenSave = [&p, &presetFile] (bool onForeignElement)
        {
            // The text is built here, before the closure is returned, and captured by value, so
            // building it is not part of the time measured.
            auto text = slotWithManyAttributes (40000, onForeignElement);
            // Cuts the slot off before its first row and closes the root again, which leaves a
            // well-formed file that has attributes but sets no parameter.
            text = text.upToFirstOccurrenceOf ("<PARAM", false, false) + "</QORParamsV3_RESET>";
            return [&p, &presetFile, text]
            {
                presetFile.replaceWithText (text);
                p.presetManager->loadPresetFile (presetFile, ParamIds::bypassOn);
                juce::MemoryBlock state;
                p.getStateInformation (state);
            };
        };

        // The two tags have the same length, so both slots hold the same amount of text and differ
        // in one letter per tag.
        const auto rows = manyRows ("PARAM"), foreignRows = manyRows ("PARAG");
        const auto rootAttributes = binaryOf (slotWithManyAttributes (40000, false));
        const auto foreignAttributes = binaryOf (slotWithManyAttributes (40000, true));
        const auto costsTheSame = [] (const char* what, auto&& ordinary, auto&& crafted)
        {
            // The ordinary work comes first in every call. Both costs are measured on the same
            // machine in the same run, so the check needs no fixed time that a slow machine would
            // miss.
            const auto costs = CostRatio::quickest (CostRatio::timed (ordinary), CostRatio::timed (crafted));
            EXPECT_TRUE (CostRatio::Limit().holds (costs)) << what << ": " << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";
        };
        costsTheSame ("paste rows", paste (foreignRows), paste (rows));
        costsTheSame ("switch to rows", storeAndSwitch (foreignRows), storeAndSwitch (rows));
        costsTheSame ("paste root attributes", paste (foreignAttributes), paste (rootAttributes));
        costsTheSame ("switch to root attributes", storeAndSwitch (foreignAttributes), storeAndSwitch (rootAttributes));
        costsTheSame ("preset of root attributes, save", presetThenSave (true), presetThenSave (false));

        // What the preset left live keeps none of the file's other attributes.
        const auto live = p.valueTreeState.copyState();
        EXPECT_EQ (live.getNumProperties(), 1);
        EXPECT_TRUE (live.hasProperty ("filterOffSentinelsVersion"));
    }
}
