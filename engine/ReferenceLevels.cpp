/*
 * Keeps the reference levels as atomics backed by an XML properties file. load reads each key with
 * a default and limits it to its range, and save writes the atomics back. The mic calibration path
 * goes straight to and from the file. getReferenceLevels hands out one shared instance, and other
 * instances can be built on any file.
 */
#include "engine/ReferenceLevels.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below the low limit -> the low limit, else at most the high limit. Text that does not
// read as a number gives 0 before limiting; so does "nan".
float limited (double value, float low, float high)
{
    auto v = (float) value;
    if (std::isnan (v))
        v = 0.0f;
    // Example: outputRefDBFS 5 becomes 0 and −100 becomes −60; a NaN targetSPL becomes 0 and then
    // 50.
    return v < low ? low : std::min (v, high);
}
} // namespace

juce::PropertiesFile::Options ReferenceLevels::fileOptions ()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "VYR Reference Levels";
    o.filenameSuffix = ".settings";
    o.folderName = "VYR";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    // Changes are written three seconds after the last change; save and setMicCalPath call
    // saveIfNeeded to write at once.
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File ReferenceLevels::defaultSettingsFile ()
{
    // The constructor passes this file in explicitly, so the location fields in fileOptions do not
    // pick it.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("VYR")
        .getChildFile ("VYR Reference Levels.settings");
}

ReferenceLevels::ReferenceLevels () : ReferenceLevels (defaultSettingsFile ()) {}

ReferenceLevels::ReferenceLevels (const juce::File& settingsFile)
{
    properties = std::make_unique<juce::PropertiesFile> (settingsFile, fileOptions ());
    load ();
}

ReferenceLevels::~ReferenceLevels () = default;

void ReferenceLevels::load ()
{
    auto& p = *properties;
    // A missing key takes the default shown; exchange serves only as a store, and its return value
    // is ignored.
    outputRefDBFS.exchange (limited (p.getDoubleValue ("outputRefDBFS", -20.0), -60.0f, 0.0f));
    targetSPL.exchange (limited (p.getDoubleValue ("targetSPL", 85.0), 50.0f, 110.0f));
    micRefSPL.exchange (limited (p.getDoubleValue ("micRefSPL", 94.0), 50.0f, 130.0f));
    micCalOffset.exchange (limited (p.getDoubleValue ("micCalOffset", 0.0), -60.0f, 200.0f));
    inputTargetDBFS.exchange (limited (p.getDoubleValue ("inputTargetDBFS", -18.0), -60.0f, -3.0f));
    micCalibrated.exchange (p.getBoolValue ("micCalibrated", false));
    // The channel is limited to 0 or 1, while micCalibrated is taken as stored.
    micInputChannel.exchange (std::clamp (p.getIntValue ("micInputChannel", 0), 0, 1));
}

void ReferenceLevels::save ()
{
    if (properties == nullptr)
        return;
    auto& p = *properties;
    p.setValue ("outputRefDBFS", (double) outputRefDBFS.load ());
    p.setValue ("targetSPL", (double) targetSPL.load ());
    p.setValue ("micRefSPL", (double) micRefSPL.load ());
    p.setValue ("micCalOffset", (double) micCalOffset.load ());
    p.setValue ("micCalibrated", micCalibrated.load ());
    p.setValue ("inputTargetDBFS", (double) inputTargetDBFS.load ());
    // The calibration path is not among these keys; setMicCalPath writes it itself.
    p.setValue ("micInputChannel", micInputChannel.load ());
    p.saveIfNeeded ();
}

void ReferenceLevels::setMicCalPath (const juce::String& path)
{
    if (properties == nullptr)
        return;
    // An empty path removes the key, so getMicCalPath then returns an empty string.
    if (path.isNotEmpty ())
        properties->setValue ("micCalPath", path);
    else
        properties->removeValue ("micCalPath");
    properties->saveIfNeeded ();
}

juce::String ReferenceLevels::getMicCalPath () const
{
    if (properties == nullptr)
        return {};
    return properties->getValue ("micCalPath", {});
}

void ReferenceLevels::resetToDefaults ()
{
    // micInputChannel and the calibration path are left as they are, and nothing reaches the file
    // until save is called.
    outputRefDBFS.exchange (-20.0f);
    targetSPL.exchange (85.0f);
    micRefSPL.exchange (94.0f);
    micCalOffset.exchange (0.0f);
    micCalibrated.exchange (false);
    inputTargetDBFS.exchange (-18.0f);
}

ReferenceLevels& getReferenceLevels ()
{
    // Built on the first call from the default settings file, which the constructor loads at once.
    static ReferenceLevels instance;
    return instance;
}
