#include "app/scenario_log_checks.h"

#include "app/scenario_runner.h"
#include "app/scenario_values.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

bool contains(const LogLine& l, const std::string& text) {
    return l.text.find(text) != std::string::npos;
}

std::string expect_log(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: expect log \"text\"";
    }
    for (const LogLine& l : runner.lines()) {
        if (contains(l, a[0].text)) {
            return "";
        }
    }
    return "no line contains it";
}

std::string expect_nolog(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: expect nolog \"text\"";
    }
    for (const LogLine& l : runner.lines()) {
        if (contains(l, a[0].text)) {
            return "found the line \"" + l.text + "\"";
        }
    }
    return "";
}

std::string expect_count(ScenarioRunner& runner, const Args& a) {
    double n = 0;
    if ((a.size() != 3 && a.size() != 5) || !scenario_op(a[1].text) || !scenario_number(a[2], n) ||
        (a.size() == 5 && a[3].text != "since")) {
        return "usage: expect count \"text\" OP N [since MARK]";
    }
    std::size_t from = 0;
    if (std::string error; a.size() == 5 && !runner.log_mark(a[4].text, from, error)) {
        return error;
    }
    const auto& lines = runner.lines();
    int count = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        count += contains(lines[i], a[0].text) ? 1 : 0;
    }
    return scenario_holds(count, a[1].text, n, 0) ? "" : "actual " + std::to_string(count);
}

std::string expect_order(ScenarioRunner& runner, const Args& a) {
    if (a.size() < 2) {
        return "usage: expect order \"a\" \"b\" ...";
    }
    std::size_t next = 0;
    for (const LogLine& l : runner.lines()) {
        if (next < a.size() && contains(l, a[next].text)) {
            ++next;
        }
    }
    return next == a.size() ? "" : "\"" + a[next].text + "\" did not follow in order";
}

}  // namespace

void add_log_checks(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    auto add = [r](const char* kind, std::string (*fn)(ScenarioRunner&, const Args&)) {
        r->add_check(kind, [r, fn](const Args& a) { return fn(*r, a); });
    };
    add("log", expect_log);
    add("nolog", expect_nolog);
    add("count", expect_count);
    add("order", expect_order);
}

}  // namespace viza
