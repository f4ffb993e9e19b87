#!/usr/bin/python3
# Times the 4 s sweep deconvolution at 48 kHz in numpy (Debian's python3-numpy) beside the
# program's own benchmark of it, in the same run, so both see the same machine load.
# Not part of the test run.
#
#   bench/compare_numpy.py [path/to/vyr_bench]     (default: build/bench/vyr_bench)
#
# Both sides deconvolve the recording BM_DeconvolveSweep4s uses: the 4 s sweep from 20 Hz to
# 20 kHz followed by half a second of silence, linear convolution with the inverse filter at
# the FFT size b = 2^19. numpy's first touches of fresh memory make one run swing widely, so
# each side reports the median of nine runs.
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy as np

RUNS = 9


def log_sweep(rate, duration_ms, f1, f2):
    t_total = duration_ms / 1000.0
    n = max(16, int(t_total * rate))
    el = t_total / math.log(f2 / f1)
    t = np.arange(n) / rate
    sweep = np.sin(2.0 * math.pi * f1 * el * (np.exp(t / el) - 1.0)).astype(np.float32)
    tr = (n - 1 - np.arange(n)) / rate
    env = np.exp(tr / el)
    inverse = (np.sin(2.0 * math.pi * f1 * el * (env - 1.0)) * env / n).astype(np.float32)
    return sweep, inverse


def numpy_deconvolve(recording, inverse):
    m = len(recording) + len(inverse) - 1
    b = 1
    while b < m:
        b <<= 1
    x = np.fft.rfft(recording, b)
    y = np.fft.rfft(inverse, b)
    h = np.fft.irfft(x * y, b)
    peak = int(np.argmax(np.abs(h)))
    return h, peak


def numpy_median_ms(recording, inverse):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        numpy_deconvolve(recording, inverse)
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times), times


def bench_median_ms(binary, name):
    out = subprocess.run([binary, "--benchmark_filter=^" + name + "$", "--benchmark_repetitions=" + str(RUNS),
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            return b["real_time"] * scale
    raise RuntimeError("no median for " + name)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bench", "vyr_bench")

    sweep, inverse = log_sweep(48000.0, 4000, 20.0, 20000.0)
    recording = np.concatenate([sweep, np.zeros(24000, dtype=np.float32)])
    h, peak = numpy_deconvolve(recording, inverse)
    assert peak == len(sweep) - 1, peak

    deconvolve = bench_median_ms(binary, "BM_DeconvolveSweep4s")
    analysis = bench_median_ms(binary, "BM_SweepAnalysis4s48k")
    numpy_ms, runs = numpy_median_ms(recording, inverse)

    print("4 s sweep at 48 kHz, b = 2^19, median of %d runs" % RUNS)
    print("  vyr  deconvolveSweep        %8.2f ms" % deconvolve)
    print("  vyr  whole sweep analysis   %8.2f ms" % analysis)
    print("  numpy rfft/irfft            %8.2f ms   (runs: %s)" % (numpy_ms, ", ".join("%.1f" % t for t in runs)))
    print("  numpy / vyr deconvolution   %8.2f x" % (numpy_ms / deconvolve))


if __name__ == "__main__":
    main()
