#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viza {

enum class LogLevel { info, error };

struct LogLine {
    LogLevel level;
    std::string text;  // UTF-8, exactly as written
};

// The engine's log. Lines go to every sink; the game may switch the whole log off (the ad bridge
// does on its first frame), which drops lines for the ordinary sinks. Two things outlive that
// switch: `set_verbose(true)` keeps ordinary sinks fed (for developers), and sinks added with
// `Sink::always` see every line whatever the switch says (scenario checks and tests use them).
// Single-threaded, like the rest of the engine.
class Log {
public:
    enum class Sink { ordinary, always };
    using SinkFn = std::function<void(const LogLine&)>;

    void info(std::string_view text) { write(LogLevel::info, text); }
    void error(std::string_view text) { write(LogLevel::error, text); }
    void write(LogLevel level, std::string_view text);

    void set_enabled(bool on) { enabled_ = on; }
    bool is_enabled() const { return enabled_; }
    void set_verbose(bool on) { verbose_ = on; }
    bool is_verbose() const { return verbose_; }

    // Returns an id for remove_sink. A sink must not add or remove sinks while it runs.
    // Error lines written while the log had no sink at all (the engine's start-up, before the
    // runner could attach its output: the preference store reads its file while the engine is
    // built) are kept, the first startup_backlog of them, and handed to every sink as it is
    // added, so that no start-up error goes unseen.
    int add_sink(SinkFn fn, Sink kind = Sink::ordinary);
    static constexpr std::size_t startup_backlog = 256;
    void remove_sink(int id);

private:
    struct Entry {
        int id;
        Sink kind;
        SinkFn fn;
    };
    std::vector<Entry> sinks_;
    std::vector<LogLine> backlog_;  // lines written before the first sink
    int next_id_ = 1;
    bool enabled_ = true;
    bool verbose_ = false;
};

// Records every line the log writes, whatever its switch says, for as long as it lives.
class LogCapture {
public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view text) const;       // a whole line equal to text
    bool contains_part(std::string_view text) const;  // a line containing text
    int count(std::string_view text) const;           // whole lines equal to text
    int errors() const;
    void clear() { lines_.clear(); }

private:
    Log& log_;
    int id_;
    std::vector<LogLine> lines_;
};

// Writes lines to stderr as "[info] text" / "[error] text".
void write_to_stderr(const LogLine& line);

}  // namespace viza
