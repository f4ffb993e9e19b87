#pragma once
// Records shared by the session-file and report tests.

#include "session/Session.h"

namespace testsession
{
// The record the fixture file "session.vyr" was written from.
Session::Data fixtureRecord ();

// Three full channels of random finite floats (denormals and -0 among them),
// distortion and acoustics groups and Korean job texts.
Session::Data richRecord ();

// Every member equal, floats compared bit for bit.
void expectSameRecord (const Session::Data& a, const Session::Data& b);

juce::File fixtureFile (const juce::String& name);
} // namespace testsession
