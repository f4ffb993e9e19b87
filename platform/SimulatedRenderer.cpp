/*
 * Computes what the simulated devices hear from what they play. The constructor turns a scene
 * either into per-output paths (oversampled nonlinearity, high and low pass, delay taps,
 * reflections, cabin tail) or into a jig divider, and sizes power-of-two rings indexed by the
 * absolute sample counter now. writeOutputs adds each output sample into the rings at now +
 * roundTrip + lag, and readInputs takes and clears the entries at now, adding tail, noise and
 * calibrator. Each block needs readInputs, then writeOutputs, which advances now. takeOverFrom
 * carries now and the rings into a renderer built for a new scene, and impulseResponse drives a
 * private renderer in the same way.
 */
#include "platform/SimulatedRenderer.h"

#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int sincHalfWidth = 32;

// Smallest power of two that is at least v, or 1 when v is 1 or less; for example 2729 gives 4096.
int64_t nextPowerOfTwo (int64_t v)
{
    int64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Ascending coefficients of a polynomial in s; the jig's divider in s.
struct JigPolys
{
    std::array<double, 4> num{}, den{};
};

JigPolys jigPolys (const SimJig& j)
{
    // Z = N/D, so Z/(Rref + Z) = N/(Rref·D + N). The numerator is N and the denominator is Rref·D
    // + N.
    JigPolys p;
    const double w = 2.0 * pi * j.fsHz;
    const double le = j.leMilliHenry * 1.0e-3;
    // The motional resistance at resonance, Re·Qms/Qes.
    const double res = j.reOhms * j.qms / j.qes;
    const double d0 = 1.0, d1 = 1.0 / (w * j.qms), d2 = 1.0 / (w * w);
    // Z(s) = ((Re + s Le) D(s) + Res s / (w Qms)) / D(s), D(s) = s^2/w^2 + s/(w Qms) + 1
    std::array<double, 4> n{{j.reOhms * d0, j.reOhms * d1 + le * d0 + res * d1, j.reOhms * d2 + le * d1, le * d2}};
    std::array<double, 4> d{{d0, d1, d2, 0.0}};
    // Speaker voltage / drive voltage = Z / (Rref + Z)
    p.num = n;
    for (size_t k = 0; k < 4; ++k)
        p.den[k] = j.referenceOhms * d[k] + n[k];
    return p;
}

std::array<double, 4> polyMul (const std::array<double, 4>& a, const std::array<double, 4>& b)
{
    // Terms above s³ are dropped; every caller multiplies factors whose degrees sum to at most 3.
    std::array<double, 4> r{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; i + k < 4; ++k)
            r[i + k] += a[i] * b[k];
    return r;
}

// Bilinear transform of a third-order polynomial in s into one in z^-1,
// each term multiplied by (1 + z^-1)^3.
std::array<double, 4> bilinear (const std::array<double, 4>& c, double k)
{
    std::array<double, 4> out{};
    for (size_t order = 0; order < 4; ++order)
    {
        // Substitutes s = k(1 − z⁻¹)/(1 + z⁻¹): the s^i term becomes c_i·k^i·(1 − z⁻¹)^i·(1 +
        // z⁻¹)^(3−i). Numerator and denominator share the (1 + z⁻¹)³ factor, so it cancels in
        // their ratio.
        std::array<double, 4> term{{1, 0, 0, 0}};
        for (size_t i = 0; i < order; ++i)
            term = polyMul (term, {{1, -1, 0, 0}});
        for (size_t i = order; i < 3; ++i)
            term = polyMul (term, {{1, 1, 0, 0}});
        const double scale = c[order] * std::pow (k, (double) order);
        for (size_t i = 0; i < 4; ++i)
            out[i] += scale * term[i];
    }
    return out;
}
} // namespace

