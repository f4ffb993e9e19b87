/*
 * Wraps JUCE file choosers so a caller gets one callback with the chosen file, and lets a
 * process-wide answerer replace the native dialogs. ask either calls the answerer at once or
 * launches an asynchronous chooser kept alive in the caller's holder. Saving adds the requested
 * extension and asks again when the changed name already exists.
 */
#include "platform/FileDialogs.h"

namespace FileDialogs
{
namespace
{
Answerer& answerer ()
{
    static Answerer a;
    return a;
}

void ask (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& proposed,
          const juce::String& filter, int flags, std::function<void (const juce::File&)> done)
{
    if (answerer ())
    {
        // With an answerer set, any chooser still held is dropped and done runs synchronously,
        // before ask returns.
        holder.reset ();
        done (answerer () (title, proposed, filter));
        return;
    }

    holder = std::make_unique<juce::FileChooser> (title, proposed, filter);
    // The chooser must stay in holder until this callback runs.
    holder->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult ()); });
}
} // namespace

void setAnswerer (Answerer a)
{
    answerer () = std::move (a);
}

void chooseFileToSave (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title,
                       const juce::File& proposed, const juce::String& extension,
                       std::function<void (const juce::File&)> done)
{
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting;
    // The holder is captured by address because a repeated dialog is stored in it, so the holder
    // must outlive the callback.
    auto* holderPtr = &holder;
    ask (holder, title, proposed, "*." + extension, flags,
         [holderPtr, title, extension, done = std::move (done)] (const juce::File& picked) mutable
         {
             if (picked == juce::File ())
             {
                 done ({});
                 return;
             }
             if (picked.hasFileExtension (extension))
             {
                 done (picked);
                 return;
             }
             // Example: "report" with extension "pdf" becomes "report.pdf". If that file exists,
             // the dialog opens again proposing it, so the overwrite warning covers the real file.
             const auto forced = picked.withFileExtension (extension);
             if (forced.exists ())
             {
                 // The question the dialog asked was about another name: ask again for this one.
                 chooseFileToSave (*holderPtr, title, forced, extension, std::move (done));
                 return;
             }
             done (forced);
         });
}

void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& start,
                       const juce::String& filter, std::function<void (const juce::File&)> done)
{
    ask (holder, title, start, filter,
         juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, std::move (done));
}
} // namespace FileDialogs
