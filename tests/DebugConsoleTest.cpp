#include <gtest/gtest.h>

#include <string>

#include "console/DebugConsole.h"

#include <windows.h>
#include "support/ConsoleScreen.h"

namespace {

// Wine's console window is of another class, so these tests stand in a
// top-level window of the class that the console's lookup looks for.
class CFixtureConsoleWindow {
public:
    explicit CFixtureConsoleWindow(const std::string& caption)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ConsoleWindowClass";
        // A second registration of the same class in this process fails harmlessly, because the
        // first one still serves; the result is therefore not checked.
        RegisterClassA(&windowClass);
        // The overlapped style brings a system menu with a Close command, and the window starts
        // visible, so both can be seen to change.
        window = CreateWindowExA(0, "ConsoleWindowClass", caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~CFixtureConsoleWindow() { DestroyWindow(window); }

    bool HasCloseCommand() const
    {
        // GetMenuState gives -1 only when the item is gone, so a greyed Close would still count as
        // present. Passing FALSE matters: TRUE would reset the menu and bring Close back.
        return GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND) != static_cast<UINT>(-1);
    }

    HWND window;
};

// On Windows itself the console window is of the class the lookup looks
// for, and a stand-in of the same caption would compete with it.
bool ConsoleWindowIsOfTheLookedUpClass()
{
    // Call this once a console exists. Without a console window there is no class name to read,
    // and the empty text gives false.
    char className[64] = "";
    GetClassNameA(GetConsoleWindow(), className, sizeof className);
    return std::string(className) == "ConsoleWindowClass";
}

// The process id keeps a window of another running test program from matching the caption.
std::string UniqueTitle(const char* what)
{
    return std::string(what) + " " + std::to_string(GetCurrentProcessId());
}

WORD CurrentAttribute()
{
    return ReadScreenBufferInfo().wAttributes;
}

COORD CursorPosition()
{
    return ReadScreenBufferInfo().dwCursorPosition;
}

class DebugConsole : public ::testing::Test {
protected:
    // AllocConsole fails while a console is attached, including one inherited from the shell or
    // left by an earlier test.
    void SetUp() override { DetachFromConsole(); }
    void TearDown() override { console.Free(); }
    CDebugConsole console;
};

}  // namespace

TEST_F(DebugConsole, CreateOpensAConsoleOnceUntilFreed)
{
    EXPECT_FALSE(console.IsOpen());
    ASSERT_TRUE(console.Create("First"));
    EXPECT_TRUE(console.IsOpen());
    EXPECT_TRUE(ProcessHasConsole());
    EXPECT_STREQ(console.GetTitle(), "First");

    // A refused Create must leave the open console and its title as they were.
    EXPECT_FALSE(console.Create("Second"));
    EXPECT_STREQ(console.GetTitle(), "First");

    console.Free();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_FALSE(ProcessHasConsole());

    // The same object can open again after Free, and a null title is accepted.
    ASSERT_TRUE(console.Create(nullptr));
    EXPECT_TRUE(ProcessHasConsole());
}

TEST_F(DebugConsole, CreateFailsWhenTheProcessHasAConsoleAlready)
{
    // This console is opened behind the object's back, so the object must refuse it and not report
    // it as its own.
    ASSERT_TRUE(AllocConsole());
    EXPECT_FALSE(console.Create("Taken"));
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(console.CurrentState(), CDebugConsole::State::closed);
}

