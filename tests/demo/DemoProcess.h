// The built program run as a child process from the folder that holds its media, with its
// standard error kept in a file; a child still running when the object goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

class DemoProcess {
public:
    // Starts `program` in `folder` with the extra environment variables (NAME=VALUE).
    DemoProcess(const std::string& folder, const std::string& program, const std::vector<std::string>& environment);
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running();
    // Waits for the exit, at most the given time; false when it is still running.
    bool WaitExit(std::chrono::milliseconds limit, int& exitCode, bool& signalled);
    void Kill();
    std::string Errors() const;  // what it wrote to standard error so far

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string errorsPath_;
};

}  // namespace desktop
