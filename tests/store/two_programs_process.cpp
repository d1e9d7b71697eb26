/*
 * Starts the worker programs held back on a shared pipe, bounds their run by one deadline and
 * reads back their report, output and error files. The test makes one StartGate, starts each
 * WorkerProcess with the gate's reading end as input, then opens the gate so every worker sees its
 * input end at once.
 */
#include "tests/store/two_programs_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace twoprograms {

StartGate::StartGate() {
    int ends[2];
    // O_CLOEXEC keeps the writing end out of the workers; a worker holding a copy would never see
    // its input end, so open() could not release it.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_ = ends[0];
    write_ = ends[1];
}

StartGate::~StartGate() {
    // Closing the writing end first releases any worker still waiting; calling open() twice does
    // nothing more.
    open();
    if (read_ >= 0) ::close(read_);
}

void StartGate::open() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
}

WorkerProcess::WorkerProcess(const std::string& role, int rounds, const std::string& dir,
                             const StartGate& gate)
    : reportFile_(dir + "/" + role + ".report"),
      outFile_(dir + "/" + role + ".out"),
      errFile_(dir + "/" + role + ".err") {
    try {
        process_ = std::make_unique<rig::Process>(
            rig::Command({ZKV_TWO_PROGRAMS_WORKER, role, std::to_string(rounds), reportFile_})
                .withInput(rig::Stream::descriptorOf(gate.readEnd()))
                .withOutput(rig::Stream::toFile(outFile_))
                .withErrors(rig::Stream::toFile(errFile_)));
    } catch (const std::runtime_error&) {
        // started() tells the test.
    }
}

int WorkerProcess::wait(std::chrono::steady_clock::time_point deadline) {
    if (!process_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const std::optional<int> status = process_->waitForExit(left);
    // Killed whether or not it exited in time, so a worker past the deadline does not outlive the
    // test; a timeout gives -1.
    process_->kill();
    return status.value_or(-1);
}

WorkerReport WorkerProcess::report() const {
    WorkerReport report;
    std::istringstream in(rig::FileText(reportFile_));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "completed") {
            std::string operation;
            int count = 0;
            words >> operation >> count;
            report.completed[operation] = count;
        } else if (kind == "busy") {
            words >> report.busy;
        } else if (kind == "failure") {
            // Keeps the text after "failure " as the worker wrote it; lines of any other kind are
            // skipped.
            report.failures.push_back(line.substr(kind.size() + 1));
        }
    }
    return report;
}

std::string WorkerProcess::out() const {
    return rig::FileText(outFile_);
}

std::string WorkerProcess::err() const {
    return rig::FileText(errFile_);
}

}  // namespace twoprograms
