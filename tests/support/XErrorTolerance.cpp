// JUCE installs its forgiving X error handler only in a standalone application.
// In the test process Xlib's default handler would end the process on the first
// harmless error (a window property naming an atom that a bare Xvfb without a
// window manager never created), so the tests install the same kind of handler
// before any window opens.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using ErrorHandler = int (*) (void*, void*);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

int ignoreXError (void*, void*)
{
    return 0;
}

class XErrorTolerance : public ::testing::Environment
{
public:
    void SetUp () override
    {
        if (void* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetErrorHandler> (::dlsym (lib, "XSetErrorHandler")))
                set (ignoreXError);
    }
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new XErrorTolerance ());
} // namespace
