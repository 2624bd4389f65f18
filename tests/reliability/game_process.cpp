/*
 * Runs the program under test as a child process and hands back how it ended and what it printed.
 * start() prepares arguments, environment and log descriptor in the parent, then forks; the child
 * redirects its output and execs. finish() polls the returned pid until exit or deadline, reaps
 * it, and only then reads the log, so the output is complete. run() chains the two, and the file
 * helpers also serve tests that prepare or compare files.
 */
#include "reliability/game_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace rel {

namespace fs = std::filesystem;

namespace {

// Root passes every permission check through these two; without them (in the bounding set too, so
// the program cannot regain them at exec) file modes bind as for anyone else.
bool dropFileModeOverrides() {
    const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
        return false;
    // Pid 0 means the calling thread. Version 3 splits the sets over two 32-bit structs; both
    // capabilities have numbers below 32, so only caps[0] changes.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &header, caps) != 0) return false;
    caps[0].effective &= ~overrides;
    caps[0].permitted &= ~overrides;
    caps[0].inheritable &= ~overrides;
    return syscall(SYS_capset, &header, caps) == 0;
}

}  // namespace

pid_t start(const Launch& l) {
    std::vector<std::string> all{SLAPFLY_BINARY};
    all.insert(all.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of `all`, which must not grow or change from here
    // until execve.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork: tests may fork from two threads, and the child only makes system calls.
    std::vector<std::string> env{"SDL_AUDIODRIVER=dummy"};
    // An inherited SDL_AUDIODRIVER is left out, so the dummy entry is the only one the child sees.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Opened before the child's chdir, so a relative log path resolves against the test's folder.
    // dup2 copies lack the close-on-exec flag: 1 and 2 survive execve while fd itself closes.
    const int fd = open(l.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + l.log);
    const bool drop = l.fileModesBind && geteuid() == 0;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        // Setup failures surface as exit codes: 125 for the folder, 126 for the capabilities, 127
        // for the exec.
        if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(125);
        if (drop && !dropFileModeOverrides()) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fd);
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

Outcome finish(pid_t pid, const std::string& log, double timeoutSeconds) {
    Outcome o;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child and refreshes status: after a timeout kill, signal is 9 and
            // exitCode stays -1.
            waitpid(pid, &status, 0);
            o.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.output = readFile(log);
    return o;
}

Outcome run(const Launch& l, double timeoutSeconds) {
    return finish(start(l), l.log, timeoutSeconds);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // returning.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace rel
