#include "SyntheticRuns.h"

#include <cmath>

#include "profiler/output/capture/CaptureWriter.h"

namespace synthetic {

CCapturedRun EmptyRun(std::int64_t frequency)
{
    CCapturedRun run;
    run.facts.buildInfo = "Build Info: synthetic";
    run.facts.clock = "performance counter";
    run.facts.frequency = frequency;
    run.facts.initTicks = 1000;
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
    thread.initThread = run.threads.empty();
    run.threads.push_back(thread);
}

void AddPerCall(CCapturedRun& run, const std::string& function, const std::string& location,
                const std::vector<std::int64_t>& ticks, const std::vector<std::int64_t>& starts)
{
    profiler::detail::CapturedRecord record;
    record.facts.thread = run.threads.size() - 1;
    record.facts.function = function;
    record.facts.location = location;
    record.facts.callCount = ticks.size();
    record.facts.slots = ticks.size();
    record.ticks = ticks;
    record.starts = starts;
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
    record.facts.sampleLimit = static_cast<std::uint32_t>(samples.size() + 1);
    record.facts.callCount = samples.size() + 1;
    record.facts.slots = 1;
    for (std::int64_t t : samples) {
        record.facts.totalTicks += t;
        record.facts.sumSquares += static_cast<double>(t) * static_cast<double>(t);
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

}  // namespace synthetic
