/*
 * Builds the preset scenes, works out the device latencies and converts a scene to and from JSON.
 * Each part's plain fields are listed once as a lambda that calls a visitor per key: readFields
 * hands that lambda a reader and writeFields a writer, so the keys read and written cannot drift
 * apart. fromJson parses into a copy of the caller's scene, so missing keys keep the values that
 * scene already held. The copy is validated and written back only at the end, so any failure
 * leaves the caller's scene unchanged.
 */
#include "platform/SimulatedScene.h"

#include <algorithm>
#include <type_traits>

// Blocks are clamped to at least one and extra samples to at least zero. For example, with
// roundTripBlocks 0, extra 64 and blockSize 256, the result is 1 * 256 + 64 = 320.
int SimLatency::roundTripSamples (int blockSize) const
{
    return std::max (1, roundTripBlocks) * blockSize + std::max (0, roundTripExtraSamples);
}

// Any negative value means the truth: with the defaults (-1, extra 64) this gives 64. When both
// reports are left at -1, reportedInput plus reportedOutput equals roundTripSamples.
int SimLatency::reportedInput () const
{
    return reportedInputSamples >= 0 ? reportedInputSamples : std::max (0, roundTripExtraSamples);
}

int SimLatency::reportedOutput (int blockSize) const
{
    // With the default -1 and blocks clamped to at least one, a block of 512 reports 512.
    return reportedOutputSamples >= 0 ? reportedOutputSamples : std::max (1, roundTripBlocks) * blockSize;
}

SimSpeaker SimSpeaker::plain (const juce::String& name, double delayMs, float gain, bool inverted)
{
    // The band frequencies stay at 0 (none), the reflections stay empty and a2, a3 and clip stay
    // 0, so only delay, gain and polarity shape the path.
    SimSpeaker s;
    s.name = name;
    s.delayMs = delayMs;
    s.gain = gain;
    s.inverted = inverted;
    return s;
}

namespace
{
SimSpeaker makeSpeaker (const char* name, double delayMs, float gain, float hp, float lp,
                        std::vector<SimReflection> reflections)
{
    // Polarity and the nonlinearity keep their defaults; only the band and the reflections are set
    // beyond what plain sets.
    SimSpeaker s;
    s.name = name;
    s.delayMs = delayMs;
    s.gain = gain;
    s.highPassHz = hp;
    s.lowPassHz = lp;
    s.reflections = std::move (reflections);
    return s;
}
} // namespace

SimScene SimScene::defaultCar ()
{
    // Driver's seat: the left door is nearest, the trunk subwoofer farthest.
    SimScene s;
    // Each reflection pair is {delayMs after the direct sound, gain relative to it}; a negative
    // gain flips that reflection.
    s.speakers.push_back (makeSpeaker ("Front Left", 2.60, 0.50f, 60.0f, 20000.0f,
                                       {{0.70, 0.35f}, {1.65, -0.22f}, {2.90, 0.17f}, {4.40, 0.11f}}));
    s.speakers.push_back (makeSpeaker ("Front Right", 4.10, 0.40f, 60.0f, 20000.0f,
                                       {{0.55, 0.30f}, {1.90, 0.20f}, {3.30, -0.15f}, {5.10, 0.10f}}));
    s.speakers.push_back (
        makeSpeaker ("Rear Left", 3.40, 0.30f, 70.0f, 18000.0f, {{0.80, 0.30f}, {2.20, -0.18f}, {3.70, 0.12f}}));
    s.speakers.push_back (
        makeSpeaker ("Rear Right", 4.70, 0.25f, 70.0f, 18000.0f, {{0.95, 0.28f}, {2.40, 0.16f}, {4.10, -0.10f}}));
    s.speakers.push_back (makeSpeaker ("Subwoofer", 6.40, 0.60f, 25.0f, 90.0f, {{1.20, 0.40f}, {3.10, 0.25f}}));
    s.outputSpeaker = {{0, 1}};
    return s;
}

SimScene SimScene::plainCar ()
{
    SimScene s;
    s.speakers.push_back (SimSpeaker::plain ("Front Left", 2.60, 0.50f));
    s.speakers.push_back (SimSpeaker::plain ("Front Right", 4.10, 0.40f));
    s.outputSpeaker = {{0, 1}};
    s.cabin.enabled = false;
    // -200 dB is below the -150 dB level that the noise treats as none, so the inputs carry no
    // noise.
    s.noise.levelDb = -200.0f;
    return s;
}

int SimScene::speakerIndex (const juce::String& name) const
{
    // The match ignores case, and with duplicate names the first wins; -1 means no speaker has
    // that name.
    for (size_t i = 0; i < speakers.size (); ++i)
        if (speakers[i].name.equalsIgnoreCase (name))
            return (int) i;
    return -1;
}

