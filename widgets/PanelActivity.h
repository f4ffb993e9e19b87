#pragma once

// What every page that measures or plays offers the main component: a way to
// stop it when the user leaves the page. Pages that only show data keep the
// empty default.
class PanelActivity
{
public:
    virtual ~PanelActivity () = default;

    // Stops the running measurement or playback, detaches the page's audio
    // callback or releases the engine's source and puts its start button back.
    virtual void stopActivity () {}
};
