#pragma once

#include "session/Session.h"

// The CSV export: UTF-8 with byte-order mark, the channel table and, when a
// distortion sweep is present, its per-frequency table. False with a message in
// error when the file could not be written; an existing file is then left as it was.
bool writeCsvReport (const Session::Data& data, const juce::File& file, juce::String& error);

// The export's text with plain line feeds, byte-order mark first (the file has CR LF).
juce::String csvReportText (const Session::Data& data);
