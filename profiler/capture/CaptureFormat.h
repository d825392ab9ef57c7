#ifndef PROFILER_CAPTURE_FORMAT_H
#define PROFILER_CAPTURE_FORMAT_H

// Internal to the profiler: the constants of the capture file, as
// docs/capture-format.md describes them.

#include <cstddef>
#include <cstdint>

namespace profiler::detail {

// "CPCAP", CR LF and Ctrl-Z: a file that went through a text-mode copy, or
// is typed to a console, shows it at once.
constexpr unsigned char kCaptureMagic[8] = {'C', 'P', 'C', 'A', 'P', '\r', '\n', 0x1A};
// Version 2 frames each section with its length and seals it with a CRC-32
// (Crc32.h); version 1, the same sections bare, is still read. Version 3
// adds the run's frame sets; a capture of 1 or 2 reads as a run of none.
// Version 4 adds the run's settings to its facts: the trace's budget, the
// run's label and its identity; an older capture reads with the default
// budget, no label and no identity.
constexpr std::uint16_t kCaptureVersion = 4;
constexpr std::uint16_t kCaptureFirstSealedVersion = 2;
constexpr std::uint16_t kCaptureFirstFrameSetsVersion = 3;
constexpr std::uint16_t kCaptureFirstSettingsVersion = 4;
constexpr std::size_t kCaptureHeaderBytes = sizeof kCaptureMagic + 2;
constexpr std::size_t kSectionChecksumBytes = 4;

// Each section of the file starts with one of these bytes.
enum CaptureTag : unsigned char {
    kRunSection = 'F',
    kThreadSection = 'T',
    kRecordSection = 'R',
    kSamplesSection = 'S',
    kCallTreeSection = 'C',
    kFrameSetSection = 'M',
    kFramesSection = 'K',
    kEndSection = 'E',
};

// Record flags.
constexpr unsigned kRecordAveraged = 1;

// Calls in one samples section at most.
constexpr std::uint64_t kMaxSamplesPerSection = 65536;
// Frames in one frames section at most.
constexpr std::uint64_t kMaxFramesPerSection = 65536;

}  // namespace profiler::detail

#endif
