// A record made with fixed labels (the program's literals and constants) is
// known by their addresses: a call passing the same addresses names it with
// no comparison of bytes. These tests hold that fast way to a plain oracle,
// a map of every pair of labels passed to its count of calls, with labels
// held every way a program may hold them: the same pointer with other text
// included.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "profiler/timing/FixedText.h"
#include "support/ProfilerSession.h"

namespace {

using Profile = CProfiler::FUNCTION_PROFILE;
constexpr std::int32_t kSilentMode = 42;

const char kConstant[] = "Constant";
const char kNames[3][8] = {"Alpha", "Bravo", "Carol"};
char writable[] = "Writable";

TEST(FixedText, OnlyTheProgramsReadOnlyTextIsFixed)
{
    const std::string heap(40, 'h');
    char stack[16] = "Stack";
    const auto held = std::make_unique<char[]>(8);
    const struct {
        const char* what;
        std::string_view text;
        bool fixed;
    } cases[] = {
        {"a literal", "Literal()", true},
        {"an empty literal", "", true},
        {"a constant array", kConstant, true},
        {"a row of a constant table", kNames[2], true},
        {"a writable array", writable, false},
        {"a string's heap buffer", heap, false},
        {"a buffer on the stack", stack, false},
        {"a new buffer", std::string_view(held.get(), 8), false},
        {"no text at all", std::string_view(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profiler::detail::IsFixedText(c.text), c.fixed) << c.what;
}

// Each pair the program passes, and the calls it made of it.
class CLabelOracle {
public:
    void Called(std::string_view function, std::string_view location)
    {
        ++calls[{std::string(function), std::string(location)}];
    }

    void ExpectSameAs(const std::vector<Profile>& profiles) const
    {
        std::map<std::pair<std::string, std::string>, std::uint64_t> recorded;
        for (const Profile& profile : profiles) {
            const bool added = recorded.emplace(std::make_pair(profile.function, profile.location), profile.callCount).second;
            EXPECT_TRUE(added) << "two records of " << profile.function << " / " << profile.location;
        }
        EXPECT_EQ(recorded, calls);
    }

private:
    std::map<std::pair<std::string, std::string>, std::uint64_t> calls;
};

void ScopeNamed(std::string_view function, std::string_view location)
{
    PROFILE_SCOPE(function, location, "");
}

void LiteralScope()
{
    PROFILE_SCOPE("Alpha", "Here()", "");
}

// The ways one pass may hold its labels. Every way runs both as Start and
// Stop and through one scope site, so that the site sees them all in turn.
void PassEveryWay(CProfiler& profiler, CLabelOracle& oracle)
{
    const auto pair = [&](std::string_view function, std::string_view location) {
        profiler.Start(function, location, "", false, 1);
        profiler.Stop(function, location);
        oracle.Called(function, location);
        ScopeNamed(function, location);
        oracle.Called(function, location);
    };
    pair("Alpha", "Here()");
    LiteralScope();
    oracle.Called("Alpha", "Here()");
    // One writable buffer, the same address and length, three texts.
    char buffer[8] = "Alpha";
    pair(buffer, "Here()");
    std::memcpy(buffer, "Bravo", 5);
    pair(buffer, "Here()");
    std::memcpy(buffer, "Alpha", 5);
    pair(buffer, "Here()");
    // A string refilled in place.
    std::string text = "Carol";
    pair(text, "Here()");
    text.replace(0, 5, "Delta");
    pair(text, "Here()");
    // Rows of a constant table: fixed text at other addresses.
    for (const char* name : kNames)
        pair(name, "Here()");
    for (int row = 0; row < 3; ++row)
        pair(kNames[row], "Here()");
    // A constant array made again at each pass, with other text each time.
    for (const char first : {'E', 'F', 'E'}) {
        const char made[6] = {first, 'c', 'h', 'o', '!', '\0'};
        pair(made, "Here()");
    }
    // A part of fixed text at the same address: another label, and the
    // same as the literal it spells.
    pair(std::string_view(kConstant, 5), "Here()");
    pair(kConstant, "Here()");
    pair(std::string_view("AlphaBeta", 5), "Here()");
    pair("Alpha", std::string_view("Here()x", 6));
    pair("Alpha", "Here");
}

TEST(LabelIdentity, EachPairOfLabelsHasOneRecordHoweverItsTextIsHeld)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    scripted_counter::Reset(0, 1);
    CLabelOracle oracle;
    // Twice, so that the second pass finds every record made by the first.
    PassEveryWay(profiler, oracle);
    PassEveryWay(profiler, oracle);
    oracle.ExpectSameAs(profiler.Profiles());
}

}  // namespace