namespace
{
double besselI0 (double x)
{
    // Power series Σ((x/2)^k/k!)², stopped once a term falls below 1e-17 of the sum or after 49
    // terms.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// Kaiser-windowed sinc at the base rate's Nyquist frequency, for the four-times rate: flat to
// 0.42 of the base rate, more than 100 dB down from 0.58 on. Unit gain at DC.
const std::array<double, 161>& oversamplingFilter ()
{
    static const auto taps = []
    {
        std::array<double, 161> h{};
        const int n = (int) h.size ();
        // With 161 taps the centre is tap 80. A cutoff of 0.25 of the four-times rate is the base
        // rate's Nyquist frequency.
        const double centre = (n - 1) / 2.0, beta = 10.06, cutoff = 0.25;
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double x = j - centre;
            // The x = 0 limit of sin(π·c·x)/(π·x) is c.
            const double sinc = x == 0.0 ? cutoff : std::sin (pi * cutoff * x) / (pi * x);
            const double r = x / centre;
            h[(size_t) j] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            sum += h[(size_t) j];
        }
        // Normalised to sum to 1, giving unit DC gain at the high rate; process multiplies by
        // `oversampling` to make up for the zero stuffing.
        for (auto& v : h)
            v /= sum;
        return h;
    }();
    return taps;
}
} // namespace

double SimulatedRenderer::Oversampler::process (double x, float a2, float a3, float clip) noexcept
{
    static_assert (oversamplingTaps == 161, "one filter length");
    const auto& h = oversamplingFilter ();
    // input holds the recent base-rate samples, newest first.
    for (size_t k = input.size () - 1; k > 0; --k)
        input[k] = input[k - 1];
    input[0] = x;

    // Polyphase upsampling: phase p uses taps p, p+4, p+8 and so on, against the base samples. The
    // result equals filtering the zero-stuffed signal, without multiplying by zeros.
    for (int phase = 0; phase < oversampling; ++phase)
    {
        // Zero-stuffed input through the filter (gain `oversampling` restores the level).
        double u = 0.0;
        for (int k = 0; phase + oversampling * k < oversamplingTaps; ++k)
            u += h[(size_t) (phase + oversampling * k)] * input[(size_t) k];
        u *= oversampling;
        // Only y − u is kept. With a2 and a3 at zero and the clip level not reached, the
        // distortion is zero and the output is the delayed dry input alone.
        double y = u + a2 * u * u + a3 * u * u * u;
        if (clip > 0.0f)
            y = std::clamp (y, (double) -clip, (double) clip);
        distortion[(size_t) distortionPos] = y - u;
        distortionPos = (distortionPos + 1) % oversamplingTaps;
    }

    // Decimate at the phase-0 sample, so both filters together delay by whole base samples.
    double d = 0.0;
    int index = distortionPos - oversampling; // the newest phase-0 sample
    if (index < 0)
        index += oversamplingTaps;
    // The full filter over the high-rate distortion history, newest first, is evaluated once per
    // base sample. This is the decimation.
    for (int j = 0; j < oversamplingTaps; ++j)
    {
        d += h[(size_t) j] * distortion[(size_t) index];
        if (--index < 0)
            index = oversamplingTaps - 1;
    }

    dry[(size_t) dryPos] = x;
    dryPos = (dryPos + 1) % (int) dry.size ();
    return dry[(size_t) dryPos] + d; // the oldest entry: x delayed by oversamplingDelay
}

float SimulatedRenderer::Tail::process (float x) noexcept
{
    std::array<float, lines> out;
    float y = 0, sum = 0;
    // Each line's output is scaled by its per-pass gain, and the lines are summed with alternating
    // signs.
    for (int i = 0; i < lines; ++i)
    {
        out[(size_t) i] = buffer[(size_t) i][(size_t) pos[(size_t) i]] * gain[(size_t) i];
        y += (i & 1) ? -out[(size_t) i] : out[(size_t) i];
        sum += out[(size_t) i];
    }
    // The mix out − (2/N)·Σout is a Householder reflection, which preserves energy. The decay
    // therefore comes from the line gains alone.
    const float householder = 2.0f / (float) lines;
    const float in = x * 0.35355339f; // 1 / sqrt (lines)
    for (int i = 0; i < lines; ++i)
    {
        auto& p = pos[(size_t) i];
        buffer[(size_t) i][(size_t) p] = out[(size_t) i] - householder * sum + ((i % 3 == 0) ? -in : in);
        if (++p >= length[(size_t) i])
            p = 0;
    }
    return y * outputScale;
}

void SimulatedRenderer::Tail::clear () noexcept
{
    // Only the state is cleared; lengths, gains and outputScale stay.
    for (auto& b : buffer)
        std::fill (b.begin (), b.end (), 0.0f);
    pos.fill (0);
}