namespace
{
// A JSON number or bool into a field of any arithmetic type, a JSON string into a string field;
// anything else keeps the field.
template <typename T> void readValue (const juce::var& obj, const char* key, T& value)
{
    const auto& v = obj[key];
    // Bools pass through the double conversion too, so true becomes 1 in a numeric field and any
    // nonzero number becomes true in a bool field. Strings, arrays and void leave an arithmetic
    // field as it was.
    if (v.isInt () || v.isInt64 () || v.isDouble () || v.isBool ())
        value = static_cast<T> ((double) v);
}

void readValue (const juce::var& obj, const char* key, juce::String& value)
{
    // As a non-template overload this is chosen over the template for juce::String fields, so a
    // number under a name key is ignored rather than converted.
    if (obj[key].isString ())
        value = obj[key].toString ();
}

template <typename T> juce::var toVar (const T& value)
{
    // bool is excluded so it is written as a JSON bool rather than 0 or 1; floating values pass
    // unchanged.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
        return (juce::int64) value; // juce::var has no unsigned constructor
    else
        return value;
}

// Each part's plain fields with their JSON keys: one list serves reading and writing.
constexpr auto speakerFields = [] (auto& s, auto&& field)
{
    // Reflections are not in this list, because readSpeaker and toJson handle that array on their
    // own.
    field ("name", s.name);
    field ("delayMs", s.delayMs);
    field ("gain", s.gain);
    field ("inverted", s.inverted);
    field ("highPassHz", s.highPassHz);
    field ("lowPassHz", s.lowPassHz);
    field ("a2", s.a2);
    field ("a3", s.a3);
    field ("clip", s.clip);
};

constexpr auto reflectionFields = [] (auto& r, auto&& field)
{
    field ("delayMs", r.delayMs);
    field ("gain", r.gain);
};

constexpr auto cabinFields = [] (auto& c, auto&& field)
{
    field ("enabled", c.enabled);
    field ("t60Ms", c.t60Ms);
    field ("tailLevelDb", c.tailLevelDb);
};

constexpr auto noiseFields = [] (auto& n, auto&& field)
{
    field ("levelDb", n.levelDb);
    field ("pink", n.pink);
    field ("seed", n.seed);
};

constexpr auto calibratorFields = [] (auto& c, auto&& field)
{
    field ("enabled", c.enabled);
    field ("frequencyHz", c.frequencyHz);
    field ("levelDbfs", c.levelDbfs);
};

// The model ("thiele-small" or "resistor") is read and written on its own.
constexpr auto jigFields = [] (auto& j, auto&& field)
{
    field ("reOhms", j.reOhms);
    field ("leMilliHenry", j.leMilliHenry);
    field ("fsHz", j.fsHz);
    field ("qms", j.qms);
    field ("qes", j.qes);
    field ("resistorOhms", j.resistorOhms);
    field ("referenceOhms", j.referenceOhms);
};

constexpr auto latencyFields = [] (auto& l, auto&& field)
{
    field ("roundTripBlocks", l.roundTripBlocks);
    field ("roundTripExtraSamples", l.roundTripExtraSamples);
    field ("reportedInputSamples", l.reportedInputSamples);
    field ("reportedOutputSamples", l.reportedOutputSamples);
};

template <typename Part, typename Fields> void readFields (const juce::var& obj, Part& part, Fields fields)
{
    // If the section is missing or is not an object, every lookup yields a void var and readValue
    // leaves the field as it was, so the whole part keeps its values.
    fields (part, [&obj] (const char* key, auto& value) { readValue (obj, key, value); });
}

template <typename Part, typename Fields> juce::var writeFields (const Part& part, Fields fields)
{
    // The var owns the new object by reference count; the raw pointer the writer captures stays
    // valid while obj is alive.
    juce::var obj (new juce::DynamicObject ());
    fields (part, [d = obj.getDynamicObject ()] (const char* key, const auto& value)
            { d->setProperty (key, toVar (value)); });
    return obj;
}

bool readSpeaker (const juce::var& v, SimSpeaker& s, juce::String& error)
{
    if (v.getDynamicObject () == nullptr)
    {
        error = "a speaker is not an object";
        return false;
    }
    // Fields are read over s, so a name the caller set beforehand survives when the JSON has no
    // name key.
    readFields (v, s, speakerFields);
    // A non-array or missing "reflections" keeps the reflections s already had. Each listed
    // reflection starts from the SimReflection defaults (1 ms, 0.3) before its keys are read.
    if (const auto* refl = v["reflections"].getArray ())
    {
        s.reflections.clear ();
        for (const auto& r : *refl)
        {
            SimReflection rr;
            readFields (r, rr, reflectionFields);
            s.reflections.push_back (rr);
        }
    }
    // The only check on a speaker is a negative delay; gains, band frequencies and nonlinearity
    // values are taken as given.
    if (s.delayMs < 0.0)
    {
        error = "speaker \"" + s.name + "\" has a negative delay";
        return false;
    }
    return true;
}
} // namespace

