#pragma once

namespace vyr
{
// The program's version as the status line and session files show it.
const char* versionString () noexcept;
} // namespace vyr
