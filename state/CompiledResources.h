#pragma once

#include <juce_core/juce_core.h>

// The files compiled into the module: factory presets, fonts, knob images and
// the window background. Their bytes are also reachable directly as
// BinaryData::<resource name> and BinaryData::<resource name>Size from the
// generated "BinaryData.h"; a resource name is the source file name with
// every full stop and space turned into an underscore.
namespace CompiledResources
{
    // The bytes of the entry whose resource name has the same 31-multiplier
    // hash as `resourceName`, with their size in numBytes; null and 0 when no
    // entry matches or the name is null or empty. Only the hash is compared.
    const char* getNamedResource (const char* resourceName, int& numBytes);

    // Source file names of the entries, in build order: the presets in
    // alphabetical order, then the fonts, then the images.
    extern const juce::Span<const char* const> sourceFileNames;
}
