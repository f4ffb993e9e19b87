#pragma once

#include "session/ReportSnapshots.h"
#include "session/Session.h"
#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Page "Save & Report": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class SessionPanel : public PlaceholderPage, public PanelActivity
{
public:
    SessionPanel ();

    void stopActivity () override { ++stopActivityCalls; }

    std::function<Session::Data ()> getSessionData;
    std::function<void (const Session::Data&)> onLoaded;
    std::function<ReportSnapshots ()> getReportSnapshots;
};
