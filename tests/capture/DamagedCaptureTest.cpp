// A damaged capture is told, with what is wrong, and never followed: every
// truncation, random bit flips, counts far beyond the file. These run with
// AddressSanitizer and UndefinedBehaviorSanitizer in the host's sanitizer
// build, where any read out of bounds fails them.

#include <gtest/gtest.h>

#include <random>

#include "profiler/output/SummaryRows.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/capture/Crc32.h"
#include "profiler/compare/RunComparison.h"
#include "CaptureFrames.h"
#include "SyntheticRuns.h"

using profiler::detail::CCapturedRun;
using profiler::detail::ReadCapture;

namespace {

// Gives the word "read" when the reader accepts the bytes and the reader's own message when it
// refuses them, so a test can compare either outcome as one string. The run that was read is
// dropped; a test that needs it calls ReadCapture itself.
std::string Problem(const std::string& bytes)
{
    CCapturedRun run;
    std::string problem;
    if (ReadCapture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), run, problem))
        return "read";
    return problem;
}

// Builds the run the damage tests start from, with per-call records, an averaged record, two
// threads and a call tree, so that damage can land in several kinds of section.
std::string SmallCapture()
{
    CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "f", "l", {40, 38, 200, 7}, {110, 150, 190, 400});
    synthetic::AddAveraged(run, "g", "m", {3, 4, 5});
    synthetic::AddThread(run, "Worker", 2);
    synthetic::AddPerCall(run, "h", "n", {1, 2, 3});
    profiler::detail::CallTree tree;
    // The nodes agree with the records above. The first has 4 calls and 285 ticks, which is 40 +
    // 38 + 200 + 7; the second names node 0 as its parent and has 3 calls and 12 ticks, which is 3
    // + 4 + 5.
    tree.nodes = {{0, profiler::detail::CallTreeNode::kNoParent, 4, 285, 285, 0}, {1, 0, 3, 12, 12, 1}};
    run.trees.push_back(tree);
    return synthetic::CaptureBytes(run);
}

// The small capture with two frame sets, one of no frame.
std::string SmallCaptureWithFrames()
{
    CCapturedRun run;
    std::string problem;
    const std::string small = SmallCapture();
    // The frame sets are added to the small capture as read back, so the two captures differ in
    // their frame sets and otherwise hold the same run.
    ReadCapture(reinterpret_cast<const unsigned char*>(small.data()), small.size(), run, problem);
    // The frames lie back to back, each start being the one before plus its ticks: 1000 + 160 =
    // 1160, and 1160 + 170 = 1330. The closing 2 is the number of frames lost.
    run.frameSets.push_back({"Frame", 166, {1000, 1160, 1330}, {160, 170, 150}, 2});
    run.frameSets.push_back({"Physics", 50, {}, {}, 0});
    return synthetic::CaptureBytes(run);
}

TEST(DamagedCapture, EveryTruncationIsToldAsOne)
{
    for (const std::string& whole : {SmallCapture(), SmallCaptureWithFrames()}) {
    // The whole capture has to read first, or the refusals below would prove nothing about the
    // cut.
    ASSERT_EQ(Problem(whole), "read");
    // The sizes stop one byte short of the whole. Cuts that fall exactly between two sections are
    // among them, and these must be told as well, since the end section is then missing.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // The signature takes 8 bytes, so a shorter piece cannot be known as a capture. From 8
        // bytes on the signature is whole and what lacks is the rest, beginning with the version.
        EXPECT_EQ(Problem(whole.substr(0, size)), size < 8 ? "is not a capture file" : "is truncated");
    }
    }
}

