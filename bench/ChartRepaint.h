#pragma once
// One repaint of a chart into an image per iteration. range(0) == 1: the view moves by a hair before
// every frame, as during a drag, so nothing drawn before can be reused; 0: a still view.
#include "widgets/SpectrumDisplay.h"

#include <benchmark/benchmark.h>

inline void renderChart (benchmark::State& state, SpectrumDisplay& chart)
{
    juce::Image image (juce::Image::ARGB, chart.getWidth (), chart.getHeight (), true);
    const bool moving = state.range (0) != 0;
    int frame = 0;
    for (auto _ : state)
    {
        if (moving)
            chart.minHz = 20.0f + 0.001f * (float) (++frame % 2);
        juce::Graphics g (image);
        chart.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    }
}
