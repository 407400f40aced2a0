#include "engine/CutFilterRanges.h"
#include "state/SafeXml.h"

#include <cstdio>
#include <cstdlib>

// Typed cut-filter texts: every text gives OFF or a whole frequency in range,
// and the text shown for that value reads back as the same value.
namespace
{
    void check (bool ok, const char* what, const juce::String& text, float value)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s: '%s' -> %g\n", what, text.toRawUTF8(), (double) value);
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Typed names and texts reach the plug-in as Unicode text, never as raw
    // bytes; only well-formed UTF-8 stands for them here.
    if (size > 4096 || ! SafeXml::isValidUtf8 (data, size))
        return 0;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    const auto hpf = hpfTextToValue (text);
    check (hpf == 0.0f || (hpf >= 10.0f && hpf <= 20000.0f && hpf == std::round (hpf)), "high-pass value", text, hpf);
    check (hpfTextToValue (hpfValueToText (hpf, 0)) == hpf, "high-pass text round trip", text, hpf);

    const auto lpf = lpfTextToValue (text);
    check (lpf == 20001.0f || (lpf >= 10.0f && lpf <= 20000.0f && lpf == std::round (lpf)), "low-pass value", text, lpf);
    check (lpfTextToValue (lpfValueToText (lpf, 0)) == lpf, "low-pass text round trip", text, lpf);

    const auto hpfRange = makeHpfRange();
    const auto n = hpfRange.convertTo0to1 (hpf);
    check (n >= 0.0f && n <= 1.0f, "high-pass normalised", text, n);
    const auto lpfRange = makeLpfRange();
    const auto m = lpfRange.convertTo0to1 (lpf);
    check (m >= 0.0f && m <= 1.0f, "low-pass normalised", text, m);
    return 0;
}
