/*
 * Returns the build's version text, VYR_VERSION_STRING, as a C string.
 */
#include "engine/Version.h"

namespace vyr
{
const char* versionString () noexcept
{
    return VYR_VERSION_STRING;
}
} // namespace vyr
