/*
 * Tests the queue that carries answers from outside threads to components on the main thread. Each
 * test pushes an object name, an operation name and a text, runs one engine frame, then checks
 * what the fixture's receiver recorded and what the captured log holds. Delivery happens inside
 * the frame, so checks made before it expect an untouched receiver.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/platform_fixture.h"

namespace viza::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

class AnswerQueueTest : public ::testing::Test {
protected:
    AnswerQueueTest() {
        answers().allow("AdEmpty", {"ReceiveRewardFromAndroid", "SetAdTagToTrue"});
    }
    AnswerQueue& answers() { return t.bridge.answers(); }
    PlatformEngine t;
};

TEST_F(AnswerQueueTest, AnswersFromOtherThreadsArriveOnTheMainThreadAtTheNextFrame) {
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([this, s] {
            for (int i = 0; i < 50; ++i) {
                answers().push("AdEmpty", "ReceiveRewardFromAndroid",
                               std::to_string(s) + ":" + std::to_string(i));
            }
        });
    }
    for (auto& s : senders) {
        s.join();
    }
    // The senders have all ended but no frame has run, so an entry here would have been delivered
    // on a sender's own thread.
    EXPECT_TRUE(t.receiver->rewards.empty());

    t.engine.frame();
    ASSERT_EQ(t.receiver->rewards.size(), 200u);
    EXPECT_THAT(t.receiver->threads, Each(std::this_thread::get_id()));
    // Each sender's answers keep their order.
    std::vector<int> next(4, 0);
    // The sender number is one digit, so r[0] alone identifies it. next[s] is the number expected
    // from that sender: after "2:0" only "2:1" passes, however the four senders interleave.
    for (const std::string& r : t.receiver->rewards) {
        const int s = r[0] - '0';
        EXPECT_EQ(r, std::to_string(s) + ":" + std::to_string(next[s]++));
    }
    EXPECT_EQ(answers().pending(), 0u);
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(AnswerQueueTest, OnlyAllowedOperationsOnTheirObjectAreReached) {
    t.engine.create_object("Shop").add_component<AnswerReceiver>();
    // With SetCount allowed on any object, the last two cases get past the allow-list and fail at
    // the later checks, on the int parameter and on the missing object.
    answers().allow(AnswerQueue::any_object, {"SetCount"});
    struct Case {
        const char* object;
        const char* operation;
        const char* error;  // part of the error line; nullptr: delivered
    };
    const Case cases[] = {
        {"AdEmpty", "ReceiveRewardFromAndroid", nullptr},
        {"AdEmpty", "SetAdTagToTrue", nullptr},  // takes no argument: called without the text
        {"AdEmpty", "Destroy", "refused: the operation is not on the allow-list"},
        {"Shop", "ReceiveRewardFromAndroid", "refused: the operation is not on the allow-list"},
        {"AdEmpty", "SetCount", "refused: a receiver takes an argument other than one string"},
        {"Nobody", "SetCount", "not delivered: no active object of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.operation);
        // Clearing per case makes the error count below belong to this push alone.
        t.log.clear();
        answers().push(c.object, c.operation, "Reward");
        t.engine.frame();
        if (c.error) {
            EXPECT_EQ(t.log.errors(), 1);
            EXPECT_TRUE(t.log.contains_part(c.error));
            // The closing quote matters: the operation name ReceiveRewardFromAndroid also contains
            // "Reward" and may rightly appear in the line.
            EXPECT_FALSE(t.log.contains_part("Reward\""));  // the text is not logged
        } else {
            EXPECT_EQ(t.log.errors(), 0);
        }
    }
    // Totals over all six cases: one text and one tag were delivered, and SetCount never ran.
    EXPECT_THAT(t.receiver->rewards, ElementsAre("Reward"));
    EXPECT_EQ(t.receiver->ad_tags, 1);
    EXPECT_EQ(t.receiver->counts, 0);
}

TEST_F(AnswerQueueTest, AwkwardTextsAreCarriedByteForByte) {
    const std::string texts[] = {
        "",
        std::string("Re\0ward", 7),
        "\xff\xfe\xc0\x80 broken \xed\xa0\x80",
        std::string(1 << 20, 'x') + "fail",
    };
    for (const std::string& text : texts) {
        answers().push("AdEmpty", "ReceiveRewardFromAndroid", text);
    }
    t.engine.frame();
    EXPECT_THAT(t.receiver->rewards, ElementsAre(texts[0], texts[1], texts[2], texts[3]));
}

TEST_F(AnswerQueueTest, AFloodIsCutAtTheLimitAndReportedOnce) {
    for (std::size_t i = 0; i < AnswerQueue::max_pending + 10; ++i) {
        answers().push("AdEmpty", "SetAdTagToTrue", "");
    }
    // This text is one byte over the byte limit, and it joins the 10 pushes over the count limit
    // to make the 11 drops reported below.
    EXPECT_FALSE(answers().push("AdEmpty", "ReceiveRewardFromAndroid",
                                std::string(AnswerQueue::max_pending_bytes + 1, 'x')));
    t.engine.frame();
    EXPECT_EQ(t.receiver->ad_tags, static_cast<int>(AnswerQueue::max_pending));
    EXPECT_EQ(t.log.errors(), 1);
    EXPECT_TRUE(t.log.contains_part("answers dropped: 11"));
    // Room again once delivered.
    EXPECT_TRUE(answers().push("AdEmpty", "SetAdTagToTrue", ""));
}

TEST_F(AnswerQueueTest, OutsideNamesInErrorLinesAreShortAndPrintable) {
    answers().push(std::string("Ad\nEmpty\xff", 9) + std::string(500, 'z'), "SetAdTagToTrue", "");
    t.engine.frame();
    ASSERT_EQ(t.log.lines().size(), 1u);
    const std::string& line = t.log.lines()[0].text;
    EXPECT_LT(line.size(), 250u);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The newline has become a question mark, and the stray 0xff byte has become U+FFFD, which is
    // EF BF BD in UTF-8.
    EXPECT_NE(line.find("Ad?Empty\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
}  // namespace viza::test