// Every flip of one bit anywhere in a sealed capture is told: the header's
// as a wrong file or version, any other by a section's checksum or frame.
TEST(DamagedCapture, EverySingleBitFlipIsTold)
{
    for (const std::string& whole : {SmallCapture(), SmallCaptureWithFrames()}) {
    // The version's low byte follows the 8 bytes of signature. The test relies on its being 4: one
    // flipped bit turns 4 into 0, 5, 6, 12 and so on, but never into 1, 2 or 3, so no flip yields
    // another version that the reader accepts. A version of 3 could become 1, which has no
    // checksums.
    ASSERT_EQ(whole[8], 4);
    std::size_t byChecksum = 0;
    for (std::size_t bit = 0; bit < whole.size() * 8; ++bit) {
        std::string damaged = whole;
        // The quotient picks the byte and the remainder the bit within it: bit 66 is bit 2 of byte
        // 8, and flipping it turns version 4 into version 0.
        damaged[bit / 8] ^= static_cast<char>(1u << (bit % 8));
        const std::string problem = Problem(damaged);
        EXPECT_NE(problem, "read") << "bit " << bit;
        // The comparison adds 1 when the checksum found the flip and 0 when another check did.
        byChecksum += problem == "is damaged: a section's checksum does not match its bytes";
    }
    // Most are found by the checksum; the rest by the magic, the version or
    // a length that runs past the file.
    EXPECT_GT(byChecksum, whole.size() * 8 * 9 / 10);
    }
}

// Random flips in a capture of the unsealed version 1, and in sealed ones
// (with frame sets and without) whose frames were sealed again after them,
// reach the fields themselves.
TEST(DamagedCapture, RandomBitFlipsAreReadOrToldNeverFollowedOutOfBounds)
{
    for (const int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind == 1 ? "version 1" : kind == 2 ? "sealed again" : "sealed again, with frame sets");
    const bool sealed = kind != 1;
    // Version 1 is made from the capture without frame sets, because frame sets belong to later
    // versions: even version 2 refuses their section as unknown.
    const std::string whole = kind == 1   ? capture_frames::Unsealed(SmallCapture())
                              : kind == 2 ? SmallCapture()
                                          : SmallCaptureWithFrames();
    // The seed is fixed and the generator starts anew for each kind, so a failing trial comes back
    // with the same damage on the next run.
    std::mt19937_64 random(2024);
    for (int trial = 0; trial < 10000; ++trial) {
        std::string damaged = whole;
        // One to four flips. Two of them may hit the same bit and cancel out, which is one reason
        // why "read" is a valid outcome here.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] ^= static_cast<char>(1u << (random() % 8));
        // With the old checksums left in place, a flip inside a section would be refused before
        // its fields were parsed, and the trial would repeat the test above.
        if (sealed)
            damaged = capture_frames::Resealed(damaged);
        const std::string problem = Problem(damaged);
        // Either outcome will do, but a refusal must come with a reason.
        EXPECT_FALSE(problem.empty());
        if (problem == "read") {
            // What was read is a run that writes and reads again, and
            // that the command compares and sums up as any other.
            CCapturedRun run;
            std::string again;
            // The bytes are read a second time because Problem keeps its run to itself, and the
            // steps below need one.
            ASSERT_TRUE(ReadCapture(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size(), run, again));
            EXPECT_EQ(Problem(synthetic::CaptureBytes(run)), "read");
            // The results of these two calls are not looked at. What counts is that they return on
            // odd but accepted figures, without a fault the sanitizers would stop at.
            profiler::detail::CompareRuns(run, run, profiler::detail::CompareOptions{});
            profiler::detail::CollectSummary(run, true);
        }
    }
    }
}

// Writes the 8 bytes of signature and the version in two bytes, low byte first, so version 5 is 05
// 00. The default is the unsealed version 1, where fields follow a section's tag with no length or
// checksum, which lets the cases below spell out sections by hand.
std::string Header(unsigned version = 1)
{
    return std::string("CPCAP\r\n\x1A", 8) + static_cast<char>(version & 0xFF) + static_cast<char>(version >> 8);
}

