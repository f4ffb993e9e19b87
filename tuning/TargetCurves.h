#pragma once
// The target page's curves on its fixed grid: 301 log-spaced points from 20 Hz to
// 20 kHz, each curve a base shape plus a tilt in dB per octave pivoting at 1 kHz.
// Curves are chosen by id (the id, not the list position, selects the formula):
// 1 Harman In-Car, 2 Harman 2018, 3 Flat, 4 Bass Boost, 5 Bruel & Kjaer, 6 Diffuse
// Field, 7 X Curve, 8 Harman 2015, 9 House Curve, 10 V-Shape, 11 Custom.

#include <vector>

constexpr int targetGridSize = 301;
constexpr int customTargetCurveId = 11;

// f_i = 20 * 1000^(i / 300) Hz in single precision; index 100 is 200 Hz, 200 is 2 kHz.
const std::vector<float>& targetCurveGrid ();

// Base level of the fixed curves 1..10 except 4 (which builds on curve 1), without tilt;
// 0 for any other id.
float targetBaseLevelDb (int curveId, float hz);

// The tilt term: tiltDbPerOct * log2(hz / 1000).
float targetTiltDb (float tiltDbPerOct, float hz);

// Band gains read between band centres, linear in log frequency, flat beyond the end bands.
float customCurveLevelDb (const std::vector<float>& centresHz, const std::vector<float>& gainsDb, float hz);

// Curve 1 plus the tilt on the grid; out is resized to the grid.
void harmanInCarCurve (std::vector<float>& out, float tilt);

// The curve of an id 1..11 with the tilt on the grid; custom gains are used only by id 11.
// False for any other id, leaving out as it was.
bool buildTargetCurve (int curveId, float tilt, const std::vector<float>& customCentresHz,
                       const std::vector<float>& customGainsDb, std::vector<float>& out);