TEST_F(DebugConsole, TheStateSaysWhatIsHeldThroughCreateFreeAttachAndDetach)
{
    using State = CDebugConsole::State;
    EXPECT_EQ(console.CurrentState(), State::closed);
    ASSERT_TRUE(console.Create("States"));
    EXPECT_EQ(console.CurrentState(), State::opened);
    // Attach is refused while the object holds a console it opened, and the state does not turn
    // into attached.
    EXPECT_FALSE(console.Attach());
    EXPECT_EQ(console.CurrentState(), State::opened);
    console.Free();
    EXPECT_EQ(console.CurrentState(), State::closed);
    EXPECT_EQ(console.OutputHandle(), nullptr);

    // The process's own console, as a console program has it.
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(console.Attach());
    EXPECT_EQ(console.CurrentState(), State::attached);
    EXPECT_TRUE(console.IsOpen());
    EXPECT_FALSE(console.Create("Again"));
    EXPECT_EQ(console.CurrentState(), State::attached);
    // Detach only lets go: the process keeps its console, whereas Free after Create closes it.
    console.Detach();
    EXPECT_EQ(console.CurrentState(), State::closed);
    EXPECT_FALSE(console.IsOpen());
    EXPECT_TRUE(ProcessHasConsole());
}

TEST_F(DebugConsole, CreateRemovesTheCloseCommandOfTheNewConsoleWindow)
{
    // A new console is captioned with the program's path until its title is
    // set; that is the caption Create looks the window up by.
    char programPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, programPath, MAX_PATH);
    CFixtureConsoleWindow window(programPath);
    ASSERT_TRUE(window.HasCloseCommand());

    ASSERT_TRUE(console.Create("Without Close"));
    if (ConsoleWindowIsOfTheLookedUpClass())
        GTEST_SKIP() << "the console window itself is found here; no stand-in needed";
    EXPECT_FALSE(window.HasCloseCommand());
    EXPECT_STREQ(console.GetTitle(), "Without Close");
}

TEST_F(DebugConsole, WindowOperationsActOnTheWindowCaptionedWithTheTitle)
{
    const std::string title = UniqueTitle("Window Operations");
    ASSERT_TRUE(console.Create(title.c_str()));
    if (ConsoleWindowIsOfTheLookedUpClass())
        GTEST_SKIP() << "the console window itself is found here; no stand-in needed";
    CFixtureConsoleWindow window(title);
    // This caption begins with the whole title, so a lookup that matched only a prefix could pick
    // the wrong window.
    CFixtureConsoleWindow other(title + " other");

    EXPECT_EQ(console.GetWindow(), window.window);

    console.DisableClose();
    EXPECT_FALSE(window.HasCloseCommand());
    EXPECT_TRUE(other.HasCloseCommand());
    console.DisableClose();   // nothing left to remove
    EXPECT_FALSE(window.HasCloseCommand());

    console.Show(false);
    EXPECT_FALSE(IsWindowVisible(window.window));
    EXPECT_TRUE(IsWindowVisible(other.window));
    console.Show(true);
    EXPECT_TRUE(IsWindowVisible(window.window));

    // With the title changed, the lookup must find the second window, so a handle remembered from
    // the first lookup would fail here.
    console.SetTitle((title + " other").c_str());
    EXPECT_EQ(console.GetWindow(), other.window);
}

TEST_F(DebugConsole, WriteOfTheEmptyTextBreaksTheLineOnce)
{
    ASSERT_TRUE(console.Create("Writes"));
    console.Write("first");
    console.Write("");
    console.Write("second");
    console.Write({});
    console.Write({});
    console.Write("third");

    // "first" is ended by the empty text and "second" by the first {}, the next {} leaves row 2
    // blank, and "third" lands on row 3 with the cursor after its five letters.
    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "first");
    EXPECT_EQ(rows[1].text, "second");
    EXPECT_EQ(rows[2].text, "");
    EXPECT_EQ(rows[3].text, "third");
    EXPECT_EQ(CursorPosition().X, 5);
    EXPECT_EQ(CursorPosition().Y, 3);
}

