#ifndef PROFILER_TESTS_IN_FOLDER_OF_ITS_OWN_H
#define PROFILER_TESTS_IN_FOLDER_OF_ITS_OWN_H

// A test that runs in an empty folder of its own, made for it and removed
// after it, since the writers write their files beside the program. Portable:
// the writers' tests run natively too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class CInFolderOfItsOwn : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The 32-bit and the 64-bit tests run side by side in one Wine
        // prefix: each target has folders of its own.
        folder = std::filesystem::temp_directory_path() /
                 (std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(sizeof(void*) * 8));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    static std::string Bytes(const char* name)
    {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
};

#endif
