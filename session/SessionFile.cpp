/*
 * Turns a Session::Data record into format-1 JSON text and reads it back. Writing builds a tree of
 * dynamic objects: header and reference fields, one object per channel whose sample arrays travel
 * as Base64 text, and distortion and acoustics objects only when their flags are set. Reading
 * checks that the file exists, parses to an object and carries format 1, then fills a fresh record
 * and moves it in, so every failure leaves the caller's record unchanged. Numbers pass through
 * toFloat or intOf, which settle out-of-range values instead of leaving them to undefined casts.
 */
#include "session/SessionFile.h"

#include "session/FileReplace.h"
#include "session/JsonGuard.h"
#include "session/JsonWriter.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
const char* const saveFailedText = "파일을 저장할 수 없습니다. 경로와 쓰기 권한을 확인하세요.";
const char* const notFoundText = "파일을 찾을 수 없습니다.";
const char* const notSessionText = "측정 파일 형식이 아닙니다.";
const char* const wrongFormatText = "이 버전에서 열 수 없는 측정 파일입니다 (형식 ";

// A double narrowed to float, rounded as IEEE does it: up to half a step above
// the largest float it still rounds to that float, beyond that to infinity.
float toFloat (double d)
{
    // Casting a finite double outside float range is undefined behaviour in C++, so those values
    // are settled here; NaN, infinities and in-range values take the plain cast. A magnitude
    // exactly at overflowsAt becomes infinity, since the test is strictly less-than.
    constexpr double overflowsAt = 3.4028235677973366e38; // 2^128 - 2^103
    const double magnitude = std::abs (d);
    if (std::isfinite (d) && magnitude > (double) FLT_MAX)
        return std::copysign (magnitude < overflowsAt ? FLT_MAX : INFINITY, (float) (d > 0 ? 1 : -1));
    return (float) d;
}

float floatOf (const juce::var& v)
{
    // A missing property is a void var and reads as 0.
    return toFloat ((double) v);
}

// JUCE converts a double to int with a plain cast, undefined for large or
// non-finite values: those saturate here.
int intOf (const juce::var& v)
{
    // Examples: 1e10 gives INT_MAX, -1e10 gives INT_MIN, NaN gives 0 and 1.9 gives 1 by
    // truncation.
    if (v.isDouble ())
    {
        const double d = (double) v;
        if (std::isnan (d))
            return 0;
        if (d >= (double) INT_MAX)
            return INT_MAX;
        if (d <= (double) INT_MIN)
            return INT_MIN;
        return (int) d;
    }
    if (v.isInt64 ())
        return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) v);
    return (int) v;
}

juce::var number (double d)
{
    // Float arguments widen to double here, so every number written to the file is a double value.
    return juce::var (d);
}

juce::var channelObject (const SweepChannelResult& c)
{
    // Wrapping the object in a var at once lets the var's reference count own it, so it is freed
    // with the tree.
    auto* o = new juce::DynamicObject ();
    juce::var v (o);
    o->setProperty ("id", c.id);
    o->setProperty ("name", c.name);
    o->setProperty ("colour", juce::String::toHexString (c.colour));
    o->setProperty ("sampleRate", number (c.sampleRate));
    o->setProperty ("delayMs", number (c.delayMs));
    o->setProperty ("snrDb", number (c.snrDb));
    o->setProperty ("polarityPositive", c.polarityPositive);
    o->setProperty ("polarityCertain", c.polarityCertain);
    // The sample arrays go as Base64 of raw floats, which restores each value bit for bit.
    o->setProperty ("ir", floatsToBase64 (c.ir));
    o->setProperty ("magDb", floatsToBase64 (c.magDb));
    o->setProperty ("phaseDeg", floatsToBase64 (c.phaseDeg));
    return v;
}

