#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program started by the test whose standard output the test reads as it comes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `arguments` begins with the program's path; the environment is the test's.
    bool Start(const std::vector<std::string>& arguments);
    // Reads the output until, after the text last waited for, it contains `text`; false
    // after `patience` milliseconds.
    bool WaitFor(const std::string& text, int patience);
    // Ends the process with SIGKILL and reads what it had printed until then.
    void Kill();
    // Waits for the process to end by itself; its exit status, or -1.
    int Wait();
    // Whether the output holds `text` after the text last waited for.
    bool PrintedLater(const std::string& text) const;
    const std::string& Printed() const { return printed; }

private:
    bool ReadSome(int patience);
    void CloseOutput();

    pid_t pid = -1;
    int output = -1;
    std::string printed;
    std::size_t searchFrom = 0;
};