SimulatedRenderer::SimulatedRenderer (const SimScene& scene, Kind k, double fs, int block)
    : kind (k), sampleRate (fs > 0 ? fs : 48000.0), blockSize (std::max (1, block))
{
    // The delay shared by every path, the loopback and the jig.
    roundTrip = scene.latency.roundTripSamples (blockSize);
    int64_t maxLag = 0;

    if (kind == Kind::car)
    {
        // The engine's RBJ design at Q 1/sqrt(2), in double so the simulated band stays the ground truth.
        auto butterworth = [fs = sampleRate] (bool highPass, double hz)
        {
            const auto c =
                passSectionCoefficients (highPass, 2.0 * pi * std::min (hz, 0.49 * fs) / fs, std::sqrt (0.5));
            Iir<2> f;
            f.b = {{c[0], c[1], c[2]}};
            f.a = {{1.0, c[3], c[4]}};
            return f;
        };
        tailOn = scene.cabin.enabled;
        for (size_t o = 0; o < paths.size (); ++o)
        {
            auto& p = paths[o];
            const int idx = scene.outputSpeaker[o];
            // An out-of-range speaker index, such as -1 for an unplugged cable, leaves the path
            // disconnected. Output 1 still reaches the loopback.
            if (idx < 0 || idx >= (int) scene.speakers.size ())
                continue;
            const auto& sp = scene.speakers[(size_t) idx];
            p.connected = true;
            p.gain = (double) sp.gain * (sp.inverted ? -1.0 : 1.0);
            p.a2 = sp.a2;
            p.a3 = sp.a3;
            p.clip = sp.clip;
            p.nonlinear = sp.a2 != 0.0f || sp.a3 != 0.0f || sp.clip > 0.0f;
            p.hasHighPass = sp.highPassHz > 0.0f;
            // A low pass at or above Nyquist is ignored.
            p.hasLowPass = sp.lowPassHz > 0.0f && sp.lowPassHz < 0.5 * sampleRate;
            if (p.hasHighPass)
                p.highPass = butterworth (true, sp.highPassHz);
            if (p.hasLowPass)
                p.lowPass = butterworth (false, sp.lowPassHz);

            // The direct sound: one tap for a whole-sample delay, a windowed sinc otherwise.
            const double d = std::max (0.0, sp.delaySamples (sampleRate));
            const double whole = std::round (d);
            // For example, a delay of exactly 300 samples gives one tap at lag 300. A delay of
            // 300.4 gives lags 269 to 332 with Blackman-windowed sinc coefficients normalised to
            // sum to 1. Negative lags are skipped, and the normalisation keeps DC gain at 1.
            if (std::abs (d - whole) < 1.0e-6)
            {
                p.lags.push_back ((int) whole);
                p.coefs.push_back (1.0f);
            }
            else
            {
                const int base = (int) std::floor (d);
                double sum = 0;
                std::vector<double> h;
                std::vector<int> lags;
                for (int lag = base - sincHalfWidth + 1; lag <= base + sincHalfWidth; ++lag)
                {
                    if (lag < 0)
                        continue;
                    const double x = lag - d;
                    // x is never zero here, because d is at least 1e-6 away from every integer.
                    const double sinc = std::sin (pi * x) / (pi * x);
                    const double wx = x / (double) sincHalfWidth;
                    const double win = 0.42 + 0.5 * std::cos (pi * wx) + 0.08 * std::cos (2.0 * pi * wx);
                    h.push_back (sinc * win);
                    lags.push_back (lag);
                    sum += sinc * win;
                }
                for (size_t i = 0; i < h.size (); ++i)
                {
                    p.lags.push_back (lags[i]);
                    p.coefs.push_back ((float) (h[i] / sum));
                }
            }
            if (scene.cabin.enabled)
            {
                for (const auto& r : sp.reflections)
                {
                    // Each reflection lands after the direct sound by its delay. For example, d =
                    // 300 with 5 ms at 48 kHz gives lag 540.
                    p.lags.push_back ((int) std::lround (d + std::max (0.0, r.delayMs) * sampleRate / 1000.0));
                    p.coefs.push_back (r.gain);
                }
                p.tail = true;
                // The tail is fed at the rounded direct-sound delay.
                p.tailLag = (int) std::lround (d);
            }
            for (int lag : p.lags)
                maxLag = std::max<int64_t> (maxLag, lag);

            // The oversampled nonlinearity arrives late by oversamplingDelay samples; the path's delay
            // gives that back as far as it reaches without landing in a block already read.
            if (p.nonlinear)
            {
                int minLag = p.tail ? p.tailLag : std::numeric_limits<int>::max ();
                for (int lag : p.lags)
                    minLag = std::min (minLag, lag);
                // The earliest write must land at or after the next block's first sample. Writes
                // start at now + roundTrip − compensation + minLag, and the next read starts at
                // now + blockSize. For example, roundTrip 1041, blockSize 512 and minLag 0 allow
                // 529, which is then capped at oversamplingDelay. A round trip shorter than a
                // block can give no compensation.
                p.compensation = std::clamp (roundTrip - blockSize + minLag, 0, oversamplingDelay);
            }
        }

        if (tailOn)
        {
            static constexpr double lineMs[Tail::lines] = {2.31, 2.87, 3.43, 3.97, 4.61, 5.23, 5.89, 6.53};
            // t60 is at least 1 ms.
            const double t60 = std::max (1.0, scene.cabin.t60Ms) / 1000.0;
            for (size_t i = 0; i < (size_t) Tail::lines; ++i)
            {
                tail.length[i] = std::max (1, (int) std::lround (lineMs[i] * sampleRate / 1000.0));
                tail.buffer[i].assign ((size_t) tail.length[i], 0.0f);
                // Gain per pass, chosen so a line falls 60 dB in t60. For example, 2.31 ms at 48
                // kHz is 111 samples, and t60 = 0.3 s gives 10^(−333/14400) ≈ 0.948.
                tail.gain[i] = (float) std::pow (10.0, -3.0 * tail.length[i] / (t60 * sampleRate));
            }
            // Scale the tail so its energy for a unit impulse is the scene's level.
            tail.outputScale = 1.0f;
            double energy = 0;
            const int64_t len = (int64_t) (t60 * 2.0 * sampleRate) + 4096;
            // Measured on the live tail with outputScale 1, over twice t60 plus 4096 samples;
            // clear then removes the measurement's state.
            for (int64_t i = 0; i < len; ++i)
            {
                const double y = tail.process (i == 0 ? 1.0f : 0.0f);
                energy += y * y;
            }
            tail.clear ();
            const double target = std::pow (10.0, scene.cabin.tailLevelDb / 10.0);
            tail.outputScale = energy > 0 ? (float) std::sqrt (target / energy) : 0.0f;
        }

        micMuted = scene.micMuted;
        // Levels at or below −150 dB turn noise off completely.
        noiseScale = scene.noise.levelDb > -150.0f ? (float) std::pow (10.0, scene.noise.levelDb / 20.0) : 0.0f;
        noisePink = scene.noise.pink;
        // Each new renderer restarts the noise sequence from the scene's seed, so a scene change
        // repeats the same noise.
        rngState = 0x9E3779B97F4A7C15ull ^ (uint64_t) scene.noise.seed;
        if (noisePink && noiseScale > 0)
        {
            // Unit-variance white through the pink filter: scale by the filter's RMS gain.
            PinkNoiseGenerator impulse (0);
            double energy = 0;
            // The filter's energy is measured from a 40000-sample impulse response.
            for (int i = 0; i < 40000; ++i)
            {
                const double y = impulse.filter (i == 0 ? 1.0 : 0.0);
                energy += y * y;
            }
            noiseScale = (float) (noiseScale / std::sqrt (energy));
        }

        calibratorOn = scene.calibrator.enabled;
        // The level is taken as RMS and converted to sine peak. For example, −20 dBFS gives an
        // amplitude of about 0.141.
        calAmp = std::sqrt (2.0) * std::pow (10.0, scene.calibrator.levelDbfs / 20.0);
        calStep = 2.0 * pi * scene.calibrator.frequencyHz / sampleRate;
    }
    else
    {
        const auto& j = scene.jig;
        if (j.thieleSmall)
        {
            jigDivider = true;
            const auto polys = jigPolys (j);
            // k = 2·fs without prewarping; jigImpedance warps the frequency to match.
            const auto b = bilinear (polys.num, 2.0 * sampleRate);
            const auto a = bilinear (polys.den, 2.0 * sampleRate);
            for (size_t i = 0; i < 4; ++i)
            {
                // Normalised so a[0] is 1.
                jigFilter.b[i] = b[i] / a[0];
                jigFilter.a[i] = a[i] / a[0];
            }
        }
        else
        {
            // For example, 8 Ω with a 1 Ω reference gives a ratio of 8/9.
            jigRatio = j.resistorOhms / (j.resistorOhms + j.referenceOhms);
        }
    }

    // The rings must cover the round trip, the largest lag, two blocks and a margin, so a write
    // never wraps onto unread samples. For example, 1041 + 600 + 1024 + 64 = 2729 gives 4096 and a
    // mask of 4095.
    const int64_t needed = (int64_t) roundTrip + maxLag + 2 * (int64_t) blockSize + 64;
    const auto length = (size_t) nextPowerOfTwo (needed);
    mask = (int64_t) length - 1;
    if (kind == Kind::car)
    {
        // Only this kind's rings get storage; the others stay empty, and takeOverFrom skips empty
        // rings.
        micRing.assign (length, 0.0f);
        loopRing.assign (length, 0.0f);
        tailRing.assign (length, 0.0f);
    }
    else
    {
        jigSpeakerRing.assign (length, 0.0f);
        jigResistorRing.assign (length, 0.0f);
    }
}

