/*
 * Checks that one WriteColoured call leaves the console as a series of SetColor and Write calls
 * does: the same cells, colours, cursor and current attribute. Each case is drawn twice on a real
 * console buffer, first piece by piece as the reference, then as one string with an attribute for
 * each byte. Both drawings start from the same prepared screen and are read back from the console,
 * so a difference comes from the way of writing. A last test covers empty text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "console/DebugConsole.h"

#include <windows.h>
#include "support/ConsoleScreen.h"

namespace {

struct Piece {
    WORD colour;
    std::string text;
};

// What a write leaves behind. The cursor and attribute are kept beside the cells because the next
// write starts from them, and a wrong one would not show in the rows.
struct ConsoleState {
    std::vector<ConsoleRow> rows;
    COORD cursor = {0, 0};
    WORD attribute = 0;
};

// Used for failure messages. Each row's colours follow its text in hexadecimal, low byte only,
// which holds the foreground and background bits: colour 14 prints as e.
std::string Describe(const ConsoleState& state)
{
    std::ostringstream out;
    for (const ConsoleRow& row : state.rows) {
        out << '"' << row.text << "\"\n ";
        for (const WORD colour : row.colours)
            out << std::hex << (colour & 0xff) << ' ';
        out << '\n';
    }
    out << "cursor " << state.cursor.X << "," << state.cursor.Y << " attribute " << state.attribute << '\n';
    return out.str();
}

bool SameRows(const std::vector<ConsoleRow>& a, const std::vector<ConsoleRow>& b)
{
    // The loop indexes b by a's row count, so unequal counts have to leave here first.
    if (a.size() != b.size())
        return false;
    for (std::size_t y = 0; y < a.size(); ++y) {
        if (a[y].text != b[y].text || a[y].colours != b[y].colours)
            return false;
    }
    return true;
}

// Cells the old way and the new way both show, with the cursor and the
// colour they leave.
bool SameScreen(const ConsoleState& a, const ConsoleState& b)
{
    return SameRows(a.rows, b.rows) && a.cursor.X == b.cursor.X && a.cursor.Y == b.cursor.Y && a.attribute == b.attribute;
}

// Pieces of eight characters in turn of two colours, numbered so that a
// shifted cell shows.
std::vector<Piece> Striped(int characters, WORD first, WORD second)
{
    std::vector<Piece> pieces;
    for (int i = 0; i * 8 < characters; ++i) {
        std::string text = std::to_string(i) + "-abcdefgh";
        // Each text starts with at least ten characters, so the resize only ever cuts. The last
        // piece takes what is left: 100 characters make 13 pieces, the last being the four
        // characters "12-a".
        text.resize(static_cast<std::size_t>(std::min(8, characters - i * 8)), '.');
        pieces.push_back({i % 2 == 0 ? first : second, text});
    }
    return pieces;
}

std::vector<Piece> Joined(std::vector<std::vector<Piece>> parts)
{
    std::vector<Piece> pieces;
    for (const std::vector<Piece>& part : parts)
        pieces.insert(pieces.end(), part.begin(), part.end());
    return pieces;
}

// A live report as the profiler writes it: labels, numbers, rule.
const std::vector<Piece> kReport = {
    {11, "Render"}, {7, " : "}, {14, "Frame()"}, {8, " (whole frame)"}, {7, "\n"},
    {10, "Ticks: "}, {15, "1234567"}, {10, " Secs: "}, {15, "0.000123456"}, {7, "\n"},
    {10, "Avg Ticks: "}, {15, "42"}, {10, " Avg Secs: "}, {15, "0.0000042"}, {7, "\n"},
    {8, "------------------------------------------------------------"}, {7, "\n"},
};

struct ColouredWriteCase {
    const char* name;
    SHORT width;
    SHORT height;
    int fillerLines;          // written before, in the old way, to move the cursor down
    const char* fillerTail;   // then this, without a line break, to start mid-row
    std::vector<Piece> pieces;
    WORD finalAttribute;
};

// Each test gets a console of its own, opened in SetUp and freed in TearDown.
class ColouredWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Windows process can be attached to only one console at a time, so one it already has
        // must go before Create.
        DetachFromConsole();
        ASSERT_TRUE(console.Create("Coloured Writes"));
        handle = static_cast<HANDLE>(console.OutputHandle());
    }
    void TearDown() override { console.Free(); }

    bool SetBufferSize(SHORT width, SHORT height)
    {
        // The window may not be larger than its buffer.
        const SMALL_RECT window = {0, 0, 0, 0};
        // The corners of the rectangle are inclusive, so all zeros means a window of one cell,
        // which fits within every size the cases ask for.
        SetConsoleWindowInfo(handle, TRUE, &window);
        const COORD size = {width, height};
        if (!SetConsoleScreenBufferSize(handle, size))
            return false;
        // The size is read back because where a case wraps and scrolls depends on its exact width
        // and height.
        const CONSOLE_SCREEN_BUFFER_INFO info = ReadScreenBufferInfo();
        return info.dwSize.X == width && info.dwSize.Y == height;
    }

    // Brings the screen to the same start before either drawing. The red set last is no case's
    // final attribute, so a write that forgets to set its final colour is caught by the attribute
    // comparison.
    void Prepare(const ColouredWriteCase& c)
    {
        console.SetColor(7);
        console.Clear();
        console.SetColor(FOREGROUND_GREEN);
        for (int line = 0; line < c.fillerLines; ++line)
            console.Write("filler " + std::to_string(line) + "\n");
        console.SetColor(FOREGROUND_BLUE | FOREGROUND_INTENSITY);
        if (*c.fillerTail != '\0')
            console.Write(c.fillerTail);
        console.SetColor(FOREGROUND_RED);
    }

    ConsoleState State()
    {
        ConsoleState state;
        state.rows = ReadConsoleRows();
        const CONSOLE_SCREEN_BUFFER_INFO info = ReadScreenBufferInfo();
        state.cursor = info.dwCursorPosition;
        state.attribute = info.wAttributes;
        return state;
    }

    ConsoleState WrittenPieceByPiece(const ColouredWriteCase& c)
    {
        Prepare(c);
        for (const Piece& piece : c.pieces) {
            console.SetColor(piece.colour);
            console.Write(piece.text);
        }
        console.SetColor(c.finalAttribute);
        return State();
    }

    ConsoleState WrittenColoured(const ColouredWriteCase& c)
    {
        std::string text;
        std::vector<CDebugConsole::Attribute> attributes;
        for (const Piece& piece : c.pieces) {
            text += piece.text;
            // One entry per byte, line breaks and control bytes included, keeps attributes and
            // text in step by index: "one\r\n" adds five entries.
            attributes.insert(attributes.end(), piece.text.size(), piece.colour);
        }
        Prepare(c);
        console.WriteColoured(text, attributes.data(), c.finalAttribute);
        return State();
    }

    CDebugConsole console;
    // Taken from the console in SetUp and not closed here; it is of use only while that console is
    // open.
    HANDLE handle = nullptr;
};

}  // namespace

TEST_F(ColouredWrite, ShowsTheSameCellsAsWritingPieceByPieceWithTheirColours)
{
    // Sizes are chosen to force the edge in the name. Eight filler lines and the report's four
    // breaks make 12 line breaks in a buffer of 10 rows, so it scrolls; 400 striped characters at
    // width 30 need 14 rows where the buffer has 8.
    const ColouredWriteCase cases[] = {
        {"a short report", 80, 50, 0, "", kReport, 7},
        {"a report from the middle of a row", 80, 50, 2, "before: ", kReport, 12},
        {"a line longer than the width wraps", 40, 30, 1, "",
         Joined({Striped(100, 11, 14), {{7, "\n"}, {13, "next"}}}), 7},
        {"a line of exactly the width, then a break", 40, 30, 1, "",
         Joined({Striped(40, 11, 14), {{7, "\n"}, {13, "after"}, {7, "\n"}}}), 7},
        {"a line ending exactly at the width", 40, 30, 0, "", Striped(80, 10, 12), 7},
        {"empty lines", 60, 30, 1, "",
         {{7, "\n"}, {10, "one"}, {7, "\n\n\n"}, {12, "two"}, {9, "\n"}, {9, "\n"}, {14, "three"}}, 11},
        {"on the last rows the buffer scrolls", 60, 10, 8, "", kReport, 7},
        {"the last row, mid-row", 60, 10, 9, "tail ", Joined({kReport, kReport}), 7},
        {"wrapping lines that scroll", 30, 8, 6, "", Joined({Striped(70, 11, 14), {{7, "\n"}}, kReport}), 7},
        {"longer than the whole buffer", 30, 8, 3, "",
         Joined({Striped(400, 11, 14), {{7, "\n"}}, kReport, kReport, Striped(45, 13, 10)}), 7},
        {"a final colour of 0 is light grey", 80, 50, 0, "", {{12, "red"}, {0, " grey"}}, 0},
        {"line breaks of two bytes", 60, 20, 1, "", {{10, "one\r\n"}, {12, "two\r\n"}, {14, "three"}}, 7},
        {"bytes past ASCII", 60, 20, 1, "", {{10, "caf\xe9 "}, {12, "na\xefve"}, {7, "\n"}}, 7},
        {"control bytes go piece by piece", 60, 20, 1, "", {{10, "a\tb"}, {12, "c\rd"}, {14, "e\bf"}}, 7},
        {"background colours", 60, 20, 0, "",
         {{BACKGROUND_BLUE | 15, "white on blue"}, {7, " "}, {BACKGROUND_RED, "   "}, {7, "!\n"}}, 7},
    };
    for (const ColouredWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the whole test on failure, since at another size the cases would no longer reach
        // their edges.
        ASSERT_TRUE(SetBufferSize(c.width, c.height)) << c.width << "x" << c.height;
        const ConsoleState expected = WrittenPieceByPiece(c);
        const ConsoleState actual = WrittenColoured(c);
        EXPECT_TRUE(SameScreen(actual, expected)) << "expected:\n"
                                                  << Describe(expected) << "got:\n"
                                                  << Describe(actual);
    }
}

// With no text there are no attributes to read, so a null pointer is passed. The cursor must stay
// at column 4, after "kept", while the attribute still changes from red to green.
TEST_F(ColouredWrite, EmptyTextWritesNothingAndLeavesTheFinalColour)
{
    console.SetColor(FOREGROUND_RED);
    console.Write("kept");
    const ConsoleState before = State();
    console.WriteColoured({}, nullptr, FOREGROUND_GREEN);
    const ConsoleState after = State();
    EXPECT_TRUE(SameRows(after.rows, before.rows)) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
    EXPECT_EQ(after.cursor.X, 4);
    EXPECT_EQ(after.attribute, FOREGROUND_GREEN);
}
