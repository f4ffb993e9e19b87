// libFuzzer target: any bytes as a session file. Loading must never crash or
// trip the sanitizers, whatever it refuses; what loads is written out again.
#include "session/SessionFile.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = juce::File ("/dev/shm").isDirectory ()
                                       ? juce::File ("/dev/shm").getNonexistentChildFile ("vyr_fuzz", ".vyr")
                                       : juce::File::createTempFile (".vyr");

    if (auto* f = std::fopen (file.getFullPathName ().toRawUTF8 (), "wb"))
    {
        if (size > 0)
            std::fwrite (data, 1, size, f);
        std::fclose (f);
    }

    Session::Data record;
    juce::String error;
    if (record.loadSessionFile (file, error))
        (void) sessionFileText (record, record.createdAt);
    return 0;
}
