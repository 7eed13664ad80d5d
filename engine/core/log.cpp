/*
 * Passes each written line to the sinks in the order they were added, and holds early error lines
 * until there is a sink to read them. LogCapture is itself a sink of kind always: its constructor
 * registers it and its destructor removes it, so the Log must outlive it.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace viza {

void Log::write(LogLevel level, std::string_view text) {
    if (sinks_.empty()) {
        // Applies again once the last sink is removed. Info lines are dropped here, and so are
        // errors once 256 are held.
        if (level == LogLevel::error && backlog_.size() < startup_backlog) {
            backlog_.push_back({level, std::string(text)});
        }
        return;
    }
    LogLine line{level, std::string(text)};
    const bool ordinary_on = enabled_ || verbose_;
    for (const Entry& e : sinks_) {
        if (e.kind == Sink::always || ordinary_on) {
            e.fn(line);
        }
    }
}

int Log::add_sink(SinkFn fn, Sink kind) {
    // The backlog is not cleared, so a later sink gets the same lines. An ordinary sink added
    // while the log is off and not verbose misses them for good.
    if (kind == Sink::always || enabled_ || verbose_) {
        for (const LogLine& line : backlog_) {
            fn(line);
        }
    }
    sinks_.push_back({next_id_, kind, std::move(fn)});
    return next_id_++;
}

void Log::remove_sink(int id) {
    std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

LogCapture::LogCapture(Log& log) : log_(log), id_(0) {
    // In the body, once lines_ exists: adding the sink may hand it the start-up lines at once.
    id_ = log.add_sink([this](const LogLine& l) { lines_.push_back(l); }, Log::Sink::always);
}

LogCapture::~LogCapture() {
    log_.remove_sink(id_);
}

bool LogCapture::contains(std::string_view text) const {
    return count(text) > 0;
}

bool LogCapture::contains_part(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

int LogCapture::count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

int LogCapture::errors() const {
    return static_cast<int>(std::count_if(
        lines_.begin(), lines_.end(), [](const LogLine& l) { return l.level == LogLevel::error; }));
}

void write_to_stderr(const LogLine& line) {
    std::fprintf(stderr, "[%s] %s\n", line.level == LogLevel::error ? "error" : "info",
                 line.text.c_str());
}

}  // namespace viza
