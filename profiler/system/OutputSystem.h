#ifndef PROFILER_SYSTEM_OUTPUT_SYSTEM_H
#define PROFILER_SYSTEM_OUTPUT_SYSTEM_H

// Internal to the profiler: what the output files need of the system, as a
// seam resolved at link time like the counter's. The profiler links the
// Win32 side (system/Win32System.cpp), the native build of output/ a
// portable one (system/PortableSystem.cpp); nothing here names a system type.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace profiler::detail {

// Paths are UTF-8, so that a name of any characters is reached (on Windows
// through the system's wide functions; bytes that are not UTF-8 are taken in
// the system's code page, as its narrow functions take them).

// A file replaced and open for writing, shared with everyone; null when it
// could not be made, with the system's error code in error.
void* CreateOutputFile(const char* path, std::uint32_t& error);
// Writes some of the bytes, at most what the system takes at once, and
// returns how many; 0, with a nonzero error code, when the write failed.
std::size_t WriteOutputFile(void* file, const char* bytes, std::size_t size, std::uint32_t& error);
// False, with the error code, when the system could not close it.
bool CloseOutputFile(void* file, std::uint32_t& error);
// Puts the closed file from in the place of to, replacing what is there, in
// one step: a reader of to finds the old file or the new one, never a part.
// False, with the error code, when it could not.
bool ReplaceFileWith(const char* to, const char* from, std::uint32_t& error);
// What path names: nothing, a file, a folder, or a device or a pipe (which
// an output is written to in its place: there is no file to put beside it).
enum class PathKind { none, file, folder, deviceOrPipe };
PathKind KindOfPath(const char* path);
// Removes the file; false where there was none or it could not be removed.
bool RemoveFile(const char* path);

// An existing file open for reading; null with the error code, and missing
// true when there is no such file.
void* OpenInputFile(const char* path, std::uint32_t& error, bool& missing);
// Reads up to size bytes; 0 at the end, or with a nonzero error code.
std::size_t ReadInputFile(void* file, char* bytes, std::size_t size, std::uint32_t& error);
void CloseInputFile(void* file);

// Whether both paths name one existing file, by the system's identity of it
// (device and inode; volume and file index), so that another name, a link
// or a different case of the same name is found too.
bool SameExistingFile(const char* a, const char* b);
bool FileExists(const char* path);

// Fills the bytes from the system's cryptographic random source; false,
// with the bytes unspecified, when the source could not be read.
bool FillRandomBytes(unsigned char* bytes, std::size_t count);

// The system's words for an error code, without a trailing line break; the
// code itself where the system has no text for it.
std::string ErrorText(std::uint32_t code);

// Text of a code page with bytes above ASCII, as UTF-8; whatever cannot be
// read becomes U+FFFD, so the result is always valid UTF-8.
std::string CodePageTextToUtf8(std::string_view text, unsigned codePage);

}  // namespace profiler::detail

#endif
