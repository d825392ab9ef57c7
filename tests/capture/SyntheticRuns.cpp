/*
 * Builds runs in memory and turns them into capture bytes. EmptyRun gives the run's facts,
 * AddThread appends a thread, and AddPerCall and AddAveraged append records to the thread added
 * last, so a thread has to come first. HotRun uses these steps to lay out a whole run on one
 * advancing clock.
 */
#include "SyntheticRuns.h"

#include <cmath>

#include "profiler/capture/CaptureWriter.h"

namespace synthetic {

CCapturedRun EmptyRun(std::int64_t frequency)
{
    CCapturedRun run;
    run.facts.buildInfo = "Build Info: synthetic";
    run.facts.clock = "performance counter";
    run.facts.frequency = frequency;
    run.facts.initTicks = 1000;
    // The run lasts 60 seconds: at 10 MHz it ends at tick 600,001,000.
    run.facts.endTicks = 1000 + 60 * frequency;
    run.facts.processId = 77;
    run.facts.date = "2026-12-22 08:30:00";
    return run;
}

void AddThread(CCapturedRun& run, const std::string& name, std::uint32_t id)
{
    profiler::detail::ThreadFacts thread;
    thread.id = id;
    thread.name = name;
    thread.title = name.empty() ? std::to_string(id) : name + " (" + std::to_string(id) + ")";
    // Read before the push below, so only the first thread added is the init thread.
    thread.initThread = run.threads.empty();
    run.threads.push_back(thread);
}

void AddPerCall(CCapturedRun& run, const std::string& function, const std::string& location,
                const std::vector<std::int64_t>& ticks, const std::vector<std::int64_t>& starts)
{
    profiler::detail::CapturedRecord record;
    // The index of the latest thread; with no thread the unsigned subtraction would wrap round.
    record.facts.thread = run.threads.size() - 1;
    record.facts.function = function;
    record.facts.location = location;
    record.facts.callCount = ticks.size();
    record.facts.slots = ticks.size();
    record.ticks = ticks;
    record.starts = starts;
    // One block holds all the calls, and its last value says whether starts were given. A record
    // without calls gets no block.
    if (!ticks.empty())
        record.blocks.push_back({0, 0, ticks.size(), !starts.empty()});
    run.records.push_back(std::move(record));
}

void AddAveraged(CCapturedRun& run, const std::string& function, const std::string& location,
                 const std::vector<std::int64_t>& samples)
{
    profiler::detail::CapturedRecord record;
    record.facts.thread = run.threads.size() - 1;
    record.facts.function = function;
    record.facts.location = location;
    record.facts.averaged = true;
    // Limit and call count are both one above the samples: 3 samples give a limit of 4 and 4
    // calls, the last of which adds no sample.
    record.facts.sampleLimit = static_cast<std::uint32_t>(samples.size() + 1);
    record.facts.callCount = samples.size() + 1;
    record.facts.slots = 1;
    for (std::int64_t t : samples) {
        record.facts.totalTicks += t;
        record.facts.sumSquares += static_cast<double>(t) * static_cast<double>(t);
        // The first sample sets both minimum and maximum, as a minimum starting at 0 would never
        // rise. The sample count must therefore go up only after both tests.
        if (record.facts.sampleCount == 0 || t < record.facts.minTicks)
            record.facts.minTicks = t;
        if (record.facts.sampleCount == 0 || t > record.facts.maxTicks)
            record.facts.maxTicks = t;
        ++record.facts.sampleCount;
        record.facts.lastTicks = t;
    }
    run.records.push_back(std::move(record));
}

std::vector<std::int64_t> LogNormalTicks(std::mt19937_64& random, std::size_t calls, double medianTicks, double sigma,
                                         double spikeShare, double spikeFactor)
{
    std::normal_distribution<double> normal(0.0, sigma);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<std::int64_t> ticks(calls);
    for (std::int64_t& t : ticks) {
        double value = medianTicks * std::exp(normal(random));
        // With no spike share the uniform draw is skipped, so the generator moves on only for the
        // normal draws.
        if (spikeShare > 0 && uniform(random) < spikeShare)
            value *= spikeFactor;
        t = static_cast<std::int64_t>(std::llround(value));
    }
    return ticks;
}

std::string CaptureBytes(const profiler::detail::CRun& run)
{
    struct CStringSink final : profiler::detail::CByteSink {
        std::string bytes;
        void Write(const unsigned char* data, std::size_t size) override
        {
            bytes.append(reinterpret_cast<const char*>(data), size);
        }
        bool Failed() const override { return false; }
    } sink;
    profiler::detail::WriteCapture(run, sink);
    return sink.bytes;
}

CCapturedRun HotRun(std::uint64_t hotCalls)
{
    constexpr std::int64_t kFrequency = 10000000;
    CCapturedRun run = EmptyRun(kFrequency);
    run.facts.processId = 1234;
    AddThread(run, "Main", 4242);
    std::vector<std::int64_t> loadTicks, loadStarts, outerTicks, outerStarts, hotTicks, hotStarts;
    hotTicks.reserve(static_cast<std::size_t>(hotCalls));
    hotStarts.reserve(static_cast<std::size_t>(hotCalls));
    std::int64_t now = run.facts.initTicks + 100;
    for (int call = 0; call < 3; ++call) {
        loadStarts.push_back(now);
        // Three loads of 200000, 201000 and 202000 ticks, each followed by a gap of 50.
        loadTicks.push_back(200000 + call * 1000);
        now += loadTicks.back() + 50;
    }
    std::uint32_t random = 12345;
    for (int outer = 0; outer < 100; ++outer) {
        const std::int64_t outerStart = now;
        now += 10;
        for (std::uint64_t call = 0; call < hotCalls / 100; ++call) {
            random = random * 1664525u + 1013904223u;   // the same durations on every machine
            hotStarts.push_back(now);
            // The shift drops the low bits, which repeat soonest in such a generator. The
            // remainder is 0 to 37, so a call takes 3 to 40 ticks.
            hotTicks.push_back(3 + static_cast<std::int64_t>(random >> 8) % 38);
            now += hotTicks.back() + 2;
        }
        now += 10;
        outerStarts.push_back(outerStart);
        // The outer call spans its hot calls, the 2 ticks after each and 10 ticks at either end:
        // one hot call of 3 ticks makes it 25.
        outerTicks.push_back(now - outerStart);
        now += 5;
    }
    // Replaces the end that EmptyRun set, so the run closes just after its last call.
    run.facts.endTicks = now + 100;
    AddPerCall(run, HotRunNames::kOtherFunction, "Level()", loadTicks, loadStarts);
    AddPerCall(run, HotRunNames::kOuterFunction, "Interpreter()", outerTicks, outerStarts);
    AddPerCall(run, HotRunNames::kHotFunction, "table.c(120)", hotTicks, hotStarts);
    return run;
}

}  // namespace synthetic
