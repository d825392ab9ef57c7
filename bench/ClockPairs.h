#ifndef BENCH_CLOCK_PAIRS_H
#define BENCH_CLOCK_PAIRS_H

// The pair's figures on one clock: a per-call pair, an averaged pair and a
// PROFILE_SCOPE pair, each with 1 and with 1,000 other records on its
// thread, against two bare reads of the clock the profiler was linked with;
// the empty-event probe against the same reads; and the C interface's
// CPROF_REGION pair against the PROFILE_SCOPE pair.
// Each case runs on a thread of its own, so that its table holds just what
// the case names, and all cases fit in one process. A sample is one loop of
// pairs timed by the performance counter around it; baseline and subject
// samples alternate, round by round.

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Figures.h"
#include "PairFigures.h"

enum class PairKind { perCall, averaged, scope, cRegion, emptyEvent };

// Samples of each side a round, from PROFILER_BENCH_SAMPLES (30 unless set).
int SamplesPerSide();
// Whether the figure's name holds PROFILER_BENCH_CASE (every figure where unset).
bool CaseChosen(const std::string& figure);

// Makes the calling thread's table: the timed region of the kind first (so
// that it is the oldest), then `others` averaged records never reported.
void MakePairTable(CProfiler& profiler, PairKind kind, int others);

// `pairs` pairs of the kind's region on the calling thread, whose table
// MakePairTable made.
void RunPairs(CProfiler& profiler, PairKind kind, int pairs);

// Nanoseconds per pass of a loop of `passes` passes of body.
template <typename Body>
double NanosecondsPerPass(int passes, Body body)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    body(passes);
    QueryPerformanceCounter(&stop);
    return static_cast<double>(stop.QuadPart - start.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart) /
           passes;
}

// Measures one case on a thread of its own and prints its figure.
// barePairs(n) reads the clock twice, n times over.
template <typename BarePairs>
void MeasurePairCase(const std::string& figure, PairKind kind, int others, int pairsPerSample, const char* target,
                     const char* subjectWhat, const char* baselineWhat, BarePairs barePairs)
{
    std::thread([&] {
        CProfiler& profiler = CProfiler::GetInstance();
        MakePairTable(profiler, kind, others);
        for (int round = 0; round < Rounds(); ++round) {
            std::vector<double> baselines;
            std::vector<double> subjects;
            for (int sample = 0; sample < SamplesPerSide(); ++sample) {
                baselines.push_back(NanosecondsPerPass(pairsPerSample, barePairs));
                subjects.push_back(
                    NanosecondsPerPass(pairsPerSample, [&](int pairs) { RunPairs(profiler, kind, pairs); }));
            }
            RecordSamples(RoundName(figure, "baseline", round), baselines);
            RecordSamples(RoundName(figure, "subject", round), subjects);
        }
    }).join();
    PrintPairFigure(figure.c_str(), figure, target, subjectWhat, baselineWhat);
}

// Every case of the clock, named "<clock> <kind> pair, <n> other record(s)".
template <typename BarePairs>
void MeasureClockPairs(const std::string& clock, int pairsPerSample, const char* target, const char* subjectWhat,
                       const char* baselineWhat, BarePairs barePairs)
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    const struct {
        const char* name;
        PairKind kind;
    } kinds[] = {{"per-call", PairKind::perCall}, {"averaged", PairKind::averaged}, {"PROFILE_SCOPE", PairKind::scope}};
    for (const auto& kind : kinds) {
        for (const int others : {1, kTableRecords}) {
            const std::string figure =
                clock + " " + kind.name + " pair, " + (others == 1 ? "1 other record" : "1,000 other records");
            if (!CaseChosen(figure))
                continue;
            MeasurePairCase(figure, kind.kind, others, pairsPerSample, target, subjectWhat, baselineWhat, barePairs);
        }
    }
    // The floor of a pair that only writes: the empty-event probe
    // (EmptyEvent.h), which keeps no records.
    const std::string probe = clock + " empty-event pair";
    if (CaseChosen(probe))
        MeasurePairCase(probe, PairKind::emptyEvent, 0, pairsPerSample, "figure", "empty-event pair", baselineWhat,
                        barePairs);
    // The C interface's pair (compiled as C) against the scope's, alternating
    // on the same thread.
    for (const int others : {1, kTableRecords}) {
        const std::string figure = clock + " CPROF_REGION pair against PROFILE_SCOPE, " +
                                   (others == 1 ? "1 other record" : "1,000 other records");
        if (!CaseChosen(figure))
            continue;
        MeasurePairCase(figure, PairKind::cRegion, others, pairsPerSample, "<= 1.05", "CPROF_REGION pair",
                        "PROFILE_SCOPE pair",
                        [](int pairs) { RunPairs(CProfiler::GetInstance(), PairKind::scope, pairs); });
    }
}

#endif
