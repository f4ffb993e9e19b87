#include "platform/SimulatedScene.h"

#include <algorithm>

int SimLatency::roundTripSamples (int blockSize) const
{
    return std::max (1, roundTripBlocks) * blockSize + std::max (0, roundTripExtraSamples);
}

int SimLatency::reportedInput () const
{
    return reportedInputSamples >= 0 ? reportedInputSamples : std::max (0, roundTripExtraSamples);
}

int SimLatency::reportedOutput (int blockSize) const
{
    return reportedOutputSamples >= 0 ? reportedOutputSamples : std::max (1, roundTripBlocks) * blockSize;
}

SimSpeaker SimSpeaker::plain (const juce::String& name, double delayMs, float gain, bool inverted)
{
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
    s.noise.levelDb = -200.0f;
    return s;
}

int SimScene::speakerIndex (const juce::String& name) const
{
    for (size_t i = 0; i < speakers.size (); ++i)
        if (speakers[i].name.equalsIgnoreCase (name))
            return (int) i;
    return -1;
}

namespace
{
template <typename T> void readNumber (const juce::var& obj, const char* key, T& value)
{
    const auto& v = obj[key];
    if (v.isInt () || v.isInt64 () || v.isDouble () || v.isBool ())
        value = static_cast<T> ((double) v);
}

void readBool (const juce::var& obj, const char* key, bool& value)
{
    const auto& v = obj[key];
    if (v.isBool () || v.isInt () || v.isInt64 () || v.isDouble ())
        value = (bool) v;
}

bool readSpeaker (const juce::var& v, SimSpeaker& s, juce::String& error)
{
    if (v.getDynamicObject () == nullptr)
    {
        error = "a speaker is not an object";
        return false;
    }
    if (v["name"].isString ())
        s.name = v["name"].toString ();
    readNumber (v, "delayMs", s.delayMs);
    readNumber (v, "gain", s.gain);
    readBool (v, "inverted", s.inverted);
    readNumber (v, "highPassHz", s.highPassHz);
    readNumber (v, "lowPassHz", s.lowPassHz);
    readNumber (v, "a2", s.a2);
    readNumber (v, "a3", s.a3);
    readNumber (v, "clip", s.clip);
    if (const auto* refl = v["reflections"].getArray ())
    {
        s.reflections.clear ();
        for (const auto& r : *refl)
        {
            SimReflection rr;
            readNumber (r, "delayMs", rr.delayMs);
            readNumber (r, "gain", rr.gain);
            s.reflections.push_back (rr);
        }
    }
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

    SimScene s = scene;
    if (const auto* list = root["speakers"].getArray ())
    {
        s.speakers.clear ();
        for (const auto& v : *list)
        {
            SimSpeaker sp;
            sp.name = "Speaker " + juce::String ((int) s.speakers.size () + 1);
            if (!readSpeaker (v, sp, error))
                return false;
            s.speakers.push_back (sp);
        }
    }
    if (const auto* outs = root["outputs"].getArray ())
    {
        for (int o = 0; o < 2 && o < outs->size (); ++o)
        {
            const auto& v = outs->getReference (o);
            if (v.isString ())
            {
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
    for (auto& idx : s.outputSpeaker)
        if (idx >= (int) s.speakers.size ())
        {
            error = "an output names speaker " + juce::String (idx) + " of " + juce::String ((int) s.speakers.size ());
            return false;
        }

    const auto& cabin = root["cabin"];
    readBool (cabin, "enabled", s.cabin.enabled);
    readNumber (cabin, "t60Ms", s.cabin.t60Ms);
    readNumber (cabin, "tailLevelDb", s.cabin.tailLevelDb);

    const auto& noise = root["noise"];
    readNumber (noise, "levelDb", s.noise.levelDb);
    readBool (noise, "pink", s.noise.pink);
    readNumber (noise, "seed", s.noise.seed);

    readBool (root, "micMuted", s.micMuted);

    const auto& cal = root["calibrator"];
    readBool (cal, "enabled", s.calibrator.enabled);
    readNumber (cal, "frequencyHz", s.calibrator.frequencyHz);
    readNumber (cal, "levelDbfs", s.calibrator.levelDbfs);

    const auto& jig = root["jig"];
    if (jig["model"].isString ())
        s.jig.thieleSmall = !jig["model"].toString ().equalsIgnoreCase ("resistor");
    readNumber (jig, "reOhms", s.jig.reOhms);
    readNumber (jig, "leMilliHenry", s.jig.leMilliHenry);
    readNumber (jig, "fsHz", s.jig.fsHz);
    readNumber (jig, "qms", s.jig.qms);
    readNumber (jig, "qes", s.jig.qes);
    readNumber (jig, "resistorOhms", s.jig.resistorOhms);
    readNumber (jig, "referenceOhms", s.jig.referenceOhms);

    const auto& lat = root["latency"];
    readNumber (lat, "roundTripBlocks", s.latency.roundTripBlocks);
    readNumber (lat, "roundTripExtraSamples", s.latency.roundTripExtraSamples);
    readNumber (lat, "reportedInputSamples", s.latency.reportedInputSamples);
    readNumber (lat, "reportedOutputSamples", s.latency.reportedOutputSamples);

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
    auto obj = [] { return juce::var (new juce::DynamicObject ()); };
    juce::var root = obj ();
    auto* r = root.getDynamicObject ();

    juce::Array<juce::var> speakerList;
    for (const auto& s : speakers)
    {
        juce::var v = obj ();
        auto* d = v.getDynamicObject ();
        d->setProperty ("name", s.name);
        d->setProperty ("delayMs", s.delayMs);
        d->setProperty ("gain", s.gain);
        d->setProperty ("inverted", s.inverted);
        d->setProperty ("highPassHz", s.highPassHz);
        d->setProperty ("lowPassHz", s.lowPassHz);
        d->setProperty ("a2", s.a2);
        d->setProperty ("a3", s.a3);
        d->setProperty ("clip", s.clip);
        juce::Array<juce::var> refl;
        for (const auto& rr : s.reflections)
        {
            juce::var rv = obj ();
            rv.getDynamicObject ()->setProperty ("delayMs", rr.delayMs);
            rv.getDynamicObject ()->setProperty ("gain", rr.gain);
            refl.add (rv);
        }
        d->setProperty ("reflections", refl);
        speakerList.add (v);
    }
    r->setProperty ("speakers", speakerList);
    r->setProperty ("outputs", juce::Array<juce::var>{outputSpeaker[0], outputSpeaker[1]});

    juce::var cabinV = obj ();
    cabinV.getDynamicObject ()->setProperty ("enabled", cabin.enabled);
    cabinV.getDynamicObject ()->setProperty ("t60Ms", cabin.t60Ms);
    cabinV.getDynamicObject ()->setProperty ("tailLevelDb", cabin.tailLevelDb);
    r->setProperty ("cabin", cabinV);

    juce::var noiseV = obj ();
    noiseV.getDynamicObject ()->setProperty ("levelDb", noise.levelDb);
    noiseV.getDynamicObject ()->setProperty ("pink", noise.pink);
    noiseV.getDynamicObject ()->setProperty ("seed", (juce::int64) noise.seed);
    r->setProperty ("noise", noiseV);

    r->setProperty ("micMuted", micMuted);

    juce::var calV = obj ();
    calV.getDynamicObject ()->setProperty ("enabled", calibrator.enabled);
    calV.getDynamicObject ()->setProperty ("frequencyHz", calibrator.frequencyHz);
    calV.getDynamicObject ()->setProperty ("levelDbfs", calibrator.levelDbfs);
    r->setProperty ("calibrator", calV);

    juce::var jigV = obj ();
    auto* j = jigV.getDynamicObject ();
    j->setProperty ("model", jig.thieleSmall ? "thiele-small" : "resistor");
    j->setProperty ("reOhms", jig.reOhms);
    j->setProperty ("leMilliHenry", jig.leMilliHenry);
    j->setProperty ("fsHz", jig.fsHz);
    j->setProperty ("qms", jig.qms);
    j->setProperty ("qes", jig.qes);
    j->setProperty ("resistorOhms", jig.resistorOhms);
    j->setProperty ("referenceOhms", jig.referenceOhms);
    r->setProperty ("jig", jigV);

    juce::var latV = obj ();
    auto* l = latV.getDynamicObject ();
    l->setProperty ("roundTripBlocks", latency.roundTripBlocks);
    l->setProperty ("roundTripExtraSamples", latency.roundTripExtraSamples);
    l->setProperty ("reportedInputSamples", latency.reportedInputSamples);
    l->setProperty ("reportedOutputSamples", latency.reportedOutputSamples);
    r->setProperty ("latency", latV);
    return root;
}
