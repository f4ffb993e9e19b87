/*
 * Advances the simulated device by one block. It then polls the analyser's served count every 50
 * µs until that count moves or ten seconds pass.
 */
#include "support/AnalyserSteps.h"

#include "engine/TransferFunctionAnalyzer.h"
#include "platform/SimulatedAudio.h"

#include <chrono>
#include <thread>

namespace testsim
{
void stepServed (TransferFunctionAnalyzer& analyser)
{
    // Read before stepping, so a wake-up served during the step still counts as a change.
    const auto served = analyser.getWakeUpsServed ();
    SimulatedAudio::get ().step (1);
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
    while (analyser.getWakeUpsServed () == served && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}
} // namespace testsim
