#pragma once
// Driving a page's transfer-function analyser from the stepped simulated device.

class TransferFunctionAnalyzer;

namespace testsim
{
// Runs one block of every open simulated device and waits until the analyser's worker has served
// it, so the worker sees the same frames on any machine (a 10 s guard against a stuck worker).
void stepServed (TransferFunctionAnalyzer& analyser);
} // namespace testsim
