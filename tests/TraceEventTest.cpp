#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceTime.h"

using nlohmann::json;
using profiler::detail::AppendProcessNameEvent;
using profiler::detail::AppendThreadNameEvent;
using profiler::detail::CTraceRecordText;
using profiler::detail::kTraceDocumentEnd;
using profiler::detail::kTraceDocumentStart;
using profiler::detail::kTraceEventSeparator;
using profiler::detail::kTraceTimeTextCapacity;
using profiler::detail::TraceAverage;
using profiler::detail::TicksToNanoseconds;
using profiler::detail::WriteTraceTime;

namespace {

std::string TraceTimeText(std::int64_t nanoseconds)
{
    char text[kTraceTimeTextCapacity];
    return std::string(text, WriteTraceTime(text, nanoseconds));
}

std::string PrintfMicroseconds(std::int64_t nanoseconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(nanoseconds) / 1000.0);
    return text;
}

// The raw text of a number field in an event, as the file holds it.
std::string NumberText(const std::string& event, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const std::size_t start = event.find(tag) + tag.size();
    return event.substr(start, event.find_first_of(",}", start) - start);
}

// Labels with everything that needs escaping, a code-page byte among them.
const CTraceRecordText& Record()
{
    static const CTraceRecordText record(4660, 22136, "Render \"main\"", "C:\\src\\frame.cpp(12)", "a\tb<c>",
                                         "per call");
    return record;
}

}  // namespace

TEST(TraceTime, IsMicrosecondsWithThreeDecimalsAsPrintfHasThem)
{
    const std::int64_t values[] = {0, 1, 999, 1000, 1001, 12345, -1, -999, -1000, -123456789,
                                   4294967295000, 4294967296000, 4294967296999, 549755813887999};
    for (std::int64_t value : values)
        EXPECT_EQ(TraceTimeText(value), PrintfMicroseconds(value)) << value;

    // Up to 2^39 µs a double holds every such value closely enough to print.
    std::mt19937_64 random(3);
    std::uniform_int_distribution<std::int64_t> nanoseconds(-(std::int64_t(1) << 49), std::int64_t(1) << 49);
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t value = nanoseconds(random);
        ASSERT_EQ(TraceTimeText(value), PrintfMicroseconds(value)) << value;
    }
}

