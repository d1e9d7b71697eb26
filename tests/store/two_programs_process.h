#pragma once

// Starting the two programs test's worker programs together, waiting for them with a bound,
// and reading what they reported.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace twoprograms {

// A pipe whose reading end is every worker's standard input: the workers start when the test
// opens the gate by closing the writing end.
class StartGate {
  public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    int readEnd() const { return read_; }
    void open();

  private:
    int read_ = -1;
    int write_ = -1;
};

// What a worker wrote to its report file.
struct WorkerReport {
    std::map<std::string, int> completed;  // operation -> sessions that completed
    int busy = -1;                         // operations refused with code 17
    std::vector<std::string> failures;
};

// One run of two_programs_worker; its report, standard output and standard error go to
// files in dir.
class WorkerProcess {
  public:
    WorkerProcess(const std::string& role, int rounds, const std::string& dir,
                  const StartGate& gate);
    // The worker is killed when the object goes while it still runs.
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    // Waits until the worker ends or the deadline passes (then kills it). Its exit code, or
    // -1 when it was killed or did not exit normally.
    int wait(std::chrono::steady_clock::time_point deadline);

    WorkerReport report() const;
    std::string out() const;
    std::string err() const;

  private:
    std::string reportFile_;
    std::string outFile_;
    std::string errFile_;
    std::unique_ptr<rig::Process> process_;
};

}  // namespace twoprograms