// The run's facts, a thread and a per-call record of slots calls.
std::string Start(const std::string& slots = "\x05")
{
    // The lengths are given because the literals hold zero bytes, at which a string made from a
    // plain literal would end. A changed literal needs its length changed too.
    return Header() + std::string("F\x00\x00\x14\x00\x00\x00\x00", 8) + std::string("T\x01\x00\x00\x01", 5) +
           std::string("R\x00\x00\x00\x00\x00", 6) + slots + "\x01" + slots +
           std::string("\x00\x00\x00\x00\x00\x00\x01", 7) + std::string(8, '\0') + std::string(4, '\0');
}

TEST(DamagedCapture, CountsBeyondTheFileAreToldBeforeAnythingIsAllocated)
{
    // A number carries seven bits in each byte, and the top bit says that another byte follows.
    // Eight bytes make 8 * 7 = 56 bits, here all ones.
    const std::string huge = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";   // 2^56 - 1
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    // A samples section begins with a gap and a count of calls. In "S\x00\x05\x00\x01" the gap is
    // 0 and the count 5, yet two bytes are left, so it is truncated. In "S\x00\x03" three calls
    // meet a record of two. The exact message shows which check stopped the reader.
    const Case cases[] = {
        {"a text longer than the file", Header() + "F" + huge, "is truncated"},
        {"a samples section of more calls than bytes", Start() + std::string("S\x00\x05\x00\x01", 5),
         "is truncated"},
        {"a samples section of 2^56 calls", Start() + std::string("S\x00", 2) + huge + std::string(1, '\0'), "is damaged: a samples section holds no call or too many"},
        {"a samples section of no call", Start() + std::string("S\x00\x00\x00", 4), "is damaged: a samples section holds no call or too many"},
        {"more samples than the record kept", Start("\x02") + std::string("S\x00\x03\x00\x01\x01\x01", 7),
         "is damaged: a record holds more samples than calls"},
        {"a gap of 2^56 calls", Start() + "S" + huge + std::string("\x01\x00\x01", 3),
         "is damaged: a record holds more samples than calls"},
        {"a call tree of 2^56 nodes", Start() + std::string("C\x00\x00", 3) + huge, "is truncated"},
        {"a call tree of another thread", Start() + std::string("C\x05\x00\x00", 4),
         "is damaged: a call tree names no thread of the run"},
        {"a number of eleven bytes", Header() + "F" + std::string(10, '\x80') + "\x01",
         "is damaged: a number is too long"},
        {"an unknown section", Start() + "Q", "is damaged: a section of an unknown kind"},
        {"counts that do not match", Start() + std::string("E\x02\x01", 3),
         "is damaged: its counts of threads and records do not match what it holds"},
        {"bytes after the end", Start() + std::string("E\x01\x01\x00", 4), "is damaged: bytes follow its end"},
        {"a newer format", Header(5) + "F", "is of a newer capture format (version 5; this program reads up to 4)"},
        {"version 0", Header(0) + "F", "is damaged: its format version is 0"},
        {"a text file", "Function: WinMain\r\n", "is not a capture file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Problem(c.bytes), c.problem);
    }
    // The start itself is whole but for its end.
    EXPECT_EQ(Problem(Start() + std::string("E\x01\x01", 3)), "read");
}

// A sealed section: its tag, its length, its fields, their CRC-32.
std::string Sealed(const std::string& tag, const std::string& fields)
{
    // The length is written as a single byte, so the fields must stay short; the longest built in
    // these tests are 44 bytes.
    std::string section = tag + static_cast<char>(fields.size()) + fields;
    // The checksum covers the tag and the length as well as the fields, so damage to either of
    // those shows too.
    const std::uint32_t crc =
        profiler::detail::Crc32(reinterpret_cast<const unsigned char*>(section.data()), section.size());
    // Least significant byte first: a checksum of 0x12345678 is appended as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        section += static_cast<char>(crc >> (8 * i));
    return section;
}

TEST(DamagedCapture, ASealedSectionIsCheckedBeforeItsFieldsAreRead)
{
    const std::string facts = Sealed("F", std::string("\x00\x00\x14\x00\x00\x00\x00", 7));
    // Up to version 2 the end holds two counts, threads and records, both zero here.
    const std::string end = Sealed("E", std::string("\x00\x00", 2));
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    std::string flipped = facts;
    // Byte 0 is the tag and byte 1 the length, so byte 3 is the second byte of the fields. The
    // checksum still belongs to the bytes as they were.
    flipped[3] ^= 0x10;
    std::string wrongCrc = facts;
    wrongCrc.back() ^= 1;
    // Where a case is about its fields, Sealed gives it a correct checksum, so that the field
    // check is what refuses it. The unsealed section fails earlier: its first zero is taken as a
    // length of 0 and the next four bytes, 00 14 00 00, as the checksum, which does not match.
    const Case cases[] = {
        {"a whole run of no thread", Header(2) + facts + end, "read"},
        {"a field flipped", Header(2) + flipped + end, "is damaged: a section's checksum does not match its bytes"},
        {"its checksum flipped", Header(2) + wrongCrc + end,
         "is damaged: a section's checksum does not match its bytes"},
        {"a length past the file", Header(2) + std::string("F\x7F", 2) + std::string(20, '\0'), "is truncated"},
        {"no room for the checksum", Header(2) + facts.substr(0, facts.size() - 1), "is truncated"},
        {"fields that end before their section", Header(2) + Sealed("F", std::string("\x00\x00\x14\x00\x00\x00\x00\x00", 8)) + end,
         "is damaged: a section holds bytes after its fields"},
        {"a section that ends inside its fields", Header(2) + Sealed("F", std::string("\x00\x00\x14", 3)) + end,
         "is damaged: a section ends inside its fields"},
        {"a text past its section", Header(2) + Sealed("F", std::string("\x05\x00", 2)) + end,
         "is damaged: a section ends inside its fields"},
        {"an unsealed section in a sealed file", Header(2) + std::string("F\x00\x00\x14\x00\x00\x00\x00", 8) + end,
         "is damaged: a section's checksum does not match its bytes"},
        {"bytes after the end", Header(2) + facts + end + "x", "is damaged: bytes follow its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Problem(c.bytes), c.problem);
    }
}

// Frame sets come last, each with the frames it counts, and are checked as
// they come: no frame is allocated before its section's bytes are there.
TEST(DamagedCapture, FrameSetsAreCheckedAsTheyCome)
{
    const std::string facts = Sealed("F", std::string("\x00\x00\x14\x00\x00\x00\x00", 7));
    // From version 3 on the end has a third count, the frame sets, which is 1 here.
    const std::string end = Sealed("E", std::string("\x00\x00\x01", 3));
    // "F", budget 0, the frames it counts, none lost.
    const auto set = [](const std::string& frames) { return Sealed("M", std::string("\x01" "F\x00", 3) + frames + '\0'); };
    // A frames section is a count followed by two numbers for each frame, so one frame takes three
    // bytes and two frames take five.
    const std::string oneFrame = Sealed("K", std::string("\x01\x02\x00", 3));
    const std::string huge = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";   // 2^56 - 1
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    // The set's count is chosen to agree with the frames section wherever another check is meant.
    // Five frames are announced by both, but two bytes follow where at least ten are needed; 2^56
    // - 1 frames are announced by both, so the section's own limit has to refuse them. A set of no
    // frame is complete at once, which leaves the order of sections as the thing wrong with the
    // thread after it.
    const Case cases[] = {
        {"a whole run of one frame set", Header(3) + facts + set("\x01") + oneFrame + end, "read"},
        {"frames of no frame set", Header(3) + facts + oneFrame + end, "is damaged: frames follow no frame set"},
        {"more frames than the set counts", Header(3) + facts + set("\x01") + Sealed("K", std::string("\x02\x00\x00\x00\x00", 5)) + end,
         "is damaged: a frame set holds more frames than it counts"},
        {"fewer frames than the set counts", Header(3) + facts + set("\x02") + oneFrame + end,
         "is damaged: a frame set holds fewer frames than it counts"},
        {"a set of 2^56 frames and none come", Header(3) + facts + set(huge) + end,
         "is damaged: a frame set holds fewer frames than it counts"},
        {"a frames section of no frame", Header(3) + facts + set("\x01") + Sealed("K", std::string("\x00", 1)) + end,
         "is damaged: a frames section holds no frame or too many"},
        {"a frames section of 2^56 frames", Header(3) + facts + set(huge) + Sealed("K", huge) + end,
         "is damaged: a frames section holds no frame or too many"},
        {"a frames section of more frames than bytes", Header(3) + facts + set("\x05") + Sealed("K", std::string("\x05\x00\x00", 3)) + end,
         "is damaged: a section ends inside its fields"},
        {"a thread after the frame sets", Header(3) + facts + set(std::string(1, '\0')) + Sealed("T", std::string("\x01\x00\x00\x01", 4)) + end,
         "is damaged: a thread, record or call tree comes after the frame sets"},
        {"an end that miscounts the frame sets", Header(3) + facts + set(std::string(1, '\0')) + Sealed("E", std::string("\x00\x00\x02", 3)),
         "is damaged: its count of frame sets does not match what it holds"},
        {"an end of two counts only", Header(3) + facts + Sealed("E", std::string("\x00\x00", 2)),
         "is damaged: a section ends inside its fields"},
        {"a frame set in version 2", Header(2) + facts + set(std::string(1, '\0')) + Sealed("E", std::string("\x00\x00", 2)),
         "is damaged: a section of an unknown kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Problem(c.bytes), c.problem);
    }
}

// Version 4's run facts end with the trace's budget, the run's label and its
// identity, which is none or 32 lowercase hex digits.
TEST(DamagedCapture, TheRunsSettingsAreChecked)
{
    // The seven bytes that were whole facts up to version 3. In version 4 they no longer suffice,
    // as the case without settings shows.
    const std::string dated("\x00\x00\x14\x00\x00\x00\x00", 7);
    const std::string end = Sealed("E", std::string("\x00\x00\x00", 3));
    const std::string id32 = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* what;
        std::string settings;
        const char* problem;
    };
    // The settings are the budget, then the label and the identity, each led by its length: 05 is
    // the budget, 02 the length of "r7", and 20 in hexadecimal the 32 digits. For 31 digits the
    // length is 1F and one digit is dropped, so length and bytes agree and the rule on identities
    // is what refuses it.
    const Case cases[] = {
        {"a budget, a label and an identity", std::string("\x05\x02" "r7\x20", 5) + id32, "read"},
        {"no label and no identity", std::string("\x00\x00\x00", 3), "read"},
        {"no settings", "", "is damaged: a section ends inside its fields"},
        {"a budget alone", std::string("\x05", 1), "is damaged: a section ends inside its fields"},
        {"an identity of 31 digits", std::string("\x05\x00\x1F", 3) + id32.substr(1),
         "is damaged: its run identity is not 32 hexadecimal digits"},
        {"an identity in capitals", std::string("\x05\x00\x20", 3) + "0123456789ABCDEF0123456789ABCDEF",
         "is damaged: its run identity is not 32 hexadecimal digits"},
        {"an identity of other bytes", std::string("\x05\x00\x20", 3) + std::string(32, 'g'),
         "is damaged: its run identity is not 32 hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are sealed together with the facts, so the checksum matches in each case
        // and the outcome depends on the settings alone.
        EXPECT_EQ(Problem(Header(4) + Sealed("F", dated + c.settings) + end), c.problem);
    }
}

}  // namespace
