#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <cstdio>

namespace
{
// The app's X errors go to the framework's handler, which ignores them (a window the window
// manager has just destroyed, say). The framework installs it only for an application object,
// so the tests install the same, or Xlib's default handler would end the whole test process.
struct XErrorEvent_;
int ignoreXError (void*, XErrorEvent_*)
{
    std::fputs ("X error ignored, as the app ignores it\n", stderr);
    return 0;
}

void ignoreXErrorsAsTheAppDoes()
{
    using Handler = int (*) (void*, XErrorEvent_*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (ignoreXError);
}
} // namespace

// Tests run on the message thread with the GUI side of JUCE initialised, as the app does.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    ignoreXErrorsAsTheAppDoes();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
