/*
 * Scans JSON text once, stepping over quoted strings, and returns false at the first nesting,
 * number or sign that the limits below reject; otherwise it returns true. One counter tracks depth
 * for both bracket kinds.
 */
#include "session/JsonGuard.h"

namespace
{
// The scan refuses depth over 64, an integer part longer than 18 digits and an exponent longer
// than 9 digits.
constexpr int maxDepth = 64;
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 9;

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool isJsonSafeToParse (const juce::String& text)
{
    auto p = text.getCharPointer ();
    int depth = 0;

    while (!p.isEmpty ())
    {
        const auto c = p.getAndAdvance ();

        // The parser takes strings in either quote; a backslash hides the next character.
        if (c == '"' || c == '\'')
        {
            while (!p.isEmpty ())
            {
                const auto s = p.getAndAdvance ();
                if (s == c)
                    break;
                if (s == '\\' && !p.isEmpty ())
                    ++p;
            }
            continue;
        }

        if (c == '[' || c == '{')
        {
            // Both bracket kinds share one counter, so [{[ counts as depth 3.
            if (++depth > maxDepth)
                return false;
            continue;
        }
        if (c == ']' || c == '}')
        {
            // A stray closer clamps the depth at zero, so it gives later openers no extra room.
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        if (c == '-')
        {
            // The parser skips white space after the sign and takes the next character as a digit.
            p = p.findEndOfWhitespace ();
            if (!isDigit (*p))
                return false;
            continue;
        }

        if (isDigit (c))
        {
            // The first digit was already consumed, so the count starts at 1; 1234567890123456789
            // has 19 digits and is refused.
            int digits = 1;
            while (isDigit (*p))
                ++p, ++digits;
            if (digits > maxIntegerDigits)
                return false;

            // Fraction digits are skipped without counting; only the integer and exponent lengths
            // are bounded.
            if (*p == '.')
            {
                ++p;
                while (isDigit (*p))
                    ++p;
            }
            if (*p == 'e' || *p == 'E')
            {
                ++p;
                if (*p == '+' || *p == '-')
                    ++p;
                int exponentDigits = 0;
                while (isDigit (*p))
                    ++p, ++exponentDigits;
                if (exponentDigits > maxExponentDigits)
                    return false;
            }
        }
    }
    return true;
}
