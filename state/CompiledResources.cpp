/*
 * Looks up compiled-in files by a hash of their resource name, and exposes the generated table of
 * source file names as a span.
 */
#include "state/CompiledResources.h"

#include "BinaryData.h"

namespace CompiledResources
{
    namespace
    {
        // "ab" gives 31 * 97 + 98 = 3105, and longer names wrap modulo 2^32. The signed char cast
        // gives bytes above 127 the same hash whether plain char is signed or not.
        juce::uint32 nameHash (const char* name)
        {
            juce::uint32 hash = 0;
            for (; *name != 0; ++name)
                hash = 31u * hash + (juce::uint32) (signed char) *name;
            return hash;
        }
    }

    const char* getNamedResource (const char* resourceName, int& numBytes)
    {
        numBytes = 0;
        if (resourceName == nullptr || *resourceName == 0)
            return nullptr;

        const auto wanted = nameHash (resourceName);
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (nameHash (BinaryData::namedResourceList[i]) == wanted)
                return BinaryData::getNamedResource (BinaryData::namedResourceList[i], numBytes);

        return nullptr;
    }

    const juce::Span<const char* const> sourceFileNames { BinaryData::originalFilenames,
                                                          (size_t) BinaryData::namedResourceListSize };
}
