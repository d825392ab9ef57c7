/*
 * Times one function through a scope, shuts the profiler down and looks for that function's entry
 * in the log.
 */
#include "profiler/Profiler.h"

#include <fstream>
#include <string>

int Work()
{
    PROFILE_SCOPE("Work", "main.cpp", "timed by a scope");
    int sum = 0;
    for (int i = 0; i < 1000; ++i)
        sum += i;
    return sum;
}

// Exits 0 when the log holds the scoped region.
int main()
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Consumer", PROFILE_OUTPUT_LOG);
    Work();
    // Comes before the log is read, and after Work has returned and its scope has closed.
    profiler.Shutdown();

    std::ifstream log("Code Profiler Log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return text.find("Function: Work\nLocation: main.cpp\nNotes: timed by a scope\nCall Number: 1\n") !=
                   std::string::npos
               ? 0
               : 1;
}
