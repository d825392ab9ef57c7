/*
 * Asks VirtualQuery about the pages under a text, and accepts it only if they are committed,
 * read-only and part of the running program's own image.
 */
#include "profiler/timing/FixedText.h"

#include <windows.h>

#include <cstddef>

namespace profiler::detail {

bool IsFixedText(std::string_view text)
{
    if (text.data() == nullptr)
        return false;
    static const HMODULE program = GetModuleHandleW(nullptr);
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(text.data(), &region, sizeof region) != sizeof region)
        return false;
    const DWORD kReadOnly = PAGE_READONLY | PAGE_EXECUTE_READ;
    if (region.AllocationBase != program || region.Type != MEM_IMAGE || region.State != MEM_COMMIT ||
        (region.Protect & kReadOnly) == 0 || (region.Protect & PAGE_GUARD) != 0)
        return false;
    // The whole text within that one read-only region.
    const char* end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // Measures the room left from the text's start: 16 bytes before the region's end, a size of 16
    // passes and 17 fails.
    return text.size() <= static_cast<std::size_t>(end - text.data());
}

}  // namespace profiler::detail
