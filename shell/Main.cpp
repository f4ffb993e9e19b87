// The program's entry: JUCE's application main runs VYRApplication.
#include "shell/VYRApplication.h"

START_JUCE_APPLICATION (VYRApplication)
