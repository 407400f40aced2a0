#include "state/HostStateFormat.h"
#include "state/ParameterRows.h"
#include "state/SlotTree.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/XmlReadings.h"

// Random documents read both ways: as the plug-in reads them (SafeXml, for
// the host state and for a parameter state, a slot or preset) and by the
// framework's own reader, whole. Whatever a reading accepts, every lookup it
// serves must find what the framework's reading finds: names, values, a
// child's text, and of the rows the last that gives each parameter a number.
// What the plug-in then makes of a parameter state (the old cut-filter
// values migrated, one number per parameter) must be the same both ways.
// A change in either reader, a framework upgrade among them, that parts the
// two fails here.
//
// The first byte chooses how the rest is taken: as the document itself, or
// as choices among the names, values and text pieces both readings care
// about (repeated names, "base64:" twins, long values of references, line
// ends and white space around elements), which random bytes would seldom
// put together into a well-formed document.
namespace
{
    MorrowvaleQORAudioProcessor* processor = nullptr;

    juce::ValueTree reducedAfterMigration (juce::ValueTree tree)
    {
        SlotTree::applyFilterSentinelMigration (tree);
        return ParameterRows (tree, processor->valueTreeState).reduced (ParameterRows::Unnamed::takesItsDefault);
    }

    class Choices
    {
    public:
        Choices (const uint8_t* d, size_t s) : data (d), size (s) {}

        size_t next (size_t count) { return count == 0 ? 0 : (size_t) (position < size ? data[position++] : 0) % count; }
        bool more() const { return position < size; }

        template <size_t n>
        const char* pick (const char* const (&options)[n]) { return options[next (n)]; }

    private:
        const uint8_t* data;
        size_t size, position = 0;
    };

    std::string longText (const char* start, const char* unit)
    {
        std::string text (start);
        for (int i = 0; i < 300; ++i)
            text += unit;
        return text;
    }

    std::string generated (Choices& choices)
    {
        static const char* const roots[] = { "QORStateV3_RESET", "QORParamsV3_RESET", "qorstatev3_reset", "Foreign" };
        static const char* const tags[] = { "PARAM", "STATE_A", "STATE_B", "UI", "ui", "State_b", "param", "x" };
        static const char* const names[] = { "id", "value", "base64:id", "base64:value", "filterOffSentinelsVersion",
                                             "base64:filterOffSentinelsVersion", "isStateA", "globalBypassOn", "presetA",
                                             "baselineB01", "base64:presetA", "x", "base64:" };
        static const std::string values[] = { "tubeMix", "outLowCutFreq", " tubeMix ", "tubeMix&#32;", "77", "10", "1", "0",
                                              "", "x", "1.AA", "7.dHViZU1peA", "0.AA", "2.", "abc&amp;", "&#x2003;5",
                                              longText ("77", "&amp;"), longText ("tubeMix", "&#32;"), longText ("", "&quot;&apos;") };
        static const char* const texts[] = { "1.", "AAAA", "\r", "\n", "\r\n", " ", "\t", "&#13;", "&#10;", "&#32;", "&#x2003;",
                                             "\xe2\x80\x83", "\xc2\xa0", "&amp;", "<![CDATA[ ]]>", "<![CDATA[\r]]>", "<!-- c -->",
                                             "<?p?>", "<x/>", "<x>", "</x>" };

        const auto attributes = [&choices] (std::string& out)
        {
            for (auto n = choices.next (4); n-- > 0;)
            {
                const char quote = choices.next (2) == 0 ? '"' : '\'';
                const auto& value = values[choices.next (std::size (values))];
                out += std::string (" ") + choices.pick (names) + "=" + quote;
                // The other quote as a reference where the value holds this one.
                for (const auto c : value)
                    out += c == quote ? (quote == '"' ? "&quot;" : "&apos;") : std::string (1, c);
                out += quote;
            }
        };

        const std::string root = choices.pick (roots);
        std::string out = "<" + root;
        attributes (out);
        out += ">";
        for (auto children = choices.next (6); children-- > 0;)
        {
            const std::string tag = choices.pick (tags);
            out += "<" + tag;
            attributes (out);
            if (choices.next (2) == 0)
            {
                out += "/>";
                continue;
            }
            out += ">";
            int open = 0;
            for (auto pieces = choices.next (8); pieces-- > 0;)
            {
                const std::string piece = choices.pick (texts);
                if (piece == "</x>" && open == 0)
                    continue;
                open += piece == "<x>" ? 1 : piece == "</x>" ? -1 : 0;
                out += piece;
            }
            while (open-- > 0)
                out += "</x>";
            out += "</" + tag + ">";
        }
        return out + "</" + root + ">";
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = FuzzSupport::makeProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Choices choices (data + 1, size - 1);
    const auto document = (data[0] & 1) != 0 ? generated (choices) : std::string ((const char*) data + 1, size - 1);
    const auto binary = XmlReadings::binaryOf (document.data(), document.size());
    for (const auto* reading : { &HostStateFormat::reading(), &ParameterRows::documentReading() })
    {
        const auto comparison = XmlReadings::compare (*reading, binary);
        if (! comparison.differences.isEmpty())
            FuzzSupport::fail ("a lookup reads differently", comparison.differences.joinIntoString ("; "));
    }

    const auto read = SlotTree::treeFromBinary (binary);
    if (! read.isValid())
        return 0;
    const auto whole = juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getSize());
    if (whole == nullptr)
        FuzzSupport::fail ("a slot reads where the framework reads nothing", {});
    const auto framework = juce::ValueTree::fromXml (*whole);
    const auto a = reducedAfterMigration (read), b = reducedAfterMigration (framework);
    if (! a.isEquivalentTo (b))
        FuzzSupport::fail ("a parameter state reads differently", a.toXmlString() + " instead of " + b.toXmlString());
    if (ParameterRows (read, processor->valueTreeState).namesAny() != ParameterRows (framework, processor->valueTreeState).namesAny())
        FuzzSupport::fail ("a parameter state names parameters differently", {});
    return 0;
}
