#pragma once
// Runs the slapfly program from tests: spawn, wait with a deadline, kill, read what it printed.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace rel {

using sf::test::TempDir;

struct Launch {
    std::vector<std::string> args;  // after the program name
    std::string log;                // stdout and stderr go here
    // When root: run without the capabilities that override file modes, so a read-only folder binds.
    // The program keeps its user, so it still reaches the build wherever the checkout lives.
    bool fileModesBind = false;
    std::string cwd;  // the folder it runs in; empty: the test's own
};

struct Outcome {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    bool timedOut = false;
    std::string output;
};

// Starts the program; SDL_AUDIODRIVER=dummy is set for it.
pid_t start(const Launch& l);
// Waits for it (killing it after `timeoutSeconds`) and reads its log.
Outcome finish(pid_t pid, const std::string& log, double timeoutSeconds);
Outcome run(const Launch& l, double timeoutSeconds = 120);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The lines of `text` that contain `needle`.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle);

}  // namespace rel
