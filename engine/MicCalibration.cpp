/*
 * Loads a microphone calibration file of frequency and dB pairs and keeps it as a correction
 * curve, sorted by frequency, that is read by interpolation on log frequency. loadFile checks the
 * file is a regular one within maxFileBytes, decodes its bytes to text, parses it line by line and
 * sorts the points. It then replaces the curve, path, sensitivity and summary together under the
 * mutex and records the path in the ReferenceLevels settings. Every reader takes the same mutex,
 * so it sees one whole calibration; interpolate expects its caller to hold it. Settings come from
 * the object given to the constructor or, without one, from getReferenceLevels.
 */
#include "engine/MicCalibration.h"

#include "engine/ReferenceLevels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace
{
// The three messages loadFile reports through its message argument.
juce::String notFoundMessage ()
{
    return juce::String::fromUTF8 ("파일을 찾을 수 없습니다.");
}

juce::String tooLargeMessage ()
{
    return juce::String::fromUTF8 ("보정 파일이 너무 큽니다. 마이크 보정 파일이 맞는지 확인하세요.");
}

juce::String unreadableMessage ()
{
    return juce::String::fromUTF8 (
        "보정 데이터를 읽지 못했습니다. '주파수  dB' 두 열로 된 마이크 보정 파일인지 확인하세요.");
}

// A regular file (or a link to one). A named pipe or a device also "exists as a file" to the
// framework, but opening a pipe waits for a writer and a device may never end.
bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName ().isEmpty ())
        return false;
    std::error_code error;
    // The error_code overload reports a failed query as false instead of throwing.
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName ().toStdString ()), error);
}

// The leading decimal number of a piece of text, exponent notation included
// ("2.000000e+01" is 20); 0 when the text does not begin with a number.
double leadingNumber (const juce::String& text)
{
    // Takes the longest prefix of optional sign, digits, optional point and fraction. Example:
    // "-1.5e+2dB" reads -150, ".5" reads 0.5, and a lone sign reads 0.
    auto p = text.getCharPointer ();
    juce::String number;
    if (*p == '+' || *p == '-')
        number += *p++;
    int digits = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        number += *p++;
        ++digits;
    }
    if (*p == '.')
    {
        number += *p++;
        while (juce::CharacterFunctions::isDigit (*p))
        {
            number += *p++;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    // The exponent is appended only when a digit follows the 'e' and its sign, so "12e" reads 12.
    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        juce::String exponent ("e");
        if (*q == '+' || *q == '-')
            exponent += *q++;
        if (juce::CharacterFunctions::isDigit (*q))
        {
            while (juce::CharacterFunctions::isDigit (*q))
                exponent += *q++;
            number += exponent;
        }
    }
    return number.getDoubleValue ();
}

// True when the piece is all digits, after one optional sign if allowSign; an empty or sign-only
// piece is false.
bool isPlainInteger (const juce::String& piece, bool allowSign)
{
    auto p = piece.getCharPointer ();
    if (allowSign && (*p == '+' || *p == '-'))
        ++p;
    if (p.isEmpty ())
        return false;
    for (; !p.isEmpty (); ++p)
        if (!juce::CharacterFunctions::isDigit (*p))
            return false;
    return true;
}

