#pragma once

#include "session/ReportSnapshots.h"
#include "session/Session.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Page "Save & Report": collects the other pages' results with four job texts
// into one record and saves it as a session file, HTML, PDF or CSV, previews
// the report, or loads a session back. Outcomes show in the status label.
class SessionPanel : public juce::Component, public PanelActivity
{
public:
    SessionPanel ();
    ~SessionPanel () override;

    void visibilityChanged () override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    std::function<Session::Data ()> getSessionData;
    std::function<void (const Session::Data&)> onLoaded;
    std::function<ReportSnapshots ()> getReportSnapshots;

    // How many results the distortion and room-acoustics pages have produced so far. A page
    // whose count has not moved since the last load has nothing newer than the loaded file.
    struct ResultCounts
    {
        unsigned distortion = 0, acoustics = 0;
    };
    std::function<ResultCounts ()> getResultCounts;

    Session::Data collectData ();
    void refreshSummary ();

    juce::Label titleCaption, vehicleCaption, engineerCaption, notesCaption;
    juce::TextEditor titleEditor, vehicleEditor, engineerEditor, notesEditor;
    juce::TextButton previewButton, pdfButton, saveButton, loadButton, htmlButton, csvButton;
    juce::Label summaryLabel, statusLabel;

private:
    void doPreview ();
    void doPdf ();
    void doSave ();
    void doLoad ();
    void doReport ();
    void doCsv ();
    void setStatus (const juce::String& text);
    Session::Data pagesRecord ();
    ResultCounts resultCounts () const;
    ReportSnapshots reportSnapshots ();

    std::unique_ptr<juce::FileChooser> chooser;
    // The distortion and room-acoustics groups and the calibration file name of the last loaded
    // session, kept for the pages that have no result of their own newer than that load.
    Session::Data loadedGroups;
    ResultCounts countsAtLoad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionPanel)
};
