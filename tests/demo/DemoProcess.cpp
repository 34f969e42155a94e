// Starting, watching and ending the program under test as a child process.
#include "DemoProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/ProcessTempDir.h"

namespace desktop {

// Forks a child that runs the program with standard error sent to its own numbered file, then
// follows it by pid until it is reaped. Running polls without blocking and keeps the exit status,
// WaitExit repeats that poll up to a deadline, and Kill ends a child still running. Once reaped_
// is set the pid is no longer used, since the system may reuse it.
DemoProcess::DemoProcess(const std::string& folder, const std::string& program,
                         const std::vector<std::string>& environment) {
    static int count = 0;
    errorsPath_ = ProcessTempDir() + "demo-stderr-" + std::to_string(++count) + ".txt";
    pid_ = fork();
    // The parent returns here, also when fork fails with -1; the rest runs only in the child.
    if (pid_ != 0) return;
    int fd = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0), dup2(null, 1);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // putenv keeps the pointer, so each string must last until execl.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

DemoProcess::~DemoProcess() { Kill(); }

bool DemoProcess::Running() {
    if (pid_ <= 0 || reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool DemoProcess::WaitExit(std::chrono::milliseconds limit, int& exitCode, bool& signalled) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signalled = WIFSIGNALED(status_);
    // Exit status 3 gives 3; death by SIGKILL gives -1 with signalled true.
    exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    return pid_ > 0;
}

void DemoProcess::Kill() {
    if (!Running()) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
}

std::string DemoProcess::Errors() const {
    std::ifstream in(errorsPath_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace desktop
