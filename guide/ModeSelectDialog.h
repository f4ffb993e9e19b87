#pragma once

#include <functional>

// The start-up question: guided AUTO mode or manual mode, asked in a borderless
// window of its own with one card per mode.
class ModeSelectDialog
{
public:
    // Puts the window on screen and returns at once. After a card is clicked the window
    // is deleted and then onChosen runs once with true for AUTO, false for manual.
    // Closing the window through the system quits the application instead.
    static void show (std::function<void (bool)> onChosen);
};