// Data lines from locales that write decimal commas ("20,5<TAB>-1,2"). When the line separates its
// fields by tabs, spaces or semicolons, a comma between two digits is the decimal mark (unless the
// number already has a point). A line of commas only that reads as pairs of decimals as well as
// fields ("20,5,-1,2") cannot be told apart and is dropped (empty result).
juce::String withDecimalCommas (const juce::String& line)
{
    if (!line.containsChar (','))
        return line;
    if (!line.containsAnyOf (" \t;"))
    {
        juce::StringArray pieces;
        pieces.addTokens (line, ",", {});
        // Pairs of decimals need an even count of at least four pieces. Example: "20,-1.5" (two
        // pieces) and "1000,-2.5,3" (three) are returned unchanged and split on their commas
        // later.
        if (pieces.size () < 4 || pieces.size () % 2 != 0)
            return line;
        for (int i = 0; i < pieces.size (); ++i)
            if (!isPlainInteger (pieces[i], i % 2 == 0))
                return line;
        // Example: "20,5,-1,2" passes every check, signs only on even pieces, and is dropped.
        return {};
    }

    const int n = line.length ();
    juce::String out;
    out.preallocateBytes ((size_t) n + 1);
    for (int i = 0; i < n; ++i)
    {
        const auto c = line[i];
        // A comma counts as a decimal mark only when digits sit on both sides and no point touches
        // either run of digits. Example: "20,5\t-1,2" becomes "20.5\t-1.2", but in "1.5,2 x" the
        // point before the 5 keeps the comma.
        if (c == ',' && i > 0 && i + 1 < n && juce::CharacterFunctions::isDigit (line[i - 1]) &&
            juce::CharacterFunctions::isDigit (line[i + 1]))
        {
            int a = i - 1;
            while (a > 0 && juce::CharacterFunctions::isDigit (line[a - 1]))
                --a;
            int b = i + 1;
            while (b < n && juce::CharacterFunctions::isDigit (line[b]))
                ++b;
            const bool pointBefore = a > 0 && line[a - 1] == '.';
            const bool pointAfter = b < n && line[b] == '.';
            if (!pointBefore && !pointAfter)
            {
                out += '.';
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool isHeader (const juce::String& line)
{
    // The caller passes trimmed, non-empty lines, so line[0] is the first visible character;
    // sensitivity lines count as headers too.
    const auto first = line[0];
    return first == '*' || first == '#' || first == '"' || line.startsWithIgnoreCase ("sens");
}

// Splits at \n, at \r, and at \r\n taken as one break. The last piece is always added, so text
// ending in a break yields a trailing empty line, which parse skips.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer ();
    auto start = p;
    while (!p.isEmpty ())
    {
        const auto c = *p;
        if (c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
        else
            ++p;
    }
    lines.add (juce::String (start, p));
    return lines;
}
} // namespace

MicCalibration::MicCalibration () = default;

MicCalibration::MicCalibration (ReferenceLevels& s) : settings (&s) {}

ReferenceLevels& MicCalibration::getSettings () const
{
    // A default-constructed calibration has no settings object and uses the program-wide one.
    return settings != nullptr ? *settings : getReferenceLevels ();
}

juce::String MicCalibration::decodeText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData ());
    const auto size = data.getSize ();
    // The byte-order marks of UTF-16 little-endian, UTF-16 big-endian and UTF-8.
    const bool hasBom =
        size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff) ||
                      (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf));
    if (!hasBom && size >= 4)
    {
        // UTF-16 without a byte-order mark: ASCII text leaves every other byte zero.
        size_t zeroEven = 0, zeroOdd = 0;
        // The probe is an even byte count of at most 4096. Example: with 4096 bytes (2048 pairs),
        // little-endian needs at least 1366 zero odd bytes and at most 204 zero even bytes.
        const size_t probe = std::min<size_t> (size & ~(size_t) 1, 4096);
        for (size_t i = 0; i < probe; ++i)
            if (bytes[i] == 0)
                ++((i & 1) ? zeroOdd : zeroEven);
        const size_t pairs = probe / 2;
        const bool littleEndian = zeroOdd * 3 >= pairs * 2 && zeroEven * 10 < pairs;
        const bool bigEndian = zeroEven * 3 >= pairs * 2 && zeroOdd * 10 < pairs;
        if (littleEndian || bigEndian)
        {
            juce::MemoryBlock withBom;
            const uint8_t bom[2] = {(uint8_t) (littleEndian ? 0xff : 0xfe), (uint8_t) (littleEndian ? 0xfe : 0xff)};
            // The matching mark is put in front so the framework decodes the bytes as UTF-16.
            withBom.append (bom, 2);
            withBom.append (bytes, size);
            return juce::String::createStringFromData (withBom.getData (), (int) withBom.getSize ());
        }
    }
    return juce::String::createStringFromData (bytes, (int) size);
}

