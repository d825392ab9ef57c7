#ifndef PROFILER_TESTS_TEXT_CASES_H
#define PROFILER_TESTS_TEXT_CASES_H

// A table of cases shared with the report page's tests: one case a line, a
// number, a tab and the text it is written as; '#' starts a comment line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct TextCase {
    std::string number;   // as the table spells it
    double value;
    std::string text;
};

// Fails the calling test where the table cannot be read or a line is not a case.
inline std::vector<TextCase> ReadTextCases(const char* path)
{
    std::vector<TextCase> cases;
    std::ifstream table(path, std::ios::binary);
    EXPECT_TRUE(table.is_open()) << "the table of cases " << path << " cannot be read";
    std::string line;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << "no tab in the line: " << line;
            continue;
        }
        const std::string number = line.substr(0, tab);
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (*end != '\0') {
            ADD_FAILURE() << "not a number: " << number;
            continue;
        }
        cases.push_back(TextCase{number, value, line.substr(tab + 1)});
    }
    EXPECT_FALSE(cases.empty()) << "the table of cases " << path << " holds none";
    return cases;
}

#endif
