/*
 * Walks the privacy module's two panels the way a player would, from the list to one of the texts
 * and back, and compares what is shown with the shipped resource files. Buttons are clicked by
 * path, while the list is opened by message. The tests read the outcome from which panels are
 * active, the displayed text and the scrollbar. Loading the scene twice checks that one module
 * survives and keeps working.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/ads/extra_info_module.h"
#include "tests/game/ads/ads_fixture.h"

namespace viza::test {
namespace {

// Reads the bytes unchanged, since binary mode does no newline translation. A file that cannot be
// opened gives an empty string, so the caller has to check the length.
std::string shipped_text(std::string_view name) {
    std::ifstream in(std::filesystem::path(VIZA_SOURCE_DIR) / "assets/resources/隐私政策清单文本" /
                         (std::string(name) + ".txt"),
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PrivacyPanels : public ::testing::Test {
protected:
    PrivacyPanels() {
        t.load_bridge_scene();
        t.frames(1);
    }
    GameObject& list() { return t.object("ExtraInfo/ExtraInfoPanel"); }
    GameObject& text_panel() { return t.object("ExtraInfo/ShowInfoPanel"); }
    const std::string& text() {
        return t.object("ExtraInfo/ShowInfoPanel/txtContent").get_component<Text>()->text();
    }
    Scrollbar& scrollbar() {
        return *t.object("ExtraInfo/ShowInfoPanel/Scrollbar").get_component<Scrollbar>();
    }
    void click(std::string_view path) { t.button("ExtraInfo/" + std::string(path)).click(); }
    // Which of the three states shows: "none", "list" or "text".
    std::string state() {
        // Both panels active at once is reported as "both", a value no test expects, so a panel
        // left open shows up by name in the failure.
        if (list().active_self()) {
            return text_panel().active_self() ? "both" : "list";
        }
        return text_panel().active_self() ? "text" : "none";
    }

    AdsEngine t;
};

TEST_F(PrivacyPanels, EachListButtonShowsItsShippedTextAndClosingResetsTheScrollbar) {
    ASSERT_NE(ExtraInfoModule::Instance(), nullptr);
    EXPECT_EQ(state(), "none");
    // The return value is the number of receivers that handled the message, here the one module.
    EXPECT_EQ(t.engine.send_message(t.object("ExtraInfo"), "ShowExtraInfoPanel"), 1);
    EXPECT_EQ(state(), "list");

    struct Case {
        const char* button;
        const char* resource;
    };
    for (const Case& c :
         {Case{"btnPermissionList", "权限清单"}, Case{"btnPersonalInfo", "个人信息收集"},
          Case{"btnInfoList", "第三方共享个人信息清单"}}) {
        SCOPED_TRACE(c.button);
        const std::string expected = shipped_text(c.resource);
        // Without this, a missing file would yield an empty expectation that an empty panel could
        // match.
        ASSERT_GT(expected.size(), 100u);
        click(std::string("ExtraInfoPanel/") + c.button);
        EXPECT_EQ(state(), "text");
        EXPECT_EQ(text(), expected);  // the whole text, and only this one

        // Both values are moved away from 1 so that the reset on closing can be seen.
        scrollbar().set_value(0.3f);
        scrollbar().set_handle_size(0.2f);
        click("ShowInfoPanel/btnClose");
        EXPECT_EQ(state(), "list");
        EXPECT_EQ(text(), "");
        EXPECT_EQ(scrollbar().value(), 1.0f);
        EXPECT_EQ(scrollbar().handle_size(), 1.0f);
    }
    click("ExtraInfoPanel/btnClose");
    EXPECT_EQ(state(), "none");
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(PrivacyPanels, AnUnknownButtonNameIsAnErrorAndStillSwitchesToTheTextPanel) {
    // Puts a valid text in the panel first. The refused names below must leave exactly this text
    // standing.
    click("ExtraInfoPanel/btnInfoList");
    const std::string shown = text();
    // Near misses in case and spacing, no name at all, and a name unlike any button: matching is
    // exact.
    for (std::string name : {"btnpermissionlist", "BtnInfoList", "btnInfoList ", "", "未找到"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the single error counted below belongs to this one.
        t.log.clear();
        // Brings the list back up, so that "text" afterwards also proves the list was hidden
        // again.
        t.engine.send_message(t.object("ExtraInfo"), "ShowExtraInfoPanel");
        t.engine.send_message(t.object("ExtraInfo"), "OpenShowInfoPanel", name);
        EXPECT_EQ(t.log.errors(), 1);
        EXPECT_TRUE(t.log.contains("未找到文本"));
        EXPECT_EQ(text(), shown);
        EXPECT_EQ(state(), "text");
    }
}

TEST_F(PrivacyPanels, TheModuleIsPersistentAndADuplicateLeavesTheFirst) {
    ExtraInfoModule* first = ExtraInfoModule::Instance();
    // Loading the same scene again brings a second module into a game that already has one.
    t.load_bridge_scene();
    t.frames(1);
    EXPECT_EQ(ExtraInfoModule::Instance(), first);
    EXPECT_EQ(first->game_object().scene(), &t.engine.persistent_scene());
    int modules = 0;
    // Counts over all objects in the engine, since a leftover duplicate would not be visible
    // through Instance().
    t.engine.for_each_object(
        [&](GameObject& go) { modules += go.get_component<ExtraInfoModule>() ? 1 : 0; });
    EXPECT_EQ(modules, 1);
    // The first module's buttons still work.
    click("ExtraInfoPanel/btnPersonalInfo");
    EXPECT_EQ(text(), shipped_text("个人信息收集"));
}

}  // namespace
}  // namespace viza::test