MicCalibration::Parsed MicCalibration::parse (const juce::String& text)
{
    Parsed result;
    for (auto line : splitLines (text))
    {
        line = line.trim ();
        if (line.isEmpty ())
            continue;

        if (isHeader (line))
        {
            // The search is case-sensitive. The number after '=' is read, cut before "dB".
            // Example: "* Sens Factor =-1.23dB" gives -1.23. Without '=' the value is empty and
            // reads 0, yet hasSens is still set.
            const int at = line.indexOf ("Sens Factor");
            if (at >= 0)
            {
                const auto from = line.substring (at);
                auto value = from.containsChar ('=') ? from.fromFirstOccurrenceOf ("=", false, false) : juce::String ();
                value = value.trim ();
                if (value.contains ("dB"))
                    value = value.upToFirstOccurrenceOf ("dB", false, false);
                result.sensDb = (float) leadingNumber (value);
                result.hasSens = true;
            }
            continue;
        }

        juce::StringArray pieces;
        // Only the first two tokens are read, so further columns are ignored; a dropped comma line
        // is empty and is skipped below.
        pieces.addTokens (withDecimalCommas (line), " \t,;", {});
        pieces.removeEmptyStrings (true);
        if (pieces.size () < 2)
            continue;
        const auto hz = (float) leadingNumber (pieces[0]);
        const auto db = (float) leadingNumber (pieces[1]);
        // A first token that is not a number reads 0 and is rejected here. The dB value is stored
        // negated, so adding the correction cancels the value the file lists.
        if (hz > 0.0f && hz < 200000.0f && std::abs (db) <= 60.0f)
        {
            result.freqsHz.push_back (hz);
            result.corrDb.push_back (-db);
        }
    }
    return result;
}

juce::String MicCalibration::makeSummary (const std::vector<float>& f)
{
    if (f.empty ())
        return {};
    const double lo = f.front (), hi = f.back ();
    // The low end is shown in whole hertz, the high end in kilohertz with one decimal from 1000 Hz
    // up, then the point count.
    juce::String highText =
        hi >= 1000.0 ? juce::String (hi / 1000.0, 1) + "kHz" : juce::String ((juce::int64) std::llround (hi)) + "Hz";
    return juce::String ((juce::int64) std::llround (lo)) + "Hz ~ " + highText + juce::String::fromUTF8 ("  ·  ") +
           juce::String ((int) f.size ()) + juce::String::fromUTF8 ("점");
}

bool MicCalibration::loadFile (const juce::File& file, juce::String& message)
{
    if (!isRegularFile (file))
    {
        message = notFoundMessage ();
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.getSize () > maxFileBytes)
    {
        message = tooLargeMessage ();
        return false;
    }

    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
    {
        message = unreadableMessage ();
        return false;
    }
    const auto parsed = parse (decodeText (data));
    if (parsed.freqsHz.size () < 4)
    {
        message = unreadableMessage ();
        return false;
    }

    std::vector<size_t> order (parsed.freqsHz.size ());
    std::iota (order.begin (), order.end (), (size_t) 0);
    // Sorting indices keeps each frequency paired with its correction; stable_sort keeps duplicate
    // frequencies in file order.
    std::stable_sort (order.begin (), order.end (),
                      [&] (size_t a, size_t b) { return parsed.freqsHz[a] < parsed.freqsHz[b]; });
    std::vector<float> f, c;
    f.reserve (order.size ());
    c.reserve (order.size ());
    for (auto i : order)
    {
        f.push_back (parsed.freqsHz[i]);
        c.push_back (parsed.corrDb[i]);
    }
    // The summary and path are built before the lock, and every field is replaced inside one lock,
    // so readers never see half of two calibrations.
    const auto text = makeSummary (f);
    const auto path = file.getFullPathName ();
    {
        std::lock_guard<std::mutex> lock (mutex);
        freqsHz = std::move (f);
        corrDb = std::move (c);
        filePath = path;
        sensDb = parsed.sensDb;
        hasSens = parsed.hasSens;
        summaryText = text;
    }
    getSettings ().setMicCalPath (path);
    return true;
}