SweepChannelResult readChannel (const juce::var& v)
{
    SweepChannelResult c;
    // Defaults are set before the object check, so a non-object element still yields a channel:
    // white, 48000 Hz, polarity positive and certain, everything else empty or zero.
    c.colour = 0xffffffff;
    c.sampleRate = 48000.0;
    c.polarityPositive = true;
    c.polarityCertain = true;

    auto* o = v.getDynamicObject ();
    if (o == nullptr)
        return c;

    const auto has = [o] (const char* key) { return o->hasProperty (key); };
    const auto get = [o] (const char* key) { return o->getProperty (key); };
    c.id = get ("id").toString ();
    c.name = get ("name").toString ();
    // Only fields whose default is not zero or empty are guarded with has; the rest read a missing
    // property as empty text or 0.
    c.colour =
        (juce::uint32) (has ("colour") ? get ("colour").toString () : juce::String ("ffffffff")).getHexValue32 ();
    if (has ("sampleRate"))
        c.sampleRate = (double) get ("sampleRate");
    c.delayMs = floatOf (get ("delayMs"));
    c.snrDb = floatOf (get ("snrDb"));
    if (has ("polarityPositive"))
        c.polarityPositive = (bool) get ("polarityPositive");
    if (has ("polarityCertain"))
        c.polarityCertain = (bool) get ("polarityCertain");
    c.ir = base64ToFloats (get ("ir").toString ());
    c.magDb = base64ToFloats (get ("magDb").toString ());
    c.phaseDeg = base64ToFloats (get ("phaseDeg").toString ());
    return c;
}
} // namespace

juce::String floatsToBase64 (const std::vector<float>& values)
{
    // Empty text here pairs with the early exit in base64ToFloats, so an empty array round-trips
    // to an empty vector.
    if (values.empty ())
        return {};
    juce::MemoryBlock bytes (values.size () * 4);
    auto* out = static_cast<char*> (bytes.getData ());
    for (size_t i = 0; i < values.size (); ++i)
    {
        juce::uint32 word;
        std::memcpy (&word, &values[i], 4);
        // Swapping only on big-endian hosts makes the stored bytes little-endian everywhere; two
        // floats make 8 bytes and 12 Base64 characters.
        word = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (out + 4 * i, &word, 4);
    }
    return juce::Base64::toBase64 (bytes.getData (), bytes.getSize ());
}

std::vector<float> base64ToFloats (const juce::String& text)
{
    if (text.isEmpty ())
        return {};
    juce::MemoryOutputStream decoded;
    // Text that fails to decode reads as no values rather than as an error.
    if (!juce::Base64::convertFromBase64 (decoded, text))
        return {};

    const auto* in = static_cast<const char*> (decoded.getData ());
    // Integer division drops a partial trailing float: 10 decoded bytes give 2 values and the last
    // 2 bytes are ignored.
    std::vector<float> values (decoded.getDataSize () / 4);
    for (size_t i = 0; i < values.size (); ++i)
    {
        juce::uint32 word;
        std::memcpy (&word, in + 4 * i, 4);
        word = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (&values[i], &word, 4);
    }
    return values;
}

juce::var floatsToJsonArray (const std::vector<float>& values)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated ((int) values.size ());
    for (auto f : values)
        array.add (number (f));
    return array;
}

std::vector<float> jsonArrayToFloats (const juce::var& value)
{
    std::vector<float> values;
    if (auto* array = value.getArray ())
    {
        values.reserve ((size_t) array->size ());
        for (const auto& element : *array)
            values.push_back (floatOf (element));
    }
    return values;
}