float SimulatedRenderer::nextNoise () noexcept
{
    // xorshift64*, then uniform in [-1, 1) scaled to unit variance.
    rngState ^= rngState >> 12;
    rngState ^= rngState << 25;
    rngState ^= rngState >> 27;
    const uint64_t r = rngState * 2685821657736338717ull;
    // The top 53 bits give [0, 1), which maps to [−1, 1). Multiplying by √3 gives unit variance.
    const double white = ((double) (r >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0) * 1.7320508075688772;
    if (!noisePink)
        return (float) white;
    return (float) pink.filter (white);
}

void SimulatedRenderer::readInputs (float* const* inputs, int numInputs, int n) noexcept
{
    float* in0 = numInputs > 0 ? inputs[0] : nullptr;
    float* in1 = numInputs > 1 ? inputs[1] : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const auto idx = (size_t) ((now + i) & mask);
        if (kind == Kind::car)
        {
            float m = micRing[idx];
            // Slots are cleared as they are read, so each one is empty before writes wrap around
            // to it.
            micRing[idx] = 0.0f;
            const float toTail = tailRing[idx];
            tailRing[idx] = 0.0f;
            if (tailOn)
                m += tail.process (toTail);
            if (noiseScale > 0.0f)
                m += nextNoise () * noiseScale;
            if (calibratorOn)
            {
                // The calibrator replaces the microphone sum rather than adding to it, and the
                // mute below overrides even the calibrator.
                m = (float) (calAmp * std::sin (calPhase));
                calPhase += calStep;
                if (calPhase > 2.0 * pi)
                    calPhase -= 2.0 * pi;
            }
            if (micMuted)
                m = 0.0f;
            if (in0 != nullptr)
                in0[i] = m;
            if (in1 != nullptr)
                in1[i] = loopRing[idx];
            // Cleared even when input 2 is not requested.
            loopRing[idx] = 0.0f;
        }
        else
        {
            if (in0 != nullptr)
                in0[i] = jigSpeakerRing[idx];
            if (in1 != nullptr)
                in1[i] = jigResistorRing[idx];
            jigSpeakerRing[idx] = 0.0f;
            jigResistorRing[idx] = 0.0f;
        }
    }
}

