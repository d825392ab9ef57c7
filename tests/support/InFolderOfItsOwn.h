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

#include "support/TargetTempPath.h"

class CInFolderOfItsOwn : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = TargetTempPath(std::string(test->test_suite_name()) + "-" + test->name());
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