std::string sessionFileText (const Session::Data& data, const juce::String& createdAt)
{
    auto* root = new juce::DynamicObject ();
    juce::var rootVar (root);
    // Format 1 is the only value loadSessionFile accepts.
    root->setProperty ("format", 1);
    root->setProperty ("app", data.version);
    // The stamp is the parameter, not data.createdAt, so a saved file records when it was written
    // rather than when it was first made.
    root->setProperty ("createdAt", createdAt);
    root->setProperty ("title", data.title);
    root->setProperty ("vehicle", data.vehicle);
    root->setProperty ("engineer", data.engineer);
    root->setProperty ("notes", data.notes);

    auto* reference = new juce::DynamicObject ();
    root->setProperty ("reference", juce::var (reference));
    reference->setProperty ("outputRefDBFS", number (data.outputRefDBFS));
    reference->setProperty ("targetSPL", number (data.targetSPL));
    reference->setProperty ("inputTargetDBFS", number (data.inputTargetDBFS));
    reference->setProperty ("micCalOffset", number (data.micCalOffset));
    reference->setProperty ("micCalibrated", data.micCalibrated);
    reference->setProperty ("micCalFile", data.micCalFile);

    juce::Array<juce::var> channels;
    for (const auto& c : data.channels)
        channels.add (channelObject (c));
    root->setProperty ("channels", channels);

    // Sections are written only when their flag is set; the loader sets each flag from the
    // section's presence, so the flags survive a round trip.
    if (data.hasDistortion)
    {
        auto* d = new juce::DynamicObject ();
        root->setProperty ("distortion", juce::var (d));
        d->setProperty ("channelName", data.channelName);
        d->setProperty ("freqs", floatsToJsonArray (data.freqs));
        d->setProperty ("thdPct", floatsToJsonArray (data.thdPct));
        d->setProperty ("rubBuzzPct", floatsToJsonArray (data.rubBuzzPct));
        d->setProperty ("worstThdPct", number (data.worstThdPct));
        d->setProperty ("worstThdHz", number (data.worstThdHz));
        d->setProperty ("worstRubPct", number (data.worstRubPct));
        d->setProperty ("worstRubHz", number (data.worstRubHz));
        d->setProperty ("noiseFloorPct", number (data.noiseFloorPct));
    }

    if (data.hasAcoustics)
    {
        auto* a = new juce::DynamicObject ();
        root->setProperty ("acoustics", juce::var (a));
        a->setProperty ("edtMs", number (data.edtMs));
        a->setProperty ("t20Ms", number (data.t20Ms));
        a->setProperty ("t30Ms", number (data.t30Ms));
        a->setProperty ("c50Db", number (data.c50Db));
        a->setProperty ("c80Db", number (data.c80Db));
        a->setProperty ("d50Pct", number (data.d50Pct));
        a->setProperty ("tsMs", number (data.tsMs));
        a->setProperty ("sti", number (data.sti));
        a->setProperty ("bandCentres", floatsToJsonArray (data.bandCentres));
        a->setProperty ("bandT20Ms", floatsToJsonArray (data.bandT20Ms));
    }

    return writeJsonText (rootVar);
}

bool saveSessionFile (const Session::Data& data, const juce::File& file, juce::String& error)
{
    const auto text = sessionFileText (data, juce::Time::getCurrentTime ().toISO8601 (true));
    if (replaceFileContents (file, text))
        return true;
    // Every write failure yields this one fixed message; no detail from replaceFileContents is
    // passed on.
    error = juce::String::fromUTF8 (saveFailedText);
    return false;
}