void SimulatedRenderer::writeOutputs (const float* const* outputs, int numOutputs, int n) noexcept
{
    for (int o = 0; o < std::min (2, numOutputs); ++o)
    {
        const float* x = outputs[o];
        if (x == nullptr)
            continue;

        if (kind == Kind::impedanceJig)
        {
            // Only output 1 drives the jig.
            if (o != 0)
                continue;
            for (int i = 0; i < n; ++i)
            {
                const auto idx = (size_t) ((now + i + roundTrip) & mask);
                const double v = x[i];
                const double speaker = jigDivider ? jigFilter.process (v) : v * jigRatio;
                jigSpeakerRing[idx] += (float) speaker;
                // The resistor gets the rest of the drive voltage, so the two rings always sum to
                // the drive.
                jigResistorRing[idx] += (float) (v - speaker);
            }
            continue;
        }

        auto& p = paths[(size_t) o];
        for (int i = 0; i < n; ++i)
        {
            const int64_t t = now + i + roundTrip;
            // The loopback takes output 1 raw, whether or not a speaker is connected.
            if (o == 0)
                loopRing[(size_t) (t & mask)] += x[i];
            if (!p.connected)
                continue;
            double y = x[i];
            if (p.nonlinear)
                y = p.oversampler.process (y, p.a2, p.a3, p.clip);
            if (p.hasHighPass)
                y = p.highPass.process (y);
            if (p.hasLowPass)
                y = p.lowPass.process (y);
            const float v = (float) (y * p.gain);
            // The filters have already advanced, so skipping a zero only saves the tap loop.
            if (v == 0.0f)
                continue;
            const int64_t at = t - p.compensation;
            const size_t taps = p.lags.size ();
            for (size_t k = 0; k < taps; ++k)
                micRing[(size_t) ((at + p.lags[k]) & mask)] += p.coefs[k] * v;
            if (p.tail)
                tailRing[(size_t) ((at + p.tailLag) & mask)] += v;
        }
    }
    now += n;
}

