#pragma once

#include <juce_core/juce_core.h>

// One row of the help table: the page it explains, its title and its body text.
struct MenuInfoEntry
{
    const char* id;
    const char* title;
    const char* body; // UTF-8
};

// The help table's row for a page id (exact comparison); null when there is none.
const MenuInfoEntry* findMenuInfo (const juce::String& id);
