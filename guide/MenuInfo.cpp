#include "guide/MenuInfo.h"

// The help texts arrive with the guide pages; until then no page has one and
// the overlay shows the page id alone.
const MenuInfoEntry* findMenuInfo (const juce::String& id)
{
    juce::ignoreUnused (id);
    return nullptr;
}
