#ifndef TESTS_TOLD_FAILURES_H
#define TESTS_TOLD_FAILURES_H

// A failure teller that keeps what it is told, for a test to compare with
// the texts it expects.

#include <string>
#include <vector>

#include "profiler/output/FailureTeller.h"

class CToldFailures final : public profiler::detail::CFailureTeller {
public:
    void Tell(std::string_view failure) override { told.emplace_back(failure); }
    std::vector<std::string> told;
};

#endif
