/*
 * Splits a command line into words and reads them left to right, stopping at the first one it
 * cannot accept with a message that quotes it. The words are views into the caller's text, which
 * must outlive the parsing. An empty line is no error and leaves the frame limit at 0.
 */
#include "ExampleOptions.h"

#include <vector>

namespace {

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t')
            ++at;
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
    return words;
}

// A whole number from 1 to kMostFrames, or 0 when the word is not one.
std::uint64_t FrameCount(std::string_view word)
{
    // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits; leading zeros
    // count towards the ten.
    if (word.empty() || word.size() > 10)
        return 0;
    std::uint64_t count = 0;
    for (const char digit : word) {
        if (digit < '0' || digit > '9')
            return 0;
        count = count * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    return count <= kMostFrames ? count : 0;
}

}  // namespace

ExampleOptionsReading ReadExampleOptions(std::string_view commandLine)
{
    ExampleOptionsReading reading;
    const std::vector<std::string_view> words = Words(commandLine);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--frames") {
            reading.error = "unknown option \"" + std::string(words[i]) + "\"; the only one is --frames N";
            return reading;
        }
        if (i + 1 == words.size()) {
            reading.error = "--frames needs a number of frames";
            return reading;
        }
        // The check above guarantees a following word, and stepping i past it keeps the number
        // from being read as an option. When --frames is repeated, the last number wins.
        reading.options.frameLimit = FrameCount(words[++i]);
        if (reading.options.frameLimit == 0) {
            reading.error = "--frames takes a whole number from 1 to " + std::to_string(kMostFrames) + ", not \"" +
                            std::string(words[i]) + "\"";
            return reading;
        }
    }
    return reading;
}
