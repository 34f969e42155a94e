// A folder of this test process's own under the test temporary directory, removed at exit.
// ctest runs the cases of one binary in parallel processes, and other build trees may run
// the same cases at the same time, so files a case writes must not share a path.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

inline const std::string& ProcessTempDir() {
    static const std::string* dir = [] {
        std::string pattern = ::testing::TempDir() + "filterdemo-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder in " + ::testing::TempDir());
        auto* path = new std::string(pattern + "/");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProcessTempDir(), ignored);
        });
        return path;
    }();
    return *dir;
}