bool SimScene::fromJson (const juce::String& text, SimScene& scene, juce::String& error)
{
    juce::var root;
    const auto parsed = juce::JSON::parse (text, root);
    if (parsed.failed ())
    {
        error = "not valid JSON: " + parsed.getErrorMessage ();
        return false;
    }
    if (root.getDynamicObject () == nullptr)
    {
        error = "the top level is not a JSON object";
        return false;
    }

    // A working copy, so every early return leaves the caller's scene untouched.
    SimScene s = scene;
    if (const auto* list = root["speakers"].getArray ())
    {
        // A "speakers" array replaces the whole list. Without one the existing speakers stay, and
        // so do the output indices that point into them.
        s.speakers.clear ();
        for (const auto& v : *list)
        {
            SimSpeaker sp;
            // The fallback name is one-based: a third entry without a name becomes "Speaker 3".
            sp.name = "Speaker " + juce::String ((int) s.speakers.size () + 1);
            if (!readSpeaker (v, sp, error))
                return false;
            s.speakers.push_back (sp);
        }
    }
    if (const auto* outs = root["outputs"].getArray ())
    {
        // Only the first two entries are read; a one-entry list leaves output 2 as it was.
        for (int o = 0; o < 2 && o < outs->size (); ++o)
        {
            const auto& v = outs->getReference (o);
            if (v.isString ())
            {
                // Names resolve against the speaker list just read, not the previous one.
                const int idx = s.speakerIndex (v.toString ());
                if (idx < 0)
                {
                    error = "output " + juce::String (o + 1) + " names an unknown speaker \"" + v.toString () + "\"";
                    return false;
                }
                s.outputSpeaker[(size_t) o] = idx;
            }
            else if (v.isInt () || v.isInt64 () || v.isDouble ())
                s.outputSpeaker[(size_t) o] = (int) v;
            else
                s.outputSpeaker[(size_t) o] = -1;
        }
    }
    // The check runs against the final list, so it also catches output indices kept from the old
    // scene. For example, output 1 on speaker 4 with a new list of two speakers fails with
    // "speaker 4 of 2".
    for (auto& idx : s.outputSpeaker)
        if (idx >= (int) s.speakers.size ())
        {
            error = "an output names speaker " + juce::String (idx) + " of " + juce::String ((int) s.speakers.size ());
            return false;
        }

    readFields (root["cabin"], s.cabin, cabinFields);
    readFields (root["noise"], s.noise, noiseFields);
    readValue (root, "micMuted", s.micMuted);
    readFields (root["calibrator"], s.calibrator, calibratorFields);
    const auto& jig = root["jig"];
    // Any string other than "resistor", compared without case, selects the Thiele-Small model;
    // without a "model" string the current choice stays.
    if (jig["model"].isString ())
        s.jig.thieleSmall = !jig["model"].toString ().equalsIgnoreCase ("resistor");
    readFields (jig, s.jig, jigFields);
    readFields (root["latency"], s.latency, latencyFields);

    // The check runs after all reading, so it also covers values kept from the caller's scene.
    // resistorOhms and leMilliHenry may be zero, while the other five must be strictly positive.
    if (s.jig.reOhms <= 0 || s.jig.fsHz <= 0 || s.jig.qms <= 0 || s.jig.qes <= 0 || s.jig.referenceOhms <= 0 ||
        s.jig.resistorOhms < 0 || s.jig.leMilliHenry < 0)
    {
        error = "the jig's values must be positive";
        return false;
    }
    if (s.cabin.t60Ms <= 0)
    {
        error = "the cabin's t60Ms must be positive";
        return false;
    }
    // The scene is committed only once parsing, output resolution and both checks have passed.
    scene = s;
    return true;
}

bool SimScene::fromJsonFile (const juce::File& file, SimScene& scene, juce::String& error)
{
    if (!file.existsAsFile ())
    {
        error = "no such file: " + file.getFullPathName ();
        return false;
    }
    return fromJson (file.loadFileAsString (), scene, error);
}

juce::var SimScene::toJson () const
{
    juce::Array<juce::var> speakerList;
    // Every field is written, so passing this output to fromJson restores the same scene.
    for (const auto& s : speakers)
    {
        auto v = writeFields (s, speakerFields);
        juce::Array<juce::var> refl;
        for (const auto& rr : s.reflections)
            refl.add (writeFields (rr, reflectionFields));
        // The "reflections" key is written even when empty, so reading it back clears any
        // reflections the target speaker had.
        v.getDynamicObject ()->setProperty ("reflections", refl);
        speakerList.add (v);
    }

    juce::var root (new juce::DynamicObject ());
    auto* r = root.getDynamicObject ();
    r->setProperty ("speakers", speakerList);
    // Outputs are written as indices, not names; a disconnected -1 is a number, and fromJson reads
    // it back as -1.
    r->setProperty ("outputs", juce::Array<juce::var>{outputSpeaker[0], outputSpeaker[1]});
    r->setProperty ("cabin", writeFields (cabin, cabinFields));
    r->setProperty ("noise", writeFields (noise, noiseFields));
    r->setProperty ("micMuted", micMuted);
    r->setProperty ("calibrator", writeFields (calibrator, calibratorFields));
    auto jigV = writeFields (jig, jigFields);
    // Written separately because jigFields leaves the model out; this gives exactly the two
    // strings fromJson tells apart.
    jigV.getDynamicObject ()->setProperty ("model", jig.thieleSmall ? "thiele-small" : "resistor");
    r->setProperty ("jig", jigV);
    r->setProperty ("latency", writeFields (latency, latencyFields));
    return root;
}
