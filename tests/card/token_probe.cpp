#include "tests/card/token_probe.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace cardtest {

bool answeredElsewhereWithin(const std::string& reader, std::chrono::milliseconds timeout) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("token probe: pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("token probe: fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(ZKV_TOKEN_PROBE_PATH, ZKV_TOKEN_PROBE_PATH, reader.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char verdict = 0;
    const bool answered = ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
                          ::read(fds[0], &verdict, 1) == 1 && verdict == 'A';
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return answered;
}

}  // namespace cardtest
