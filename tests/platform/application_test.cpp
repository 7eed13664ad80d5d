/*
 * Checks which addresses the application agrees to open, and that an accepted one goes to the
 * installed opener or, when there is none, is still recorded as opened.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace viza {
namespace {

TEST(Application, OpensOnlyPlainHttpsPages) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://viza-game.example/community", true},
        {"https://viza-game.example/a?b=c&d=%20e", true},
        {"http://viza-game.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://-help", false},
        {"https://x.example/ --new-window", false},
        {"https://x.example/\"; rm -rf ~", false},
        {"https://x.example/\n", false},
        {"HTTPS://x.example/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A new log and application per address keep the counts below from carrying over between
        // cases.
        Log log;
        LogCapture capture(log);
        Application app(1920, 1080, log);
        std::vector<std::string> handed;
        app.set_page_opener([&](const std::string& url) {
            handed.push_back(url);
            return true;
        });
        EXPECT_EQ(app.open_url(c.url), c.opened) << c.url;
        // A refused address must never reach the opener and must log exactly one error; an
        // accepted one is handed over once and logs none.
        EXPECT_EQ(handed.size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(capture.errors(), c.opened ? 0 : 1) << c.url;
    }
}

TEST(Application, RecordsPagesWithoutAnOpener) {
    Log log;
    Application app(800, 600, log);
    // Opening still counts as a success here, and the recorded list is the only trace of it.
    EXPECT_TRUE(app.open_url("https://viza-game.example/videos"));
    ASSERT_EQ(app.opened_pages().size(), 1u);
    EXPECT_EQ(app.opened_pages()[0], "https://viza-game.example/videos");
}

}  // namespace
}  // namespace viza