void SimulatedRenderer::takeOverFrom (const SimulatedRenderer& previous) noexcept
{
    // now is always carried so the sample clock continues; sound in flight is carried only between
    // renderers of the same kind.
    now = previous.now;
    if (previous.kind != kind)
        return;
    // Copies from now on, up to the smaller ring's length.
    const int64_t span = std::min (previous.mask, mask) + 1;
    auto carry = [&] (const std::vector<float>& from, std::vector<float>& to)
    {
        if (from.empty () || to.empty ())
            return;
        for (int64_t t = now; t < now + span; ++t)
            to[(size_t) (t & mask)] = from[(size_t) (t & previous.mask)];
    };
    carry (previous.micRing, micRing);
    carry (previous.loopRing, loopRing);
    carry (previous.tailRing, tailRing);
    carry (previous.jigSpeakerRing, jigSpeakerRing);
    carry (previous.jigResistorRing, jigResistorRing);
}

std::vector<float> SimulatedRenderer::impulseResponse (const SimScene& sceneIn, Kind kind, double sampleRate,
                                                       int blockSize, int output, int input, int length)
{
    SimScene scene = sceneIn;
    scene.noise.levelDb = -200.0f;
    scene.calibrator.enabled = false;
    scene.micMuted = false;
    SimulatedRenderer r (scene, kind, sampleRate, blockSize);

    std::vector<float> result ((size_t) std::max (0, length), 0.0f);
    std::vector<float> in0 ((size_t) r.blockSize), in1 ((size_t) r.blockSize);
    std::vector<float> out0 ((size_t) r.blockSize), out1 ((size_t) r.blockSize);
    float* ins[2] = {in0.data (), in1.data ()};
    const float* outs[2] = {out0.data (), out1.data ()};
    for (int start = 0; start < length; start += r.blockSize)
    {
        r.readInputs (ins, 2, r.blockSize);
        for (int i = 0; i < r.blockSize && start + i < length; ++i)
            result[(size_t) (start + i)] = (input == 0 ? in0 : in1)[(size_t) i];
        std::fill (out0.begin (), out0.end (), 0.0f);
        std::fill (out1.begin (), out1.end (), 0.0f);
        // A unit impulse at sample 0. Each block is read before it is written, as on a device, so
        // the round trip appears as leading zeros in the result.
        if (start == 0)
            (output == 0 ? out0 : out1)[0] = 1.0f;
        r.writeOutputs (outs, 2, r.blockSize);
    }
    return result;
}

std::complex<double> SimulatedRenderer::jigImpedanceAnalogue (const SimJig& j, double hz)
{
    // A plain resistor has a flat, real impedance.
    if (!j.thieleSmall)
        return {j.resistorOhms, 0.0};
    const auto s = std::complex<double> (0.0, 2.0 * pi * hz);
    const double w = 2.0 * pi * j.fsHz;
    const double res = j.reOhms * j.qms / j.qes;
    // The same Z(s) that jigPolys expands.
    const auto motional = res * (s / (w * j.qms)) / (s * s / (w * w) + s / (w * j.qms) + 1.0);
    return j.reOhms + s * (j.leMilliHenry * 1.0e-3) + motional;
}

std::complex<double> SimulatedRenderer::jigImpedance (const SimJig& j, double hz, double sampleRate)
{
    // Prewarping: the analogue frequency that the bilinear map with k = 2·fs sends to hz. For
    // example, 12000 Hz at 48 kHz gives (48000/π)·tan(π/4) ≈ 15279 Hz.
    const double warped = sampleRate / pi * std::tan (pi * std::min (hz, 0.4999 * sampleRate) / sampleRate);
    return jigImpedanceAnalogue (j, warped);
}
