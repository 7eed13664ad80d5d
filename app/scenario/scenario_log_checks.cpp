#include "app/scenario/scenario_log_checks.h"

#include <optional>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

// [line] [info|error] TEXT: the whole line or a part of it, at one level or any.
struct LinePattern {
    bool whole = false;
    std::optional<LogLevel> level;
    std::string text;

    bool matches(const LogLine& l) const {
        if (level && l.level != *level) {
            return false;
        }
        return whole ? l.text == text : l.text.find(text) != std::string::npos;
    }
    std::string describe() const {
        std::string s = whole ? "line " : "";
        if (level) {
            s += *level == LogLevel::info ? "info " : "error ";
        }
        return s + "\"" + text + "\"";
    }
};

// Reads one pattern from a[i], moving i past it. The keywords count only unquoted and only when
// a text follows them, so `log error` still looks for the text "error".
bool read_pattern(const Args& a, std::size_t end, std::size_t& i, LinePattern& p) {
    p = {};
    auto keyword = [&](const char* word) {
        return i + 1 < end && !a[i].quoted && a[i].text == word;
    };
    if (keyword("line")) {
        p.whole = true;
        ++i;
    }
    if (keyword("info")) {
        p.level = LogLevel::info;
        ++i;
    } else if (keyword("error")) {
        p.level = LogLevel::error;
        ++i;
    }
    if (i >= end) {
        return false;
    }
    p.text = a[i++].text;
    return true;
}

// The whole of a[from, end) as exactly one pattern.
bool one_pattern(const Args& a, std::size_t from, std::size_t end, LinePattern& p) {
    std::size_t i = from;
    return read_pattern(a, end, i, p) && i == end;
}

// Lines that hold the text of a whole-line pattern that did not match: what the game wrote
// instead, for the failure message.
std::string near_misses(const std::vector<LogLine>& lines, std::size_t from, const LinePattern& p) {
    std::string out;
    int shown = 0;
    for (std::size_t i = from; i < lines.size() && shown < 3; ++i) {
        if (lines[i].text.find(p.text) != std::string::npos) {
            out += (shown++ ? ", " : "; lines containing it: ") +
                   std::string(lines[i].level == LogLevel::info ? "info" : "error") + " \"" +
                   lines[i].text + "\"";
        }
    }
    return out;
}

// `since MARK` at the end of a[0, end): moves `end` before it and sets `from`.
bool read_since(ScenarioRunner& runner, const Args& a, std::size_t& end, std::size_t& from,
                std::string& error) {
    from = 0;
    if (end >= 2 && !a[end - 2].quoted && a[end - 2].text == "since") {
        if (!runner.log_mark(a[end - 1].text, from, error)) {
            return false;
        }
        end -= 2;
    }
    return true;
}

std::string expect_log(ScenarioRunner& runner, const Args& a) {
    LinePattern p;
    if (!one_pattern(a, 0, a.size(), p)) {
        return "usage: expect log [line] [info|error] \"text\"";
    }
    for (const LogLine& l : runner.lines()) {
        if (p.matches(l)) {
            return "";
        }
    }
    return "no line matches " + p.describe() + (p.whole ? near_misses(runner.lines(), 0, p) : "");
}

std::string expect_line(ScenarioRunner& runner, const Args& a) {
    Args with_keyword{ScenarioWord{"line", false}};
    with_keyword.insert(with_keyword.end(), a.begin(), a.end());
    LinePattern p;
    if (a.empty() || (!a[0].quoted && a[0].text == "line") ||
        !one_pattern(with_keyword, 0, with_keyword.size(), p)) {
        return "usage: expect line [info|error] \"text\"";
    }
    return expect_log(runner, with_keyword);
}

std::string expect_nolog(ScenarioRunner& runner, const Args& a) {
    LinePattern p;
    if (!one_pattern(a, 0, a.size(), p)) {
        return "usage: expect nolog [line] [info|error] \"text\"";
    }
    for (const LogLine& l : runner.lines()) {
        if (p.matches(l)) {
            return "found the line \"" + l.text + "\"";
        }
    }
    return "";
}

std::string expect_count(ScenarioRunner& runner, const Args& a) {
    const char* usage = "usage: expect count [line] [info|error] \"text\" OP N [since MARK]";
    std::size_t end = a.size();
    std::size_t from = 0;
    std::string error;
    if (!read_since(runner, a, end, from, error)) {
        return error;
    }
    double n = 0;
    LinePattern p;
    if (end < 3 || !scenario_op(a[end - 2].text) || !scenario_number(a[end - 1], n) ||
        !one_pattern(a, 0, end - 2, p)) {
        return usage;
    }
    const auto& lines = runner.lines();
    int count = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        count += p.matches(lines[i]) ? 1 : 0;
    }
    return scenario_holds(count, a[end - 2].text, n, 0) ? "" : "actual " + std::to_string(count);
}

std::string expect_order(ScenarioRunner& runner, const Args& a) {
    std::size_t end = a.size();
    std::size_t from = 0;
    std::string error;
    if (!read_since(runner, a, end, from, error)) {
        return error;
    }
    std::vector<LinePattern> patterns;
    for (std::size_t i = 0; i < end;) {
        LinePattern p;
        if (!read_pattern(a, end, i, p)) {
            return "usage: expect order PATTERN PATTERN ... [since MARK]";
        }
        patterns.push_back(std::move(p));
    }
    if (patterns.size() < 2) {
        return "usage: expect order PATTERN PATTERN ... [since MARK]";
    }
    const auto& lines = runner.lines();
    std::size_t next = 0;
    for (std::size_t i = from; i < lines.size() && next < patterns.size(); ++i) {
        if (patterns[next].matches(lines[i])) {
            ++next;
        }
    }
    if (next == patterns.size()) {
        return "";
    }
    return next == 0
               ? "no line matches " + patterns[0].describe()
               : patterns[next].describe() + " did not follow " + patterns[next - 1].describe();
}

}  // namespace

void add_log_checks(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    auto add = [r](const char* kind, std::string (*fn)(ScenarioRunner&, const Args&)) {
        r->add_check(kind, [r, fn](const Args& a) { return fn(*r, a); });
    };
    add("log", expect_log);
    add("line", expect_line);
    add("nolog", expect_nolog);
    add("count", expect_count);
    add("order", expect_order);
}

}  // namespace viza
