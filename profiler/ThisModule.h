#ifndef PROFILER_THIS_MODULE_H
#define PROFILER_THIS_MODULE_H

// Internal to the profiler: the module that carries this copy of the
// profiler (the program, a DLL with a static copy, or the shared profiler's
// DLL), and how it ends.

#include <windows.h>

#include <string>

namespace profiler::detail {

HMODULE ThisModule();
// The module's file, or "an unknown module".
std::string ThisModuleFile();

enum class ModuleEnd {
    withTheProgram,   // the program's own copy, at exit: other threads may still run
    unloaded,         // a DLL that FreeLibrary unloads while the process runs on
    withTheProcess,   // a DLL as the process ends: the other threads were cut off
};
// Asked as this copy's module ends.
ModuleEnd HowThisModuleEnds();

}  // namespace profiler::detail

#endif
