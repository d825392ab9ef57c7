#include "support/ConsoleScreen.h"

#include <sstream>

#include "support/TestFiles.h"

namespace {

// A closing newline adds no extra line, but empty lines in between are kept: a blank row is two
// empty lines, and losing one would shift every later pair of text and colours.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Takes lower-case digits only, as DescribeConsoleRows writes them. Anything else gives -1, which
// no WORD colour equals, so a stray character shows up as a difference.
int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

}  // namespace

// CONOUT$ opens the console's active buffer even when standard output is redirected.
CConsoleOutput::CConsoleOutput()
    : handle(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr))
{
}

CConsoleOutput::~CConsoleOutput()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

CONSOLE_SCREEN_BUFFER_INFO ReadScreenBufferInfo()
{
    CConsoleOutput output;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(output.handle, &info);
    return info;
}

std::vector<ConsoleRow> ReadConsoleRows()
{
    std::vector<ConsoleRow> rows;
    CConsoleOutput output;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output.handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output.handle, &info))
        return rows;

    const DWORD width = static_cast<DWORD>(info.dwSize.X);
    std::string text(width, ' ');
    std::vector<WORD> colours(width);
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        const COORD origin = {0, y};
        ReadConsoleOutputCharacterA(output.handle, &text[0], width, origin, &read);
        ReadConsoleOutputAttribute(output.handle, colours.data(), width, origin, &read);
        ConsoleRow row;
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the text is
        // empty.
        row.text = text.substr(0, text.find_last_not_of(' ') + 1);
        row.colours.assign(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(row.text.size()));
        rows.push_back(row);
    }
    // Only the blank rows at the end go. Those in between stay, so an index is still the buffer's
    // row: text on rows 0 and 3 gives four rows.
    while (!rows.empty() && rows.back().text.empty())
        rows.pop_back();
    return rows;
}

std::string ReadConsoleText()
{
    std::string text;
    for (const ConsoleRow& row : ReadConsoleRows())
        text += row.text + "\n";
    return text;
}

int CountConsoleRows(const std::string& text)
{
    int count = 0;
    for (const ConsoleRow& row : ReadConsoleRows())
        count += row.text == text ? 1 : 0;
    return count;
}

bool ProcessHasConsole()
{
    CConsoleOutput output;
    return output.handle != INVALID_HANDLE_VALUE;
}

void DetachFromConsole()
{
    FreeConsole();
}

std::string DescribeConsoleRows(const std::vector<ConsoleRow>& rows, const std::string& previous)
{
    const std::vector<std::string> lines = SplitLines(previous);
    int startColour = -1;
    std::string description;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const ConsoleRow& row = rows[y];
        const bool sameText = 2 * y + 1 < lines.size() && lines[2 * y] == row.text;
        const std::string noColours;
        const std::string& previousColours = sameText ? lines[2 * y + 1] : noColours;
        std::string colours;
        for (std::size_t x = 0; x < row.colours.size(); ++x) {
            // With previous colours "..c" and a start colour of 7, cells of 7, 7, 12 give "..c"
            // again, while 7, 10, 12 give ".ac".
            if (x < previousColours.size() && previousColours[x] == '.') {
                if (startColour < 0)
                    startColour = row.colours[x];
                if (row.colours[x] == startColour) {
                    colours += '.';
                    continue;
                }
            }
            colours += "0123456789abcdef"[row.colours[x] & 0xF];
        }
        description += row.text + "\n" + colours + "\n";
    }
    return description;
}

std::string CompareConsoleRowsWithGolden(const std::vector<ConsoleRow>& rows, const std::string& goldenName)
{
    // The golden as it stands serves as the previous description, so that its '.' cells carry over
    // into the new one.
    return CompareConsoleRows(rows, ExactGolden(goldenName, DescribeConsoleRows(rows, ReadGolden(goldenName))));
}

std::string CompareConsoleRows(const std::vector<ConsoleRow>& rows, const std::string& expected)
{
    const std::vector<std::string> lines = SplitLines(expected);
    std::ostringstream differences;
    const std::size_t expectedRows = lines.size() / 2;
    if (rows.size() != expectedRows)
        differences << "the console has " << rows.size() << " rows, expected " << expectedRows << "\n";

    int startColour = -1;
    for (std::size_t y = 0; y < expectedRows && y < rows.size(); ++y) {
        const std::string& text = lines[2 * y];
        const std::string& colours = lines[2 * y + 1];
        const ConsoleRow& row = rows[y];
        if (row.text != text) {
            differences << "row " << y << ": \"" << row.text << "\", expected \"" << text << "\"\n";
            // With another text the columns no longer line up, so the colours are not compared.
            continue;
        }
        for (std::size_t x = 0; x < row.colours.size() && x < colours.size(); ++x) {
            int want = HexValue(colours[x]);
            // The first '.' cell reached fixes the start colour; every later one, on whichever
            // row, must match it.
            if (colours[x] == '.') {
                if (startColour < 0)
                    startColour = row.colours[x];
                want = startColour;
            }
            if (row.colours[x] != want) {
                differences << "row " << y << " column " << x << " ('" << row.text[x] << "'): colour "
                            << std::hex << row.colours[x] << ", expected " << colours[x] << std::dec << "\n";
                break;
            }
        }
    }
    return differences.str();
}
