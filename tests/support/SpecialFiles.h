// Special files for tests of file readers: a named pipe nobody writes to, and a guard that
// fails a call that waits on it (releasing the call by opening the pipe's other end).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "support/ProcessTempDir.h"

// A new named pipe in the process's temporary folder; its path.
inline std::string MakeFifo(const std::string& name) {
    std::string path = ProcessTempDir() + name;
    unlink(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

// Runs `read` (which reads the pipe at `fifo`) and returns its result; a call still
// waiting after five seconds fails the test and is released by a writer that opens and
// closes the pipe.
template <typename Read>
auto WithoutWaitingOn(const std::string& fifo, Read read) -> decltype(read()) {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader waits on the pipe " << fifo;
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    return result.get();
}
