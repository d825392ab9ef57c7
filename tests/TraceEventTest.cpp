/*
 * Checks the JSON text of a trace, from single times up to a whole document. Ticks become whole
 * nanoseconds, which are printed as microseconds, either with three fixed decimals or cut to what
 * the clock can resolve. Those times then go into call, averaged and metadata events, which are
 * appended to a string or written into a buffer. Events are parsed back where their meaning counts
 * and compared as raw text where the exact spelling does. The byte 0xE9 in several labels must
 * come out as the UTF-8 pair C3 A9.
 */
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
using profiler::detail::AppendAveragedEvent;
using profiler::detail::AppendRegionEvent;
using profiler::detail::AppendThreadNameEvent;
using profiler::detail::CTraceRecordText;
using profiler::detail::kTraceDocumentEnd;
using profiler::detail::kTraceDocumentStart;
using profiler::detail::kTraceEventSeparator;
using profiler::detail::kTraceTimeTextCapacity;
using profiler::detail::TraceAverage;
using profiler::detail::TraceLabels;
using profiler::detail::TraceTimeDecimals;
using profiler::detail::TicksToNanoseconds;
using profiler::detail::WriteShortTraceTime;
using profiler::detail::WriteTraceTime;

namespace {

std::string TraceTimeText(std::int64_t nanoseconds)
{
    char text[kTraceTimeTextCapacity];
    // The string is built from what the writer returns, so the buffer needs no terminating null.
    return std::string(text, WriteTraceTime(text, nanoseconds));
}

// An independent way to the same text: the division may be off by a tiny fraction, but rounding to
// three decimals brings back the exact digits while the value is small enough. For example, -1
// gives "-0.001".
std::string PrintfMicroseconds(std::int64_t nanoseconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(nanoseconds) / 1000.0);
    return text;
}

// The raw text of a number field in an event, as the file holds it.
std::string NumberText(const std::string& event, const std::string& key)
{
    // The closing quote and colon belong to the tag, so looking for "dur" does not stop at "dur
    // is". The key must be in the event.
    const std::string tag = "\"" + key + "\":";
    const std::size_t start = event.find(tag) + tag.size();
    // The value runs to the next comma or closing brace. Working on the text keeps differences
    // that parsing would hide, such as 0.250 against 0.25.
    return event.substr(start, event.find_first_of(",}", start) - start);
}

// A name with everything that needs escaping, a code-page byte among them,
// at the three decimals of a nanosecond clock.
const CTraceRecordText& Record()
{
    // Built once and shared by the tests; 4660 and 22136 are the process and thread ids they
    // expect back.
    static const CTraceRecordText record(4660, 22136, "Render \"main\" \xE9<c>", 3);
    return record;
}

std::string ShortText(std::int64_t nanoseconds, unsigned decimals)
{
    char text[kTraceTimeTextCapacity];
    return std::string(text, WriteShortTraceTime(text, nanoseconds, decimals));
}

}  // namespace

TEST(TraceTime, IsMicrosecondsWithThreeDecimalsAsPrintfHasThem)
{
    // The values sit on either side of a change in the digits: 999 to 1000 carries into whole
    // microseconds, 4294967295000 to 4294967296000 takes those past 32 bits, and the last is one
    // nanosecond short of 2^39 microseconds.
    const std::int64_t values[] = {0, 1, 999, 1000, 1001, 12345, -1, -999, -1000, -123456789,
                                   4294967295000, 4294967296000, 4294967296999, 549755813887999};
    for (std::int64_t value : values)
        EXPECT_EQ(TraceTimeText(value), PrintfMicroseconds(value)) << value;

    // Up to 2^39 µs a double holds every such value closely enough to print.
    std::mt19937_64 random(3);
    // The fixed seed brings the same values back on the next run, so a mismatch can be repeated.
    std::uniform_int_distribution<std::int64_t> nanoseconds(-(std::int64_t(1) << 49), std::int64_t(1) << 49);
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t value = nanoseconds(random);
        ASSERT_EQ(TraceTimeText(value), PrintfMicroseconds(value)) << value;
    }
}