TEST_F(DebugConsole, SetColorColoursTheFollowingTextAndZeroMeansLightGrey)
{
    ASSERT_TRUE(console.Create("Colours"));
    const struct {
        WORD given;
        WORD applied;
    } cases[] = {
        {FOREGROUND_RED, FOREGROUND_RED},
        {FOREGROUND_GREEN | FOREGROUND_INTENSITY, FOREGROUND_GREEN | FOREGROUND_INTENSITY},
        {0, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
        {BACKGROUND_BLUE | FOREGROUND_RED, BACKGROUND_BLUE | FOREGROUND_RED},
    };
    for (const auto& c : cases) {
        console.SetColor(c.given);
        EXPECT_EQ(CurrentAttribute(), c.applied) << c.given;
    }

    console.SetColor(FOREGROUND_BLUE);
    console.Write("ab");
    console.SetColor(0);
    console.Write("c");
    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    ASSERT_EQ(rows.size(), 1u);
    // Blue is 1, and red, green and blue together are 4 + 2 + 1 = 7. Changing the colour leaves
    // the text already written as it was.
    EXPECT_EQ(rows[0].colours, (std::vector<WORD>{1, 1, 7}));
}

TEST_F(DebugConsole, ClearBlanksTheBufferInTheCurrentColourAndHomesTheCursor)
{
    ASSERT_TRUE(console.Create("Clear"));
    console.SetColor(FOREGROUND_RED);
    console.Write("some text");
    console.Write({});
    console.Write("more");
    // The colour differs from that of the text, so green blanks can only come from Clear using the
    // current colour.
    console.SetColor(FOREGROUND_GREEN);
    console.Clear();

    EXPECT_TRUE(ReadConsoleRows().empty());
    EXPECT_EQ(CursorPosition().X, 0);
    EXPECT_EQ(CursorPosition().Y, 0);
    console.Write("x");
    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "x");

    // The blanks carry the colour that was current when clearing.
    HANDLE output = console.OutputHandle();
    WORD attribute = 0;
    DWORD read = 0;
    // Column 40 of row 10 lies beyond all the text written here, so its colour shows that Clear
    // filled the buffer and not just the used cells.
    ReadConsoleOutputAttribute(output, &attribute, 1, COORD{40, 10}, &read);
    EXPECT_EQ(attribute, FOREGROUND_GREEN);
}

TEST_F(DebugConsole, AClosedConsoleLeavesTheProcessConsoleAlone)
{
    const std::string title = UniqueTitle("Someone Else's");
    ASSERT_TRUE(AllocConsole());
    SetConsoleTitleA(title.c_str());
    CFixtureConsoleWindow window(title);
    {
        CConsoleOutput output;
        SetConsoleTextAttribute(output.handle, FOREGROUND_BLUE);
        DWORD written = 0;
        WriteConsoleA(output.handle, "kept", 4, &written, nullptr);
    }

    // This object never created or attached a console, so its calls must do nothing even though
    // the process has one.
    CDebugConsole closed;
    closed.SetColor(FOREGROUND_RED);
    closed.Write("lost");
    closed.Write({});
    closed.Clear();
    closed.DisableClose();
    closed.Show(false);

    // A window with the console's title does exist, so null comes from the object being closed and
    // not from a failed search.
    EXPECT_EQ(closed.GetWindow(), nullptr);
    EXPECT_EQ(CurrentAttribute(), FOREGROUND_BLUE);
    // "kept" alone shows that nothing was written or cleared.
    EXPECT_EQ(ReadConsoleText(), "kept\n");
    EXPECT_TRUE(window.HasCloseCommand());
    EXPECT_TRUE(IsWindowVisible(window.window));
}

TEST_F(DebugConsole, GetTitleIsEmptyBeforeAnyTitleWasRead)
{
    // The result is an empty string, not null, even with no console open.
    EXPECT_STREQ(console.GetTitle(), "");
}

TEST_F(DebugConsole, GetTitleReadsAtMost255Characters)
{
    ASSERT_TRUE(console.Create("Short"));
    const std::string longTitle(300, 't');
    console.SetTitle(longTitle.c_str());
    const char* title = console.GetTitle();
    // Compare the long title before the next GetTitle, which overwrites the text this pointer
    // refers to.
    EXPECT_EQ(std::string(title), longTitle.substr(0, 255));

    console.SetTitle("Again");
    const char* again = console.GetTitle();
    EXPECT_EQ(again, title);   // one shared buffer
    EXPECT_STREQ(again, "Again");
}
