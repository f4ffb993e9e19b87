#include "platform/DefaultOpener.h"

#include <atomic>
#include <vector>

namespace DefaultOpener
{
namespace
{
std::atomic<bool> enabled{true};

// Started openers are kept until they end, so each is reaped rather than left
// behind as a zombie; xdg-open itself returns as soon as the viewer is started.
std::vector<std::unique_ptr<juce::ChildProcess>>& running ()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> list;
    return list;
}

void reapFinished ()
{
    auto& list = running ();
    list.erase (std::remove_if (list.begin (), list.end (), [] (auto& p) { return !p->isRunning (); }), list.end ());
}
} // namespace

std::unique_ptr<juce::ChildProcess> start (const juce::File& file)
{
    if (file.getFullPathName ().isEmpty () || !file.existsAsFile ())
        return {};

    juce::StringArray args;
    args.add ("xdg-open");
    args.add (file.getFullPathName ());

    auto process = std::make_unique<juce::ChildProcess> ();
    if (!process->start (args, 0))
        return {};
    return process;
}

bool open (const juce::File& file)
{
    if (!enabled.load ())
        return false;

    auto process = start (file);
    if (process == nullptr)
        return false;

    reapFinished ();
    running ().push_back (std::move (process));
    return true;
}

void setEnabled (bool shouldLaunch)
{
    enabled.store (shouldLaunch);
}

bool isEnabled ()
{
    return enabled.load ();
}
} // namespace DefaultOpener
