/*
 * Checks which lines of a Log reach its sinks: an ordinary sink gets them when the log is enabled
 * or verbose, while a LogCapture gets them in every case.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viza {
namespace {

struct Switch {
    bool enabled;
    bool verbose;
    bool ordinary_sees_it;
};

TEST(Log, TheSwitchDropsOrdinaryLinesUnlessVerboseAndNeverHidesThemFromCaptures) {
    // The flags are combined as an or: only the row with both off hides lines from the ordinary
    // sink.
    const Switch cases[] = {
        {true, false, true},
        {false, false, false},
        {false, true, true},
        {true, true, true},
    };
    for (const Switch& c : cases) {
        Log log;
        std::vector<std::string> ordinary;
        log.add_sink([&](const LogLine& l) { ordinary.push_back(l.text); });
        LogCapture capture(log);
        log.set_enabled(c.enabled);
        log.set_verbose(c.verbose);
        log.info("销毁自身");
        log.error("Corrupt preference file for accessoryBools");
        // The switch treats levels alike, so the error goes missing together with the info line:
        // the sink holds both lines or neither.
        EXPECT_EQ(ordinary.size(), c.ordinary_sees_it ? 2u : 0u) << c.enabled << c.verbose;
        ASSERT_EQ(capture.lines().size(), 2u);
        EXPECT_EQ(capture.lines()[0].text, "销毁自身");  // UTF-8 kept byte for byte
        EXPECT_EQ(capture.lines()[0].level, LogLevel::info);
        EXPECT_EQ(capture.errors(), 1);
    }
}

TEST(Log, RemovedSinksHearNothingMore) {
    Log log;
    int heard = 0;
    int id = log.add_sink([&](const LogLine&) { ++heard; });
    log.info("one");
    // The id from add_sink is the handle for removal, so a sink's owner has to keep it.
    log.remove_sink(id);
    log.info("two");
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace viza
