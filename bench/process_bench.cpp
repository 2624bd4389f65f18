// The slapfly program as a user starts it: wall time from spawn to the end of a one-frame run
// (exit included), headless and with a window under SDL's offscreen driver; and the peak resident
// memory of a 10-level headless autoplay. Each run gets a data directory a first run already made.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string binary() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "slapfly").string();
}

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/process_bench-XXXXXX";
        path = mkdtemp(t) ? t : "";
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Run {
    int status = -1;
    double seconds = 0;
    double maxRssMb = 0;
    double firstPictureSeconds = 0;  // spawn to the window's first swap, when the run has a window
};

// Runs the program with `args` and the extra environment; stdout and stderr go to `log`.
Run run(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    std::vector<std::string> all{binary()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    const std::string picture = log + ".picture";
    std::remove(picture.c_str());
    envs.push_back("SLAPFLY_FIRST_PICTURE=" + picture);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        rusage u{};
        wait4(pid, &r.status, 0, &u);
        r.maxRssMb = double(u.ru_maxrss) / 1024.0;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    long long ns = 0;
    if (std::ifstream in(picture); in >> ns)  // steady_clock is the system-wide monotonic clock
        r.firstPictureSeconds =
            double(ns) * 1e-9 - std::chrono::duration<double>(t0.time_since_epoch()).count();
    return r;
}

std::string tail(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return s.size() > 300 ? s.substr(s.size() - 300) : s;
}

void startToFirstFrame(benchmark::State& state, std::vector<std::string> args, std::vector<std::string> env) {
    TempDir dir;
    const std::string log = dir.path + "/log.txt";
    args.insert(args.end(), {"--frames", "1", "--data-dir", dir.path + "/data"});
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (run(args, env, log).status != 0) {  // the first run also makes the store
        state.SkipWithError(("slapfly failed: " + tail(log)).c_str());
        return;
    }
    double rss = 0;
    std::vector<double> picture;
    for (auto _ : state) {
        Run r = run(args, env, log);
        if (r.status != 0) {
            state.SkipWithError(("slapfly failed: " + tail(log)).c_str());
            break;
        }
        state.SetIterationTime(r.seconds);
        rss = r.maxRssMb;
        if (r.firstPictureSeconds > 0) picture.push_back(r.firstPictureSeconds);
    }
    state.counters["peak_rss_mb"] = rss;
    if (!picture.empty()) {  // the exit's teardown left out: what a player waits for
        std::sort(picture.begin(), picture.end());
        state.counters["first_picture_ms"] = picture[picture.size() / 2] * 1000.0;
    }
}

void BM_StartToFirstFrame_Headless(benchmark::State& s) {
    startToFirstFrame(s, {"--headless"}, {});
}
void BM_StartToFirstFrame_OffscreenWindow(benchmark::State& s) {
    startToFirstFrame(s, {}, {"SDL_VIDEODRIVER=offscreen"});
}
BENCHMARK(BM_StartToFirstFrame_Headless)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstFrame_OffscreenWindow)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// A start that does nothing (--version): exec and the dynamic linker, the floor under the starts above.
void BM_BareProcessStart(benchmark::State& state) {
    TempDir dir;
    const std::string log = dir.path + "/log.txt";
    for (auto _ : state) {
        Run r = run({"--version"}, {}, log);
        if (r.status != 0) {
            state.SkipWithError(("slapfly --version failed: " + tail(log)).c_str());
            break;
        }
        state.SetIterationTime(r.seconds);
    }
}
BENCHMARK(BM_BareProcessStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each start over a bare one run right before it, alternating, so load on a shared machine hits both
// alike: ratios where the machine's speed cancels (medians of the per-round ratios).
void BM_StartOverBareProcess(benchmark::State& state) {
    TempDir dir;
    const std::string log = dir.path + "/log.txt";
    const std::vector<std::string> common{"--frames", "1", "--data-dir", dir.path + "/data"};
    std::vector<std::string> headless{"--headless"}, window;
    headless.insert(headless.end(), common.begin(), common.end());
    window.insert(window.end(), common.begin(), common.end());
    const std::vector<std::string> quiet{"SDL_AUDIODRIVER=dummy"},
        offscreen{"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"};
    if (run(headless, quiet, log).status != 0) {  // the first run also makes the store
        state.SkipWithError(("slapfly failed: " + tail(log)).c_str());
        return;
    }
    std::vector<double> h, o;
    for (auto _ : state) {
        const double b1 = run({"--version"}, {}, log).seconds;
        const Run rh = run(headless, quiet, log);
        const double b2 = run({"--version"}, {}, log).seconds;
        const Run ro = run(window, offscreen, log);
        if (rh.status != 0 || ro.status != 0) {
            state.SkipWithError(("slapfly failed: " + tail(log)).c_str());
            break;
        }
        h.push_back(rh.seconds / b1);
        o.push_back(ro.seconds / b2);
        state.SetIterationTime(rh.seconds + ro.seconds + b1 + b2);
    }
    state.counters["headless_over_bare"] = median(h);
    state.counters["offscreen_window_over_bare"] = median(o);
}
BENCHMARK(BM_StartOverBareProcess)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Peak RSS of the whole process over 10 levels of the built-in player, and its pace.
void BM_Autoplay10Levels(benchmark::State& state) {
    double rss = 0, seconds = 0;
    for (auto _ : state) {
        TempDir dir;
        const std::string log = dir.path + "/log.txt";
        Run r = run({"--headless", "--autoplay", "--levels", "10", "--data-dir", dir.path + "/data",
                     "--summary-json", dir.path + "/summary.json"},
                    {"SDL_AUDIODRIVER=dummy"}, log);
        if (r.status != 0) {
            state.SkipWithError(("autoplay failed: " + tail(log)).c_str());
            break;
        }
        state.SetIterationTime(r.seconds);
        rss = std::max(rss, r.maxRssMb);
        seconds += r.seconds;
    }
    state.counters["peak_rss_mb"] = rss;
    state.counters["wall_s_per_level"] = seconds / double(state.iterations()) / 10.0;
}
BENCHMARK(BM_Autoplay10Levels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