TEST(TraceTime, TheExtremesAreWrittenWhole)
{
    // These are spelled out because a double cannot hold all their digits. The minimum has no
    // positive counterpart in 64 bits, so a writer that simply negated it would overflow.
    EXPECT_EQ(TraceTimeText(std::numeric_limits<std::int64_t>::max()), "9223372036854775.807");
    EXPECT_EQ(TraceTimeText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775.808");
}

TEST(TraceTime, TicksBecomeNanosecondsRoundedTowardZero)
{
    // Rounding toward zero shows in the thirds: 2 ticks at 3 Hz are 666666666.67 ns and give
    // 666666666, and -2 gives -666666666 rather than -667. For 9 << 40 ticks the plain product
    // with 10^9 would not fit 64 bits. At 10 GHz, 15 ticks are 1.5 ns and give 1. A frequency of
    // zero gives 0 instead of a division.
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

TEST(TraceTime, ShortTimesKeepTheDecimalsTheClockResolvesAndNoTrailingZeros)
{
    // Digits are cut, not rounded: 1234567 at one decimal is 1234.5, though 1234.567 would round
    // to 1234.6. Trailing zeros go, and the point with them, so 1200000 is "1200". The sign stays
    // even when only zero is left: -999 at no decimals is "-0", which is still a valid JSON
    // number.
    const struct {
        std::int64_t nanoseconds;
        unsigned decimals;
        const char* text;
    } cases[] = {
        {1234567, 3, "1234.567"}, {1234567, 1, "1234.5"}, {1234567, 0, "1234"}, {1234500, 3, "1234.5"},
        {1200000, 3, "1200"},     {1000, 1, "1"},         {0, 3, "0"},          {999, 0, "0"},
        {100, 1, "0.1"},          {-1234560, 3, "-1234.56"}, {-999, 0, "-0"},
        {std::numeric_limits<std::int64_t>::max(), 3, "9223372036854775.807"},
        {std::numeric_limits<std::int64_t>::min(), 0, "-9223372036854775"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortText(c.nanoseconds, c.decimals), c.text) << c.nanoseconds << " at " << c.decimals;
    // Every short text reads back as the long one cut to its decimals.
    std::mt19937_64 random(5);
    std::uniform_int_distribution<std::int64_t> nanoseconds(-(std::int64_t(1) << 49), std::int64_t(1) << 49);
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t value = nanoseconds(random);
        for (unsigned decimals = 0; decimals <= 3; ++decimals) {
            // The step is the number of nanoseconds in one unit of the last decimal kept: 1000,
            // 100, 10 or 1. Dividing and multiplying by it cuts toward zero, so -1234567 at one
            // decimal becomes -1234500, or -1234.5 microseconds.
            std::int64_t step = 1000;
            for (unsigned d = 0; d < decimals; ++d)
                step /= 10;
            ASSERT_DOUBLE_EQ(std::stod(ShortText(value, decimals)), static_cast<double>(value / step * step) / 1000)
                << value << " at " << decimals;
        }
    }
}

TEST(TraceTime, TheDecimalsAreThoseOfTheClocksTick)
{
    // A tick of a whole microsecond or longer needs no decimals, and each further decimal covers a
    // tick ten times shorter. The pairs sit on the borders: 1000000 Hz needs none and 1000001 Hz
    // one; 10000000 Hz needs one and 10000001 Hz two. Three is the most, and also the answer for a
    // frequency of zero or below.
    const struct {
        std::int64_t frequency;
        unsigned decimals;
    } cases[] = {
        {1, 0}, {1000, 0}, {1000000, 0}, {1000001, 1}, {2441406, 1}, {10000000, 1},
        {10000001, 2}, {100000000, 2}, {3000000000, 3}, {0, 3}, {-5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceTimeDecimals(c.frequency), c.decimals) << c.frequency;
}

TEST(TraceEvent, ACallIsALeanCompleteEventOfTheRecordsNameTimesAndIds)
{
    const struct {
        std::int64_t start;
        std::int64_t duration;
    } cases[] = {
        {0, 0},
        {1234567, 89},
        {3600000000123, 16666667},
        {-5, 1000},
    };
    for (const auto& c : cases) {
        std::string event;
        Record().AppendCall(event, c.start, c.duration);
        SCOPED_TRACE(event);
        // The promised maximum must hold for every event, as the buffer in the next test is sized
        // by it alone.
        EXPECT_LE(event.size(), Record().MaxCallEventLength());

        const json parsed = json::parse(event);
        // Nothing a viewer would read again on every call: no args, no category, no id.
        EXPECT_EQ(parsed.size(), 6u);
        EXPECT_EQ(parsed.at("name"), "Render \"main\" \xC3\xA9<c>");
        EXPECT_EQ(parsed.at("ph"), "X");
        EXPECT_EQ(parsed.at("pid"), 4660);
        EXPECT_EQ(parsed.at("tid"), 22136);
        // Compared as text, because a parsed number would not show superfluous digits or zeros.
        EXPECT_EQ(NumberText(event, "ts"), ShortText(c.start, 3));
        EXPECT_EQ(NumberText(event, "dur"), ShortText(c.duration, 3));
        EXPECT_DOUBLE_EQ(parsed.at("ts").get<double>(), static_cast<double>(c.start) / 1000);
    }
}

TEST(TraceEvent, WritingIntoABufferGivesTheSameTextAsAppending)
{
    std::vector<char> buffer(Record().MaxCallEventLength());
    char* end = Record().WriteCall(buffer.data(), 987654321, 4300);
    // Text already in the string must survive, so that events can be added one after another to
    // the same document.
    std::string appended = "prefix";
    Record().AppendCall(appended, 987654321, 4300);
    EXPECT_EQ("prefix" + std::string(buffer.data(), end), appended);
    EXPECT_EQ(std::string(buffer.data(), end),
              "{\"name\":\"Render \\\"main\\\" \xC3\xA9\\u003cc>\",\"ph\":\"X\",\"ts\":987654.321,\"dur\":4.3,"
              "\"pid\":4660,\"tid\":22136}");
    // A 10 MHz clock's times: one decimal.
    const CTraceRecordText tenMegahertz(1, 2, "f", 1);
    std::string event;
    tenMegahertz.AppendCall(event, 1234567, 300);
    EXPECT_EQ(event, "{\"name\":\"f\",\"ph\":\"X\",\"ts\":1234.5,\"dur\":0.3,\"pid\":1,\"tid\":2}");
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
    // The labels are, in order, the event's name, the function, the location and the notes; empty
    // notes are still written.
    const TraceLabels labels{"Inner()", "Inner()", "loop", ""};
    for (const auto& c : cases) {
        std::string event;
        // Times go in as nanoseconds and come out as microseconds: the start 1500 as 1.5, the
        // duration 2500000 as 2500, the mean 250 as 0.25.
        AppendAveragedEvent(event, 1, 2, labels, 3, 1500, 2500000,
                            TraceAverage{10000, 9999, 250, 120, 98765, c.windowFilled});
        SCOPED_TRACE(event);
        const json parsed = json::parse(event);
        EXPECT_EQ(parsed.at("name"), "Inner()");
        EXPECT_EQ(parsed.at("ph"), "X");
        EXPECT_EQ(parsed.at("cat"), "averaged");
        EXPECT_FALSE(parsed.contains("id"));
        EXPECT_EQ(NumberText(event, "ts"), "1.5");
        EXPECT_EQ(NumberText(event, "dur"), "2500");
        // The whole object is compared, so an argument too many fails as surely as a missing one.
        EXPECT_EQ(parsed.at("args"), json({{"location", "loop"}, {"notes", ""}, {"calls", 10000}, {"samples", 9999},
                                           {"mean", 0.25}, {"min", 0.12}, {"max", 98.765},
                                           {"dur is", c.durationIs}}));
        // The mean keeps its three fixed decimals, unlike the shortened start and duration; only
        // the raw text shows this.
        EXPECT_EQ(NumberText(event, "mean"), "0.250");
    }
}

TEST(TraceEvent, ARegionEventHoldsTheRecordsLabelsAndWhatTheTraceLeftOut)
{
    std::string event;
    // The figures account for every call: 60000 in the trace, 2939000 left out for the budget and
    // 1000 without a start make 3000000.
    AppendRegionEvent(event, 77, 88, {"Step (a.c)", "Step", "a.c", "n\xE9"}, {3000000, 60000, 2939000, 1000});
    EXPECT_EQ(event, "{\"name\":\"region\",\"ph\":\"M\",\"pid\":77,\"tid\":88,\"args\":{\"name\":\"Step (a.c)\","
                     "\"function\":\"Step\",\"location\":\"a.c\",\"notes\":\"n\xC3\xA9\",\"calls\":3000000,"
                     "\"in trace\":60000,\"left out for the budget\":2939000,\"left out without a start\":1000}}");
}

TEST(TraceEvent, NamesOfThreadsAndTheProcessAreMetadataEvents)
{
    std::string thread;
    AppendThreadNameEvent(thread, 77, 88, "render \"\xE9\"");
    // Comparing parsed objects leaves the order of keys open, while the process event below is
    // held to its exact text.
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
        // A separator goes before each call and the thread's name comes first, so none is left
        // dangling before the end, which JSON would reject.
        document += kTraceEventSeparator;
        Record().AppendCall(document, call * 1000000, 500);
    }
    document += kTraceDocumentEnd;

    const json parsed = json::parse(document);
    const json& events = parsed.at("traceEvents");
    // One thread name and three calls. Call n starts at n * 1000000 ns, so its time reads n * 1000
    // microseconds.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].at("ph"), "M");
    for (std::uint32_t call = 1; call <= 3; ++call) {
        EXPECT_EQ(events[call].at("name"), events[1].at("name"));
        EXPECT_DOUBLE_EQ(events[call].at("ts").get<double>(), call * 1000.0);
    }
}
