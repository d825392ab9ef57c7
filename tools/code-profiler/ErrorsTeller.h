#ifndef TOOLS_CODE_PROFILER_ERRORS_TELLER_H
#define TOOLS_CODE_PROFILER_ERRORS_TELLER_H

// The command's side of the writers' failures: each one a line of the
// command's errors.

#include <string>
#include <string_view>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/LabelText.h"

namespace code_profiler {

// Failures of the writers, as the profiler tells them.
class CErrorsTeller final : public profiler::detail::CFailureTeller {
public:
    explicit CErrorsTeller(std::string& errors) : errors(errors) {}
    void Tell(std::string_view failure) override
    {
        // One line each: a line break or a control character in it came
        // with a file's name.
        errors += "code-profiler: " + profiler::detail::EscapedLabelText(failure) + "\n";
        told = true;
    }
    bool told = false;

private:
    std::string& errors;
};

}  // namespace code_profiler

#endif
