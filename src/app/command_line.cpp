/*
 * Turns the argument list into a filled CommandLine, or into a one-line error at the first
 * argument it cannot accept. parseCommandLine walks the list once with an index that its value and
 * number helpers also advance, so an option and its value are consumed together. Numbers are
 * range-checked on the way in, while paths are stored as typed. The test that no output would
 * overwrite the replayed recording runs after the loop, since it needs both paths in whatever
 * order they came.
 */
#include "command_line.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>

namespace sf {

namespace {
// Accepts s only if the whole of it is one number within lo..hi, and leaves out untouched
// otherwise. from_chars takes no leading space or plus sign, and no minus for an unsigned T, so
// "-1" is refused as a seed instead of wrapping round.
template <class T>
bool parseNumber(const std::string& s, T& out, T lo, T hi) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // For "60x" the parse itself succeeds but p stops at the x, so the end check refuses it. An
    // empty string or a value too large for T shows in ec.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}
constexpr const char* kFlags[] = {
    "--help",         "-h",       "--version",  "--data-dir",   "--scene",        "--headless",
    "--frames",       "--fps",    "--autoplay", "--levels",     "--summary-json", "--screenshot",
    "--seed",         "--width",  "--height",   "--fullscreen", "--record-audio", "--trace",
    "--record-input", "--replay", "--inspect",  "--watch",      "--verbose"};

// Compares whole words, so a value that merely starts with a dash passes: "--frames -1" gets as
// far as the range check and is refused there.
bool isFlag(const std::string& s) {
    for (const char* f : kFlags)
        if (s == f) return true;
    return false;
}

// Both names lead to one file (a recording given twice, spelled differently or not).
bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    std::error_code ec;
    // Sees through links and different spellings. A failed lookup, as when neither file exists
    // yet, counts as different files.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}
}  // namespace

// Returns a string literal, so the caller must not free it. The defaults quoted here are typed by
// hand and have to follow the initial values in CommandLine.
const char* usageText() {
    return "usage: slapfly [options]\n"
           "  --help                 this text\n"
           "  --version              print the version\n"
           "  --describe             every component type, field and operation as JSON\n"
           "  --data-dir DIR         where the settings store lives (default $XDG_DATA_HOME/slapfly)\n"
           "  --content-dir DIR      the game's data folder (default: the content/ it was built with)\n"
           "  --scene FILE           scene to play, relative to content/ (default scenes/main.json)\n"
           "  --headless             no window, no audio device\n"
           "  --frames N             stop after N frames\n"
           "  --fps N                headless frame rate (default 60)\n"
           "  --autoplay             the built-in player plays\n"
           "  --levels N             autoplay: stop after N finished levels\n"
           "  --summary-json FILE    write what happened as JSON\n"
           "  --screenshot FILE      PNG of the last frame\n"
           "  --inspect NAME         open the inspector (F1) with the named object selected\n"
           "  --seed N               random seed\n"
           "  --width W --height H   window size (default 540x960)\n"
           "  --fullscreen           start in fullscreen\n"
           "  --watch                hot reload: pick up content/ files written while the game runs\n"
           "                         (always on in a window)\n"
           "  --record-audio FILE    write the mixed sound to a WAV file\n"
           "  --trace FILE           write an event trace (one JSON object per line)\n"
           "  --record-input FILE    record frame times and input\n"
           "  --replay FILE          play a recording back instead of live input\n"
           "  --verbose              the debug log on stderr too (it always goes to slapfly.log in\n"
           "                         the data folder; problems the player must see go to stderr anyway)\n";
}

// args must not include the program name, which would be refused as an unknown argument. A
// repeated option overwrites the earlier one: "--fps 30 --fps 50" gives 50.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            // "--data-dir --headless" forgot the folder; a folder named "--headless" is spelt ./--headless.
            if (isFlag(args[i + 1])) {
                error = a + " needs a value, not the option " + args[i + 1];
                return false;
            }
            // Steps over the value so the loop's own ++i lands on the next option. a stays bound
            // to the option's element, so later messages still name the option.
            out = args[++i];
            return true;
        };
        auto number = [&](auto& out, auto lo, auto hi) {
            std::string v;
            if (!value(v)) return false;
            // parseNumber deduces a single T from out and both bounds, so the bounds are cast to
            // the field's type.
            if (!parseNumber(v, out, static_cast<std::decay_t<decltype(out)>>(lo),
                             static_cast<std::decay_t<decltype(out)>>(hi))) {
                error = a + ": \"" + v + "\" is not a number in " + std::to_string(lo) + ".." +
                        std::to_string(hi);
                return false;
            }
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h")
            c.help = true;
        else if (a == "--version")
            c.version = true;
        else if (a == "--describe")
            c.describe = true;
        else if (a == "--data-dir")
            ok = value(c.dataDir);
        else if (a == "--content-dir")
            ok = value(c.contentDir);
        else if (a == "--scene")
            ok = value(c.scene);
        else if (a == "--headless")
            c.headless = true;
        else if (a == "--frames")
            ok = number(c.frames, int64_t{0}, int64_t{1} << 40);
        else if (a == "--fps")
            ok = number(c.fps, 1, 10000);
        else if (a == "--autoplay")
            c.autoplay = true;
        else if (a == "--levels")
            ok = number(c.levels, 1, 1000000);
        else if (a == "--summary-json")
            ok = value(c.summaryJson);
        else if (a == "--screenshot")
            ok = value(c.screenshot);
        else if (a == "--inspect") {
            std::string name;
            ok = value(name);
            // Set even when the value was missing, because a false ok discards the whole of c
            // below.
            c.inspect = name;
        } else if (a == "--seed") {
            ok = number(c.seed, uint64_t{0}, std::numeric_limits<uint64_t>::max());
            // Tells an explicit "--seed 1" from the default seed, which is also 1.
            c.seedSet = true;
        } else if (a == "--width")
            ok = number(c.width, 64, 16384);
        else if (a == "--height")
            ok = number(c.height, 64, 16384);
        else if (a == "--fullscreen")
            c.fullscreen = true;
        else if (a == "--watch")
            c.watch = true;
        else if (a == "--verbose")
            c.verbose = true;
        else if (a == "--record-audio")
            ok = value(c.recordAudio);
        else if (a == "--trace")
            ok = value(c.trace);
        else if (a == "--record-input")
            ok = value(c.recordInput);
        else if (a == "--replay")
            ok = value(c.replay);
        else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    // Writing any output over the recording being replayed would destroy it before it is read.
    const std::pair<const char*, const std::string*> outputs[] = {{"--trace", &c.trace},
                                                                  {"--record-input", &c.recordInput},
                                                                  {"--record-audio", &c.recordAudio},
                                                                  {"--summary-json", &c.summaryJson},
                                                                  {"--screenshot", &c.screenshot}};
    // Options left out have empty paths, which sameFile never matches, so without --replay nothing
    // is refused here.
    for (const auto& [flag, path] : outputs) {
        if (sameFile(c.replay, *path)) {
            error = std::string(flag) + " \"" + *path +
                    "\" is the recording --replay reads; it would be overwritten";
            return std::nullopt;
        }
    }
    return c;
}

}  // namespace sf
