/*
 * Takes the outputs in order and stops at the first conflict, returned as message text; an empty
 * string means none was found. Each output is tested as a folder, then against the capture, then
 * against the outputs before it. Both comparisons share one helper, which asks the file system
 * first and falls back to names.
 */
#include "tools/code-profiler/OutputClash.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "profiler/system/OutputSystem.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    if (profiler::detail::SameExistingFile(a.c_str(), b.c_str()))
        return true;
    // Two existing files were already told apart above, and an existing one cannot be a missing
    // one, so names decide only when both are missing.
    if (profiler::detail::FileExists(a.c_str()) || profiler::detail::FileExists(b.c_str()))
        return false;
    std::error_code failed;
    // Normalizing works on the text alone, so "x/../a.json" equals "a.json" with nothing on disk;
    // links are not resolved.
    const std::filesystem::path first = std::filesystem::absolute(std::filesystem::u8path(a), failed).lexically_normal();
    const std::filesystem::path second = std::filesystem::absolute(std::filesystem::u8path(b), failed).lexically_normal();
#ifdef _WIN32
    // Windows' names match whatever their case.
    auto folded = [](std::wstring name) {
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towlower(c));
        return name;
    };
    return folded(first.wstring()) == folded(second.wstring());
#else
    return first == second;
#endif
}

}  // namespace

std::string OutputClash(const std::string& capture, const std::vector<NamedOutput>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (profiler::detail::KindOfPath(outputs[i].path.c_str()) == profiler::detail::PathKind::folder)
            return std::string("the ") + outputs[i].what + " " + Quoted(outputs[i].path) + " is a folder";
        if (SameFile(outputs[i].path, capture))
            return std::string("the ") + outputs[i].what + " " + Quoted(outputs[i].path) + " would overwrite the capture " +
                   Quoted(capture) + " it is made from";
        // Looking only at earlier outputs tests each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            if (SameFile(outputs[i].path, outputs[j].path))
                return std::string("the ") + outputs[i].what + " " + Quoted(outputs[i].path) + " would overwrite the " +
                       outputs[j].what + " " + Quoted(outputs[j].path);
        }
    }
    return std::string();
}

}  // namespace code_profiler