bool Session::Data::loadSessionFile (const juce::File& file, juce::String& error)
{
    // A default-constructed File is rejected with the same message as a path that does not exist.
    if (file == juce::File () || !file.existsAsFile ())
    {
        error = juce::String::fromUTF8 (notFoundText);
        return false;
    }

    const auto text = file.loadFileAsString ();
    juce::var parsed;
    // The guard runs first, so JSON::parse sees only text it accepts; a guard refusal, a parse
    // error and valid JSON that is not an object all give the same message.
    if (!isJsonSafeToParse (text) || !juce::JSON::parse (text, parsed).wasOk () || !parsed.isObject ())
    {
        error = juce::String::fromUTF8 (notSessionText);
        return false;
    }
    auto* root = parsed.getDynamicObject ();
    if (root == nullptr)
    {
        error = juce::String::fromUTF8 (notSessionText);
        return false;
    }

    // A missing format reads as 0 and is reported with that number in the message; intOf keeps a
    // huge value from being an undefined cast.
    const int format = intOf (root->getProperty ("format"));
    if (format != 1)
    {
        error = juce::String::fromUTF8 (wrongFormatText) + juce::String (format) + ").";
        return false;
    }

    // Everything is read into this local record and moved in at the end, so fields absent from the
    // file reset to defaults instead of keeping earlier values, and the early returns above never
    // touch *this.
    Data d;
    d.version = root->getProperty ("app").toString ();
    d.createdAt = root->getProperty ("createdAt").toString ();
    d.title = root->getProperty ("title").toString ();
    d.vehicle = root->getProperty ("vehicle").toString ();
    d.engineer = root->getProperty ("engineer").toString ();
    d.notes = root->getProperty ("notes").toString ();

    // A missing or non-object reference section leaves these fields at zero, false and empty.
    if (auto* reference = root->getProperty ("reference").getDynamicObject ())
    {
        d.outputRefDBFS = floatOf (reference->getProperty ("outputRefDBFS"));
        d.targetSPL = floatOf (reference->getProperty ("targetSPL"));
        d.inputTargetDBFS = floatOf (reference->getProperty ("inputTargetDBFS"));
        d.micCalOffset = floatOf (reference->getProperty ("micCalOffset"));
        d.micCalibrated = (bool) reference->getProperty ("micCalibrated");
        d.micCalFile = reference->getProperty ("micCalFile").toString ();
    }

    // A missing channels value gives no channels; each element, object or not, adds one channel.
    if (auto* channels = root->getProperty ("channels").getArray ())
        for (const auto& element : *channels)
            d.channels.push_back (readChannel (element));

    // A distortion object, even an empty one, turns hasDistortion on; its missing arrays read as
    // empty and its numbers as 0.
    if (auto* distortion = root->getProperty ("distortion").getDynamicObject ())
    {
        d.hasDistortion = true;
        d.channelName = distortion->getProperty ("channelName").toString ();
        d.freqs = jsonArrayToFloats (distortion->getProperty ("freqs"));
        d.thdPct = jsonArrayToFloats (distortion->getProperty ("thdPct"));
        d.rubBuzzPct = jsonArrayToFloats (distortion->getProperty ("rubBuzzPct"));
        d.worstThdPct = floatOf (distortion->getProperty ("worstThdPct"));
        d.worstThdHz = floatOf (distortion->getProperty ("worstThdHz"));
        d.worstRubPct = floatOf (distortion->getProperty ("worstRubPct"));
        d.worstRubHz = floatOf (distortion->getProperty ("worstRubHz"));
        d.noiseFloorPct = floatOf (distortion->getProperty ("noiseFloorPct"));
    }

    if (auto* acoustics = root->getProperty ("acoustics").getDynamicObject ())
    {
        d.hasAcoustics = true;
        d.edtMs = floatOf (acoustics->getProperty ("edtMs"));
        d.t20Ms = floatOf (acoustics->getProperty ("t20Ms"));
        d.t30Ms = floatOf (acoustics->getProperty ("t30Ms"));
        d.c50Db = floatOf (acoustics->getProperty ("c50Db"));
        d.c80Db = floatOf (acoustics->getProperty ("c80Db"));
        d.d50Pct = floatOf (acoustics->getProperty ("d50Pct"));
        d.tsMs = floatOf (acoustics->getProperty ("tsMs"));
        d.sti = floatOf (acoustics->getProperty ("sti"));
        d.bandCentres = jsonArrayToFloats (acoustics->getProperty ("bandCentres"));
        d.bandT20Ms = jsonArrayToFloats (acoustics->getProperty ("bandT20Ms"));
    }

    *this = std::move (d);
    return true;
}
