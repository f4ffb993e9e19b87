/*
 * Builds the CSV export as a juce::String and writes it through toCrLfUtf8 and
 * replaceFileContents. Each channel row gives its arrival delay and the extra delay that would
 * line it up with the latest channel.
 */
#include "session/ReportCsv.h"

#include "session/FileReplace.h"
#include "session/ReportNumbers.h"

#include <algorithm>

namespace
{
using reportNumbers::fixed;
using reportNumbers::truncated;

juce::String k (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// A text cell in quotes. One a spreadsheet would take for a formula gets a leading apostrophe.
juce::String quotedText (const juce::String& text)
{
    // Cells starting with =, +, -, @, tab or CR get the apostrophe, and embedded quotation marks
    // are doubled as CSV requires.
    const bool formula = text.isNotEmpty () && juce::String ("=+-@\t\r").containsChar (text[0]);
    return "\"" + juce::String (formula ? "'" : "") + text.replace ("\"", "\"\"") + "\"";
}

float at (const std::vector<float>& values, size_t i)
{
    // A frequency with no matching THD or rub-and-buzz entry prints as 0.000.
    return i < values.size () ? values[i] : 0.0f;
}
} // namespace

juce::String csvReportText (const Session::Data& data)
{
    // The start value is so low that any real delay replaces it; with no channels, no row reads
    // it.
    float latest = -1.0e9f;
    for (const auto& c : data.channels)
        latest = std::max (latest, c.delayMs);

    juce::String t;
    t << k ("\xef\xbb\xbf") << k ("채널,도달시간(ms),추가지연(ms),SNR(dB),극성") << "\n";
    for (const auto& c : data.channels)
    {
        const auto polarity = !c.polarityCertain ? k ("판정불가") : (c.polarityPositive ? k ("정상") : k ("역상"));
        // The extra delay is clamped at zero: delays of 1.2 and 3.5 give 2.30 and 0.00.
        t << quotedText (c.name) << "," << fixed (c.delayMs, 2) << "," << fixed (std::max (latest - c.delayMs, 0.0f), 2)
          << "," << fixed (c.snrDb, 1) << "," << polarity << "\n";
    }

    if (data.hasDistortion && !data.freqs.empty ())
    {
        t << "\n" << k ("주파수(Hz),THD(%),RubBuzz(%)") << "\n";
        for (size_t i = 0; i < data.freqs.size (); ++i)
            t << truncated (data.freqs[i]) << "," << fixed (at (data.thdPct, i), 3) << ","
              << fixed (at (data.rubBuzzPct, i), 3) << "\n";
    }
    return t;
}

bool writeCsvReport (const Session::Data& data, const juce::File& file, juce::String& error)
{
    if (replaceFileContents (file, toCrLfUtf8 (csvReportText (data))))
        return true;
    error = k ("CSV를 저장할 수 없습니다.");
    return false;
}
