/*
 * Describes which parts of a host state a restore looks up. The description is built on the first
 * call, and every later call returns the same object.
 */
#include "state/HostStateFormat.h"

namespace HostStateFormat
{
    const SafeXml::Reading& reading()
    {
        static const SafeXml::Reading hostState {
            SafeXml::Reading::Lookups::elements,
            { isStateA, uiShortcutsEnabled, globalBypassOn },
            { { slotTags[0], {}, true },
              { slotTags[1], {}, true },
              { uiTag, { presetNames[0], presetNames[1], dirtyFlags[0], dirtyFlags[1],
                         baselineFlags[0], baselineFlags[1], baselines[0], baselines[1] } } },
            {}
        };
        return hostState;
    }
}
