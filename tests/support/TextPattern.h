#ifndef TESTS_TEXT_PATTERN_H
#define TESTS_TEXT_PATTERN_H

#include <string>

// True when text is the pattern with each {ticks} standing for a signed
// decimal and each {secs} for a fixed-point number with 8 decimals; every
// other character stands for itself.
bool MatchesPattern(const std::string& text, const std::string& pattern);

#endif
