/*
 * Produces the session file's JSON text by recursing over a juce::var tree into one std::string.
 * Objects and arrays are broken onto indented CR LF lines, strings go through quoteJsonString and
 * doubles through formatJsonNumber. Doubles are printed with std::to_chars, whose output does not
 * depend on the C locale.
 */
#include "session/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace
{
std::string printDouble (double x, std::chars_format format, int precision)
{
    // 400 characters hold any double at the precisions used here; the longest case, a huge whole
    // number in fixed form with one decimal, is about 310 characters.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), x, format, precision);
    return std::string (buffer, result.ptr);
}

// Cuts trailing zeros after the point, keeping one digit after it.
void trimFraction (std::string& s)
{
    const auto point = s.find ('.');
    if (point == std::string::npos)
        return;
    auto end = s.size ();
    // Stopping at point + 2 keeps the point and one digit: 1.500000 becomes 1.5, and 2.000000
    // becomes 2.0.
    while (end > point + 2 && s[end - 1] == '0')
        --end;
    s.resize (end);
}

void newline (std::string& out, int indent)
{
    out += "\r\n";
    out.append ((size_t) indent, ' ');
}

void writeValue (std::string& out, const juce::var& v, int indent)
{
    if (auto* object = v.getDynamicObject ())
    {
        const auto& properties = object->getProperties ();
        // An empty container stays on one line as {} or [] instead of opening a multi-line block.
        if (properties.isEmpty ())
        {
            out += "{}";
            return;
        }
        out += '{';
        for (int i = 0; i < properties.size (); ++i)
        {
            // Each member starts its own line two spaces deeper than its parent, and the comma
            // follows the value, so the last member has none.
            newline (out, indent + 2);
            out += quoteJsonString (properties.getName (i).toString ());
            out += ": ";
            writeValue (out, properties.getValueAt (i), indent + 2);
            if (i + 1 < properties.size ())
                out += ',';
        }
        // The closer goes on a new line at the parent's indentation, with nothing after it.
        newline (out, indent);
        out += '}';
    }
    else if (auto* array = v.getArray ())
    {
        if (array->isEmpty ())
        {
            out += "[]";
            return;
        }
        out += '[';
        for (int i = 0; i < array->size (); ++i)
        {
            newline (out, indent + 2);
            writeValue (out, array->getReference (i), indent + 2);
            if (i + 1 < array->size ())
                out += ',';
        }
        newline (out, indent);
        out += ']';
    }
    else if (v.isString ())
        out += quoteJsonString (v.toString ());
    else if (v.isBool ())
        out += (bool) v ? "true" : "false";
    else if (v.isInt () || v.isInt64 ())
        out += std::to_string ((juce::int64) v);
    else if (v.isDouble ())
        out += formatJsonNumber ((double) v);
    else
        out += "null";
}
} // namespace

std::string formatJsonNumber (double x)
{
    if (!std::isfinite (x))
        return "null";

    const double magnitude = std::abs (x);
    // 1500000 prints as 1.500000000000000e+06. The mantissa trims to 1.5 and the exponent loses
    // its plus sign and leading zero, giving 1.5e6. Zero also lands here, and its all-zero
    // exponent leaves just 0.0.
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        auto s = printDouble (x, std::chars_format::scientific, 15);
        const auto e = s.find ('e');
        auto mantissa = s.substr (0, e);
        trimFraction (mantissa);

        auto exponent = s.substr (e + 1);
        bool negative = false;
        if (!exponent.empty () && (exponent[0] == '+' || exponent[0] == '-'))
        {
            // Only a minus sign is kept; a plus sign is dropped.
            negative = exponent[0] == '-';
            exponent.erase (0, 1);
        }
        const auto firstDigit = exponent.find_first_not_of ('0');
        if (firstDigit == std::string::npos)
            return mantissa;
        return mantissa + "e" + (negative ? "-" : "") + exponent.substr (firstDigit);
    }

    // Whole numbers below 1e6 get exactly one decimal, as in 48000.0.
    if (x == std::trunc (x))
        return printDouble (x, std::chars_format::fixed, 1);

    // 0.25 prints as 0.250000000000000 and trims to 0.25.
    auto s = printDouble (x, std::chars_format::fixed, 15);
    trimFraction (s);
    return s;
}

std::string quoteJsonString (const juce::String& text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out += '"';
    // The loop walks UTF-8 bytes, so every byte at or above 0x80 takes the default branch and
    // multi-byte characters pass through unchanged.
    for (const char* p = text.toRawUTF8 (); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20)
            {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            else
                out += (char) c;
        }
    }
    out += '"';
    return out;
}

std::string writeJsonText (const juce::var& root)
{
    std::string out;
    writeValue (out, root, 0);
    return out;
}
