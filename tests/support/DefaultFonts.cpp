// The program makes its Hangul-capable faces the defaults before its first
// window opens; every test process does the same, so what tests render is what
// the program shows.
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
class DefaultFonts : public ::testing::Environment
{
public:
    void SetUp () override { vyrfonts::installDefaultFaces (); }
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new DefaultFonts ());
} // namespace
