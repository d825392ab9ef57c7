/*
 * Finds the module holding this code from the address of one of its own functions, then derives
 * its file name and manner of ending from that handle.
 */
#include "profiler/ThisModule.h"

namespace profiler::detail {

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    // The reference count is left alone, so the handle needs no FreeLibrary and does not keep the
    // module loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

std::string ThisModuleFile()
{
    char path[MAX_PATH + 1] = "";
    const HMODULE module = ThisModule();
    // A null handle would name the program's file instead, hence the test first.
    if (module != nullptr && GetModuleFileNameA(module, path, MAX_PATH) != 0)
        return path;
    return "an unknown module";
}

ModuleEnd HowThisModuleEnds()
{
    if (ThisModule() == GetModuleHandleW(nullptr))
        return ModuleEnd::withTheProgram;
    using ShutdownInProgress = BOOLEAN(WINAPI*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto processEnding = ntdll == nullptr ? nullptr
                                                : reinterpret_cast<ShutdownInProgress>(reinterpret_cast<void (*)()>(
                                                      GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
    return processEnding != nullptr && processEnding() ? ModuleEnd::withTheProcess : ModuleEnd::unloaded;
}

}  // namespace profiler::detail
