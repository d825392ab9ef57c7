#ifndef TESTS_TEST_FILES_H
#define TESTS_TEST_FILES_H

// Files a test reads and writes: golden files beside the test programs, whole
// files as raw bytes, and a working folder of each test's own.

#include <string>
#include <vector>

// The golden file's text, from the golden folder beside the running program.
std::string ReadGolden(const std::string& name);
// The golden file an exact comparison expects, given what the run produced in
// the file's own form. With PROFILER_UPDATE_GOLDEN=1 the run's text first
// replaces the file in the source tree's tests/golden/ (and beside the
// program), so the comparison passes and the change shows in the sources.
std::string ExactGolden(const std::string& name, const std::string& produced);
// The text with "\r\n" as "\n", as golden files keep it.
std::string WithoutCr(const std::string& text);
// Every byte of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The lines of a text, each without its line end ("\n" or CR LF).
std::vector<std::string> TextLines(const std::string& text);
// "\n" as the platform's text files end their lines.
std::string WithCrLf(const std::string& text);
// The folder the running program lies in, with a trailing backslash.
std::string ProgramFolder();

// A new empty folder that is the working folder while the object lives.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::string previous;
};

#endif
