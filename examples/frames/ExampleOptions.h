#ifndef EXAMPLES_FRAMES_EXAMPLE_OPTIONS_H
#define EXAMPLES_FRAMES_EXAMPLE_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>

// What the command line asks of the frames example.
struct ExampleOptions {
    std::uint64_t frameLimit = 0;   // ends itself after this many frames; 0: when its window is closed
};

// The options of a command line ("--frames 120"), or why it cannot be read.
struct ExampleOptionsReading {
    ExampleOptions options;
    std::string error;              // empty when the line was read
};

// The largest --frames: ten days at 60 frames a second.
constexpr std::uint64_t kMostFrames = 60ull * 60 * 60 * 24 * 10;

ExampleOptionsReading ReadExampleOptions(std::string_view commandLine);

#endif
