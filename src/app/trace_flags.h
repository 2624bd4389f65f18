#pragma once
// --trace, --record-input and --replay for the game loops.
#include "command_line.h"
#include "engine/trace/trace_session.h"

namespace sf {

// Opens the session's files; prints the reason and returns false when one cannot be used.
bool openTraceSession(const CommandLine& c, TraceSession& s);

}  // namespace sf
