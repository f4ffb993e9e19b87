#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The page images as JPEG bytes; an empty block when encoding fails.
juce::MemoryBlock encodePageJpeg (const juce::Image& page, float quality);

// Writes the pages as a PDF 1.4 file of A4 pages, each one full-page JPEG
// picture. On failure sets error, returns false and leaves an existing file.
bool writePdfReport (const std::vector<juce::Image>& pages, const juce::File& file, juce::String& error,
                     float jpegQuality);
