/*
 * Gives tests their file handling: raw reads and writes, golden texts, line-end conversion and a
 * scratch working folder. Reads and writes are binary, so line ends change only where a test calls
 * a conversion. Golden files are found from the program's own folder, which still holds while a
 * CScratchFolder has changed the working folder.
 */
#include "support/TestFiles.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the folder is
    // empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line end at the end of the text adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

std::string ReadGolden(const std::string& name)
{
    const std::string path = ProgramFolder() + "golden\\" + name;
    // The message comes back as the text, so a comparison fails with the path in view.
    if (!FileExists(path))
        return "missing golden file " + path;
    return ReadFileBytes(path);
}

namespace {

bool UpdatingGoldens()
{
    char value[8] = "";
    return GetEnvironmentVariableA("PROFILER_UPDATE_GOLDEN", value, sizeof value) > 0 &&
           std::string(value) == "1";
}

}  // namespace

std::string ExactGolden(const std::string& name, const std::string& produced)
{
    // Both copies are written before the read below, which takes the one beside the program.
    if (UpdatingGoldens()) {
        WriteFileBytes(std::string(PROFILER_SOURCE_GOLDEN_FOLDER) + "\\" + name, produced);
        WriteFileBytes(ProgramFolder() + "golden\\" + name, produced);
    }
    return ReadGolden(name);
}

std::string WithoutCr(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before LF goes: "a\r\r\nb" becomes "a\r\nb", and a lone CR stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    }
    return result;
}

std::string WithCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

namespace {

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // In a do-while, continue still runs FindNextFileA; following these two names would
            // recurse without end.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &entry));
        // The search handle is closed first, as an open one can keep the folder from being
        // removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

CScratchFolder::CScratchFolder()
{
    char buffer[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, buffer);
    previous = buffer;

    GetTempPathA(MAX_PATH, buffer);
    static int made = 0;
    std::ostringstream name;
    // The count keeps names apart when one process makes two folders within the same tick.
    name << buffer << "profiler-test-" << GetCurrentProcessId() << "-" << GetTickCount() << "-" << ++made;
    path = name.str();
    CreateDirectoryA(path.c_str(), nullptr);
    SetCurrentDirectoryA(path.c_str());
}

CScratchFolder::~CScratchFolder()
{
    // Windows does not remove a process's current folder, so the old one is restored first.
    SetCurrentDirectoryA(previous.c_str());
    RemoveTree(path);
}
