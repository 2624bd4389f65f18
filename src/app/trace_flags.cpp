/*
 * Copies the tracing, scene, seed and size values of the command line into TraceOptions and opens
 * the session; an error yields false, a warning is printed and still yields true.
 */
#include "trace_flags.h"

#include <cstdio>

namespace sf {

bool openTraceSession(const CommandLine& c, TraceSession& s) {
    TraceOptions o;
    o.trace = c.trace;
    o.recordInput = c.recordInput;
    o.replay = c.replay;
    o.scene = c.scene;
    o.seed = c.seed;
    o.width = c.width;
    o.height = c.height;
    std::string err, warning;
    if (!s.open(o, err, warning)) {
        std::fprintf(stderr, "slapfly: %s\n", err.c_str());
        return false;
    }
    if (!warning.empty()) std::fprintf(stderr, "slapfly: warning: %s\n", warning.c_str());
    return true;
}

}  // namespace sf
