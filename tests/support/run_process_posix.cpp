/*
 * Starts a program in a forked child, with its streams and limits set up there, and gathers its
 * exit status and output. The constructor prepares everything that allocates, then forks; the
 * child goes through exec_child and never returns, while the parent keeps the pid and two
 * temporary files. wait and wait_for reap the child and read those files back; run_process is a
 * start followed at once by wait. Files rather than pipes take the output, so a child that writes
 * a lot does not block while the parent only waits. A positive pid_ means a child not yet reaped,
 * which the destructor must kill.
 */
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "run_process.hpp"

namespace facetab::testing {

namespace {

// The child writes through a descriptor that shares its file offset with this one, so the position
// is at the end of the output until it is rewound. The file is closed here and the caller must
// drop its pointer.
std::string read_all(std::FILE* file)
{
    std::string bytes;
    std::rewind(file);
    char block[4096];
    std::size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.append(block, count);
    }
    std::fclose(file);
    return bytes;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const std::string& program, std::vector<char*>& argv,
                             const std::filesystem::path& cwd, int out_fd,
                             int err_fd, const ProcessLimits& limits)
{
    // Opened before chdir, so a relative path counts from the test's own directory, not from
    // `cwd`. Without O_CREAT the file must already exist.
    if (limits.stdout_path) {
        out_fd = ::open(limits.stdout_path->c_str(), O_WRONLY);
    }
    const int null_fd = ::open("/dev/null", O_RDONLY);
    // dup2 gives copies without the close-on-exec flag, so streams 0 to 2 survive execv even when
    // `out_fd` is a pipe end that does not. A failure here or below ends the child with status
    // 127, which the parent sees as an ordinary exit code.
    if (null_fd < 0 || out_fd < 0 || ::dup2(null_fd, 0) < 0 ||
        ::dup2(out_fd, 1) < 0 || ::dup2(limits.one_stream ? out_fd : err_fd, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
        ::_exit(127);
    }
    const auto set_limit = [](int resource, const std::optional<long long>& value) {
        if (value) {
            const auto size = static_cast<rlim_t>(*value);
            // Soft and hard limit are set alike, so an unprivileged program cannot raise its own
            // limit again.
            const rlimit limit{size, size};
            if (::setrlimit(resource, &limit) != 0) {
                ::_exit(127);
            }
        }
    };
    // This bounds the capture files too, as they are regular files the child writes.
    set_limit(RLIMIT_FSIZE, limits.file_size);
    set_limit(RLIMIT_AS, limits.address_space);
    set_limit(RLIMIT_CORE, limits.core_size);
#if defined(__linux__)
    if (limits.cpus) {
        cpu_set_t own;
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        if (::sched_getaffinity(0, sizeof own, &own) != 0) {
            ::_exit(127);
        }
        // Picks only from processors the test itself may use: with 2, 3 and 5 allowed and `cpus`
        // 2, the child gets 2 and 3. Asking for more than there are gives all of them; asking for
        // 0 leaves an empty set, which the system refuses.
        int left = *limits.cpus;
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE && left > 0; ++cpu) {
            if (CPU_ISSET(cpu, &own)) {
                CPU_SET(cpu, &chosen);
                --left;
            }
        }
        if (::sched_setaffinity(0, sizeof chosen, &chosen) != 0) {
            ::_exit(127);
        }
    }
#endif
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

namespace {

std::vector<std::string> command_words(const std::string& program,
                                       const std::vector<std::string>& args)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Exactly one of the two fields tells how the process ended: exit code 3 gives status 3 and signal
// 0, a SIGKILL gives status -1 and signal 9. Both files are closed on return.
ProcessResult result_of(int wait_status, std::FILE* out, std::FILE* err)
{
    ProcessResult result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    result.out = read_all(out);
    result.err = read_all(err);
    return result;
}

}  // namespace

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& args,
                               const std::filesystem::path& cwd,
                               const ProcessLimits& limits)
{
    std::vector<std::string> words = command_words(program, args);
    std::vector<char*> argv;
    // argv points into the strings of `words`, which must not change from here on. Both are built
    // before the fork because the child may not allocate.
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    if (out_ == nullptr || err_ == nullptr) {
        throw std::runtime_error("cannot create capture files");
    }
    int out_fd = ::fileno(out_);
    int pipe_ends[2] = {-1, -1};
    if (limits.stdout_unread || limits.stdout_piped) {
        // O_CLOEXEC drops the child's original pipe ends at exec. A read end left open there would
        // keep the pipe readable, and writes to it would not fail.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        out_fd = pipe_ends[1];
    }
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        exec_child(program, argv, cwd, out_fd, ::fileno(err_), limits);
    }
    if (limits.stdout_unread) {
        // No reader from the start: the child's copy of the read end goes
        // when it execs.
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
    } else if (limits.stdout_piped) {
        ::close(pipe_ends[1]);
        // With the parent's write end closed, read_line can see the end of the pipe once the
        // child's side is closed.
        out_pipe_ = pipe_ends[0];
    }
}

StartedProcess::~StartedProcess()
{
    // A process already waited for has pid_ -1 and is left alone. After the kill, wait reaps the
    // child and closes the capture files.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    close_output();
}

// For use only before wait or wait_for has given a result; after that pid_ no longer names the
// process.
void StartedProcess::send(int signal_number) { ::kill(pid_, signal_number); }

ProcessResult StartedProcess::wait()
{
    int wait_status = 0;
    // A signal handled in the test can interrupt waitpid, so the call is repeated.
    while (::waitpid(pid_, &wait_status, 0) < 0) {
    }
    // Cleared as soon as the child is reaped, since the system may give its number to another
    // process, which the destructor must not kill.
    pid_ = -1;
    ProcessResult result = result_of(wait_status, out_, err_);
    out_ = err_ = nullptr;
    return result;
}

std::optional<ProcessResult> StartedProcess::wait_for(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int wait_status = 0;
    for (;;) {
        // Asked before the deadline is looked at, so even a bound of 0 checks once, and a process
        // that ended during the last sleep is still reported. With 25 ms the checks fall near 0,
        // 10, 20 and 30 ms.
        const pid_t ended = ::waitpid(pid_, &wait_status, WNOHANG);
        if (ended == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // pid_ and the files are untouched, so the caller may wait again or send a signal.
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    ProcessResult result = result_of(wait_status, out_, err_);
    out_ = err_ = nullptr;
    return result;
}

std::optional<std::string> StartedProcess::read_line(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string line;
    for (;;) {
        // Worked out afresh for each byte, so the bound covers the whole line, not each part of
        // it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out_pipe_, POLLIN, 0};
        // A negative timeout would make poll wait without end, hence the floor of 0.
        const int count =
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;
        }
        char byte = 0;
        // One byte at a time, so nothing after the "\n" is taken from the pipe and no buffer has
        // to be kept between calls. At the end of the pipe read gives 0, and text without a final
        // "\n" is not returned.
        if (::read(out_pipe_, &byte, 1) != 1) {
            return std::nullopt;
        }
        if (byte == '\n') {
            return line;
        }
        line += byte;
    }
}

void StartedProcess::close_output()
{
    if (out_pipe_ >= 0) {
        ::close(out_pipe_);
        // Marks the end as closed, so that the destructor's call after a test's own does nothing.
        out_pipe_ = -1;
    }
}

ProcessResult run_process(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& cwd,
                          const ProcessLimits& limits)
{
    StartedProcess process(program, args, cwd, limits);
    return process.wait();
}

}  // namespace facetab::testing
