/*
 * Checks the artwork, fonts and factory presets that are compiled in, as the rest of the program
 * would get them. The first tests pin the table that getNamedResource searches: its order, its
 * sizes, and what it answers for names it does not hold. The next ones read presets through the
 * same lookup and compare their text, two of them byte for byte and the others by shape. The last
 * ones hand images and fonts to JUCE and check what it makes of them. The expected list of presets
 * comes from PresetTest::factoryPresets, so a changed preset has to be changed there too.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "state/CompiledResources.h"
#include "tests/support/PresetTestSupport.h"

namespace
{
    // Gives an empty string for a name without an entry, so a missing preset shows up as a failed
    // comparison and not as a read through null. The length comes from the lookup, not from a
    // terminating zero.
    juce::String resourceText (const char* name)
    {
        int size = 0;
        const auto* data = CompiledResources::getNamedResource (name, size);
        return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
    }

    struct Entry
    {
        const char* sourceFile;
        const char* resourceName;
        int bytes;   // 0: artwork, any size
    };

    // The order counts: these rows follow the presets in the expected table and are compared with
    // sourceFileNames index by index.
    const Entry nonPresetEntries[] = {
        { "JostBlack.ttf", "JostBlack_ttf", 61692 },
        { "MontserratBold.ttf", "MontserratBold_ttf", 335788 },
        { "MontserratLight.ttf", "MontserratLight_ttf", 330888 },
        { "MontserratMedium.ttf", "MontserratMedium_ttf", 330872 },
        { "QOR_Knob_Black.png", "QOR_Knob_Black_png", 0 },
        { "QOR_Knob_Orange.png", "QOR_Knob_Orange_png", 0 },
        { "QOR_Knob_Red.png", "QOR_Knob_Red_png", 0 },
        { "QOR_Knob_White.png", "QOR_Knob_White_png", 0 },
        { "QOR_BG.png", "QOR_BG_png", 0 },
    };

    TEST (CompiledResources, TableInBuildOrderWithTheStatedSizes)
    {
        std::vector<Entry> expected;
        for (const auto& p : PresetTest::factoryPresets)
            expected.push_back ({ p.fileName, p.resourceName, p.bytes });
        expected.insert (expected.end(), std::begin (nonPresetEntries), std::end (nonPresetEntries));

        // Fatal, because the loop indexes sourceFileNames up to the expected count and would run
        // past the end of a shorter table.
        ASSERT_EQ (CompiledResources::sourceFileNames.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& e = expected[i];
            EXPECT_STREQ (CompiledResources::sourceFileNames[i], e.sourceFile) << i;

            // Starts at -1 so that a lookup that leaves the size alone fails either check below.
            int size = -1;
            const auto* data = CompiledResources::getNamedResource (e.resourceName, size);
            ASSERT_NE (data, nullptr) << e.resourceName;
            if (e.bytes > 0)
                EXPECT_EQ (size, e.bytes) << e.resourceName;
            else
                EXPECT_GT (size, 0) << e.resourceName;
        }

        // Ties the constants to the same figures as the lookup: 330872 is also the
        // MontserratMedium row above, and 541 is the length of the text that DefaultByteForByte
        // spells out.
        EXPECT_EQ (BinaryData::Default_kelSize, 541);
        EXPECT_EQ (BinaryData::MontserratMedium_ttfSize, 330872);
    }

    TEST (CompiledResources, NamesOfNoEntryGiveNullAndSizeZero)
    {
        // Near misses of real entries: the file name in place of the resource name, another case,
        // a folder in front, the ending left off.
        std::vector<juce::String> names { "", "Default.kel", "Default_KEL", "Factory_Default_kel", "QOR_BG" };
        // A path with its folder must also turn into a name that no entry has, for each of the
        // factory presets.
        for (const auto& p : PresetTest::factoryPresets)
            names.push_back (PresetManager::resourceNameForPath (juce::String ("Factory/") + p.fileName));

        for (const auto& name : names)
        {
            // Any value but 0 would do here; it shows that a failed lookup sets the size itself.
            int size = 123;
            EXPECT_EQ (CompiledResources::getNamedResource (name.toRawUTF8(), size), nullptr) << name;
            EXPECT_EQ (size, 0) << name;
        }

        int size = 123;
        EXPECT_EQ (CompiledResources::getNamedResource (nullptr, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    TEST (CompiledResources, TheHashAloneSelectsTheEntry)
    {
        // 'D' + 1 and 'e' - 31 keep the 31-multiplier hash of "Default_kel".
        int size = 0, collidingSize = 0;
        const auto* data = CompiledResources::getNamedResource ("Default_kel", size);
        // With h * 31 + c per character, "De" adds 68 * 31 + 101 = 2209 and "EF" adds 69 * 31 + 70
        // = 2209. The nine characters after them are the same, so the full hashes are equal. A
        // lookup that also compared the names would fail here.
        EXPECT_EQ (CompiledResources::getNamedResource ("EFfault_kel", collidingSize), data);
        EXPECT_EQ (collidingSize, size);
    }

    TEST (FactoryPresets, DefaultByteForByte)
    {
        // This preset has bare LF line ends and its own order of ids, unlike the saved form below.
        EXPECT_EQ (resourceText ("Default_kel"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "\n"
                   "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\">\n"
                   "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\n"
                   "  <PARAM id=\"inputGain\" value=\"0.00\"/>\n"
                   "  <PARAM id=\"outputGain\" value=\"0.00\"/>\n"
                   "  <PARAM id=\"trafoOn\" value=\"1.0\"/>\n"
                   "  <PARAM id=\"outLowCutFreq\" value=\"0.0\"/>\n"
                   "  <PARAM id=\"outHighCutFreq\" value=\"20001.0\"/>\n"
                   "  <PARAM id=\"globalMix\" value=\"100.0\"/>\n"
                   "  <PARAM id=\"clipMode\" value=\"1.0\"/>\n"
                   "  <PARAM id=\"toneTilt\" value=\"50.0\"/>\n"
                   "  <PARAM id=\"tubeMix\" value=\"0.00\"/>\n"
                   "  <PARAM id=\"tapeMix\" value=\"0.00\"/>\n"
                   "</QORParamsV3_RESET>\n");
    }

    TEST (FactoryPresets, SavedFormByteForByte)
    {
        // Compared as text, so a value written with other digits fails even if it reads as nearly
        // the same number.
        EXPECT_EQ (resourceText ("Vox_Presence_kel"),
                   PresetTest::savedFormHead +
                   "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"clipMode\" value=\"1.0\"/>\r\n"
                   "  <PARAM id=\"globalMix\" value=\"100.0\"/>\r\n"
                   "  <PARAM id=\"inputGain\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"outHighCutFreq\" value=\"11555.2666015625\"/>\r\n"
                   "  <PARAM id=\"outLowCutFreq\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"outputGain\" value=\"-5.364418029785156e-7\"/>\r\n"
                   "  <PARAM id=\"tapeMix\" value=\"11.84999942779541\"/>\r\n"
                   "  <PARAM id=\"toneTilt\" value=\"58.47999954223633\"/>\r\n"
                   "  <PARAM id=\"trafoOn\" value=\"1.0\"/>\r\n"
                   "  <PARAM id=\"tubeMix\" value=\"11.63999938964844\"/>\r\n"
                   "</QORParamsV3_RESET>\r\n");
    }

    // The other seventeen are checked for the shape of a saved preset: CR LF
    // throughout, the declaration and an empty line, ascending ids.
    TEST (FactoryPresets, EveryOtherPresetIsInTheSavedForm)
    {
        // The comparison of ids below depends on order as well as content, so this list must stay
        // ascending.
        const juce::StringArray allIds { "bypassOn", "clipMode", "globalMix", "inputGain", "outHighCutFreq",
                                         "outLowCutFreq", "outputGain", "tapeMix", "toneTilt", "trafoOn", "tubeMix" };

        for (const auto& p : PresetTest::factoryPresets)
        {
            // Default.kel is not in the saved form; its exact text is checked above.
            if (juce::String (p.fileName) == "Default.kel")
                continue;

            const auto text = resourceText (p.resourceName);
            EXPECT_TRUE (text.startsWith (PresetTest::savedFormHead)) << p.fileName;
            EXPECT_TRUE (text.endsWith ("</QORParamsV3_RESET>\r\n")) << p.fileName;
            // Once the CR LF pairs are taken out, any CR or LF still there stood alone: "a\r\nb\n"
            // becomes "ab\n", which gives 2 and not -1.
            EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << p.fileName << ": a bare line end";

            const auto xml = juce::parseXML (text);
            ASSERT_NE (xml, nullptr) << p.fileName;
            juce::StringArray ids;
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                ids.add (param->getStringAttribute ("id"));

            // A fresh copy for each preset, so that the exception below does not carry over to the
            // next one.
            auto expectedIds = allIds;
            if (juce::String (p.fileName) == "My Preset.kel")
            {
                // This preset has pushOn where the others have trafoOn. outputGain is at index 6,
                // so pushOn goes in at 7, ahead of tapeMix, which keeps the list ascending and
                // eleven long.
                expectedIds.removeString ("trafoOn");
                expectedIds.insert (expectedIds.indexOf ("outputGain") + 1, "pushOn");
            }
            EXPECT_EQ (ids, expectedIds) << p.fileName;
        }
    }

    struct ImageCase
    {
        const char* resourceName;
        int size;
        int width, height;
    };

    // Decodes as an 8-bit RGBA PNG of its stated size, see-through in the
    // corners for a knob and opaque everywhere for the window background.
    TEST (Artwork, ImagesAreRgbaPngsOfTheirStatedSizes)
    {
        for (const auto& c : { ImageCase { "QOR_Knob_Black_png", BinaryData::QOR_Knob_Black_pngSize, 128, 128 },
                               ImageCase { "QOR_Knob_White_png", BinaryData::QOR_Knob_White_pngSize, 128, 128 },
                               ImageCase { "QOR_Knob_Orange_png", BinaryData::QOR_Knob_Orange_pngSize, 256, 256 },
                               ImageCase { "QOR_Knob_Red_png", BinaryData::QOR_Knob_Red_pngSize, 256, 256 },
                               ImageCase { "QOR_BG_png", BinaryData::QOR_BG_pngSize, 1504, 768 } })
        {
            int size = 0;
            const auto* data = reinterpret_cast<const juce::uint8*> (CompiledResources::getNamedResource (c.resourceName, size));
            ASSERT_NE (data, nullptr) << c.resourceName;
            ASSERT_EQ (size, c.size);
            // Guards the two reads below. In a PNG the signature (8 bytes), the header chunk's
            // length and type (4 each) and the width and height (4 each) fill bytes 0 to 23, which
            // puts the bit depth at 24 and the colour type at 25.
            ASSERT_GT (size, 26);
            EXPECT_EQ (data[24], 8) << c.resourceName << ": bit depth";
            EXPECT_EQ (data[25], 6) << c.resourceName << ": colour type RGBA";

            const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            ASSERT_TRUE (image.isValid()) << c.resourceName;
            EXPECT_EQ (image.getWidth(), c.width) << c.resourceName;
            EXPECT_EQ (image.getHeight(), c.height) << c.resourceName;
            EXPECT_TRUE (image.hasAlphaChannel()) << c.resourceName;

            // The shape decides which alpha is expected: the 1504 by 768 background is the one
            // case that is not square. A square background added to the list would be judged as a
            // knob.
            const auto isKnob = c.width == c.height;
            // The top left pixel and the middle one, (64, 64) for a 128 pixel knob, stand for the
            // whole image.
            const auto corner = image.getPixelAt (0, 0).getAlpha();
            const auto centre = image.getPixelAt (c.width / 2, c.height / 2).getAlpha();
            EXPECT_EQ (corner, isKnob ? 0 : 255) << c.resourceName;
            EXPECT_EQ (centre, 255) << c.resourceName;
        }
    }

    TEST (Artwork, FontsMakeTypefacesOfTheirFamilies)
    {
        // Takes the arrays and sizes straight from BinaryData, without the lookup by name.
        struct FontCase { const char* data; int size; const char* family; };
        for (const auto& c : { FontCase { BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize, "Jost" },
                               FontCase { BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize, "Montserrat" },
                               FontCase { BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize, "Montserrat" },
                               FontCase { BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize, "Montserrat" } })
        {
            const auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
            ASSERT_NE (typeface, nullptr) << c.family;
            // The family need only be part of the name, in any case, so a name with a weight added
            // to it passes too.
            EXPECT_TRUE (typeface->getName().containsIgnoreCase (c.family)) << typeface->getName();
        }
    }
}
