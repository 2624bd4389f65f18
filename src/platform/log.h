#pragma once
// The debug log: a plain line sink with no levels.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sf {

class Log {
public:
    using Sink = std::function<void(std::string_view)>;

    void write(std::string_view line);
    // A line the player must see even in a quiet run (bad data worked around, a store that cannot
    // save): written like any other, then also handed to the alert sinks.
    void alert(std::string_view line);
    // Every line goes to every sink, in the order they were added.
    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
    // Alerts only.
    void addAlertSink(Sink sink) { alertSinks_.push_back(std::move(sink)); }
    // Tests read what was written; off by default so a long run does not grow.
    void capture(bool on) { capture_ = on; }
    const std::vector<std::string>& lines() const { return lines_; }
    void clearLines() { lines_.clear(); }
    bool contains(std::string_view text) const;
    size_t count(std::string_view exactLine) const;

private:
    std::vector<Sink> sinks_, alertSinks_;
    std::vector<std::string> lines_;
    bool capture_ = false;
};

}  // namespace sf