void MicCalibration::reloadFromSettings ()
{
    auto& s = getSettings ();
    const auto path = s.getMicCalPath ();
    if (path.isEmpty ())
        return;
    juce::String scratch;
    // A stored path that no longer loads is forgotten, so later starts do not try it again; the
    // message is discarded.
    if (!loadFile (juce::File::getCurrentWorkingDirectory ().getChildFile (path), scratch))
        s.setMicCalPath ({});
}

void MicCalibration::clear ()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        freqsHz.clear ();
        corrDb.clear ();
        filePath.clear ();
        summaryText.clear ();
        sensDb = 0.0f;
        hasSens = false;
    }
    // Clearing also removes the path from the settings.
    getSettings ().setMicCalPath ({});
}

float MicCalibration::correctionAt (float hz) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return interpolate (hz);
}

float MicCalibration::interpolate (float hz) const
{
    const size_t n = freqsHz.size ();
    // Fewer than two points give no correction, and frequencies outside the curve take its end
    // values.
    if (n < 2)
        return 0.0f;
    if (hz <= freqsHz[0])
        return corrDb[0];
    if (hz >= freqsHz[n - 1])
        return corrDb[n - 1];
    const size_t k = (size_t) (std::lower_bound (freqsHz.begin (), freqsHz.end (), hz) - freqsHz.begin ());
    const float f0 = freqsHz[k - 1], f1 = freqsHz[k];
    if (f1 <= f0)
        return corrDb[k - 1];
    // Linear in log frequency. Example: points at 100 Hz (-1 dB) and 1000 Hz (2 dB) give t = 0.5
    // at 316.2 Hz, so 0.5 dB.
    const float t = (std::log (hz) - std::log (f0)) / (std::log (f1) - std::log (f0));
    return corrDb[k - 1] + t * (corrDb[k] - corrDb[k - 1]);
}

void MicCalibration::applyToSpectrum (std::vector<float>& spectrumDb, double sampleRate) const
{
    if (spectrumDb.size () < 2 || sampleRate <= 0.0)
        return;
    // One lock for the whole spectrum, so every bin sees the same calibration.
    std::lock_guard<std::mutex> lock (mutex);
    if (freqsHz.size () < 2)
        return;
    const size_t n = spectrumDb.size ();
    // Bins are spaced linearly up to half the rate. Example: 1025 values at 48 kHz give 23.4375 Hz
    // per bin.
    const double d = (sampleRate / 2.0) / (double) std::max<size_t> (n - 1, 1);
    for (size_t i = 1; i < n; ++i)
        spectrumDb[i] += interpolate ((float) ((double) i * d));
    // Bin 0 has no log frequency, so it copies the corrected bin 1.
    spectrumDb[0] = spectrumDb[1];
}

bool MicCalibration::isLoaded () const
{
    std::lock_guard<std::mutex> lock (mutex);
    // At least two points let interpolate give a correction; loadFile itself accepts no fewer than
    // four.
    return freqsHz.size () >= 2;
}

juce::String MicCalibration::fileName () const
{
    std::lock_guard<std::mutex> lock (mutex);
    // A file that has since gone, or is no longer a regular file, yields an empty name. Otherwise
    // the name is whatever follows the last '/' or '\'.
    if (filePath.isEmpty () || !isRegularFile (juce::File::getCurrentWorkingDirectory ().getChildFile (filePath)))
        return {};
    const int cut = std::max (filePath.lastIndexOfChar ('/'), filePath.lastIndexOfChar ('\\'));
    return filePath.substring (cut + 1);
}

juce::String MicCalibration::summary () const
{
    std::lock_guard<std::mutex> lock (mutex);
    return summaryText;
}

float MicCalibration::sensitivityDb () const
{
    std::lock_guard<std::mutex> lock (mutex);
    return sensDb;
}

bool MicCalibration::hasSensitivity () const
{
    std::lock_guard<std::mutex> lock (mutex);
    return hasSens;
}

MicCalibration& getMicCalibration ()
{
    // The shared instance is made on the first call and reads the program-wide settings.
    static MicCalibration instance;
    return instance;
}
