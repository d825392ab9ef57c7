#ifndef TESTS_CONSOLE_SCREEN_H
#define TESTS_CONSOLE_SCREEN_H

// Reads back what the process's console shows: the text and the colour of
// every cell.

#include <windows.h>

#include <string>
#include <vector>

struct ConsoleRow {
    std::string text;            // trailing blanks removed
    std::vector<WORD> colours;   // one per character of text
};

// The process's console output buffer, opened for the life of the object;
// handle is INVALID_HANDLE_VALUE with no console.
class CConsoleOutput {
public:
    CConsoleOutput();
    ~CConsoleOutput();
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;
    HANDLE handle;
};

// The buffer's size, cursor and current attribute; zeros with no console.
CONSOLE_SCREEN_BUFFER_INFO ReadScreenBufferInfo();

// Rows from the top down to the last one that holds text.
std::vector<ConsoleRow> ReadConsoleRows();
// The rows joined by "\n", text only.
std::string ReadConsoleText();
// How many rows read exactly this text.
int CountConsoleRows(const std::string& text);

// True while the process is attached to a console.
bool ProcessHasConsole();
// Detaches from the console the process was started with, so that a test can
// open one of its own.
void DetachFromConsole();

// Compares rows against a screen description: for each row a line of text
// and below it a line with one colour digit (hex) per character; '.' stands
// for the colour the console started with, the same in every such cell.
// Returns an empty string when they agree, or what differs.
std::string CompareConsoleRows(const std::vector<ConsoleRow>& rows, const std::string& expected);
// The rows as such a description. A cell is '.' where the previous
// description of the same row has '.' and the colour is still the start
// colour; elsewhere its colour digit.
std::string DescribeConsoleRows(const std::vector<ConsoleRow>& rows, const std::string& previous);
// CompareConsoleRows against a golden file, which PROFILER_UPDATE_GOLDEN=1
// rewrites from the rows.
std::string CompareConsoleRowsWithGolden(const std::vector<ConsoleRow>& rows, const std::string& goldenName);

#endif