TEST(TraceTime, TheExtremesAreWrittenWhole)
{
    EXPECT_EQ(TraceTimeText(std::numeric_limits<std::int64_t>::max()), "9223372036854775.807");
    EXPECT_EQ(TraceTimeText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775.808");
}

TEST(TraceTime, TicksBecomeNanosecondsRoundedTowardZero)
{
    const struct {
        std::int64_t ticks;
        std::int64_t frequency;
        std::int64_t nanoseconds;
    } cases[] = {
        {1, 10000000, 100},
        {12345678, 10000000, 1234567800},
        {1, 3, 333333333},
        {2, 3, 666666666},
        {-2, 3, -666666666},
        {3000000001, 3000000000, 1000000000},
        {std::int64_t(9) << 40, 2441406, 4053240079685230},   // past 2^32 ticks
        {1, 10000000000, 0},                                   // past the exact range
        {7, 10000000000, 0},
        {15, 10000000000, 1},
        {5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TicksToNanoseconds(c.ticks, c.frequency), c.nanoseconds) << c.ticks << " / " << c.frequency;
}

TEST(TraceEvent, ACallIsACompleteEventWithItsLabelsAndNumbers)
{
    const struct {
        std::int64_t start;
        std::int64_t duration;
        std::uint32_t call;
    } cases[] = {
        {0, 0, 1},
        {1234567, 89, 2},
        {3600000000123, 16666667, 4294967295u},
        {-5, 1000, 7},
    };
    for (const auto& c : cases) {
        std::string event;
        Record().AppendCall(event, c.start, c.duration, c.call);
        SCOPED_TRACE(event);
        EXPECT_LE(event.size(), Record().MaxCallEventLength());

        const json parsed = json::parse(event);
        EXPECT_EQ(parsed.size(), 9u);
        EXPECT_EQ(parsed.at("name"), "Render \"main\"");
        EXPECT_EQ(parsed.at("cat"), "per call");
        EXPECT_EQ(parsed.at("ph"), "X");
        EXPECT_EQ(parsed.at("pid"), 4660);
        EXPECT_EQ(parsed.at("tid"), 22136);
        // The same args on every call; the number outside them.
        EXPECT_EQ(parsed.at("args"), json({{"location", "C:\\src\\frame.cpp(12)"}, {"notes", "a\tb<c>"}}));
        EXPECT_EQ(parsed.at("id"), c.call);
        EXPECT_EQ(NumberText(event, "ts"), PrintfMicroseconds(c.start));
        EXPECT_EQ(NumberText(event, "dur"), PrintfMicroseconds(c.duration));
        EXPECT_DOUBLE_EQ(parsed.at("ts").get<double>(), static_cast<double>(c.start) / 1000);
    }
}

TEST(TraceEvent, WritingIntoABufferGivesTheSameTextAsAppending)
{
    std::vector<char> buffer(Record().MaxCallEventLength());
    char* end = Record().WriteCall(buffer.data(), 987654321, 4321, 17);
    std::string appended = "prefix";
    Record().AppendCall(appended, 987654321, 4321, 17);
    EXPECT_EQ("prefix" + std::string(buffer.data(), end), appended);
    EXPECT_EQ(std::string(buffer.data(), end),
              "{\"name\":\"Render \\\"main\\\"\",\"cat\":\"per call\",\"ph\":\"X\",\"ts\":987654.321,\"dur\":4.321,"
              "\"id\":17,\"pid\":4660,\"tid\":22136,\"args\":{\"location\":\"C:\\\\src\\\\frame.cpp(12)\","
              "\"notes\":\"a\\tb\\u003cc>\"}}");
}

TEST(TraceEvent, AnAveragedRecordIsOneEventWithItsFiguresAndWhatItsDurationIs)
{
    const struct {
        bool windowFilled;
        const char* durationIs;
    } cases[] = {
        {true, "the call that filled the window"},
        {false, "the latest call added to the open window"},
    };
    const CTraceRecordText record(1, 2, "Inner()", "loop", "", "averaged");
    for (const auto& c : cases) {
        std::string event;
        record.AppendAveraged(event, 1500, 2500000, TraceAverage{10000, 9999, 250, 120, 98765, c.windowFilled});
        SCOPED_TRACE(event);
        const json parsed = json::parse(event);
        EXPECT_EQ(parsed.at("ph"), "X");
        EXPECT_EQ(parsed.at("cat"), "averaged");
        EXPECT_FALSE(parsed.contains("id"));
        EXPECT_EQ(NumberText(event, "ts"), "1.500");
        EXPECT_EQ(NumberText(event, "dur"), "2500.000");
        EXPECT_EQ(parsed.at("args"), json({{"location", "loop"}, {"notes", ""}, {"calls", 10000}, {"samples", 9999},
                                           {"mean", 0.25}, {"min", 0.12}, {"max", 98.765},
                                           {"dur is", c.durationIs}}));
        EXPECT_EQ(NumberText(event, "mean"), "0.250");
    }
}

TEST(TraceEvent, NamesOfThreadsAndTheProcessAreMetadataEvents)
{
    std::string thread;
    AppendThreadNameEvent(thread, 77, 88, "render \"\xE9\"");
    EXPECT_EQ(json::parse(thread), json({{"name", "thread_name"}, {"ph", "M"}, {"pid", 77}, {"tid", 88},
                                         {"args", {{"name", "render \"\xC3\xA9\""}}}}));
    std::string process;
    AppendProcessNameEvent(process, 77, "Game 1.2");
    EXPECT_EQ(process, "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":77,\"args\":{\"name\":\"Game 1.2\"}}");
}

TEST(TraceEvent, ADocumentOfEventsParsesAsATrace)
{
    std::string document(kTraceDocumentStart);
    AppendThreadNameEvent(document, 4660, 22136, "main");
    for (std::uint32_t call = 1; call <= 3; ++call) {
        document += kTraceEventSeparator;
        Record().AppendCall(document, call * 1000000, 500, call);
    }
    document += kTraceDocumentEnd;

    const json parsed = json::parse(document);
    const json& events = parsed.at("traceEvents");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].at("ph"), "M");
    for (std::uint32_t call = 1; call <= 3; ++call) {
        EXPECT_EQ(events[call].at("id"), call);
        EXPECT_EQ(events[call].at("args"), events[1].at("args"));
        EXPECT_DOUBLE_EQ(events[call].at("ts").get<double>(), call * 1000.0);
    }
}
