#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "tests/support/temp_folder.h"

namespace viza {
namespace {

// `send` hands numbers on as 64-bit: a whole amount beyond 2^24 is not rounded to a float.
TEST(ScenarioNumbers, SendCarriesWholeAmountsBeyondFloatPrecision) {
    test::TempFolder dir{"numbers_scenario"};
    dir.write("scenes/MainMenuScene.json", R"({"objects": [
      {"name": "Credits", "components": [{"type": "Text"},
        {"type": "CreditsManager", "creditsText": "@Credits"}]}]})");
    std::ostringstream out;
    Options options;
    options.assets = dir.path();
    ScenarioRunner runner(options, out);
    const int status = runner.run_text(
        "start\nsend Credits AddCredits 16777217\n"
        "expect field Credits CreditsManager.credits == 16777217\n"
        "send Credits AddCredits 0.5\nsend Credits AddCredits -16777216.75\n"
        "expect field Credits CreditsManager.credits == 1\n",
        "numbers.scenario");
    EXPECT_EQ(status, 0) << out.str();
}

}  // namespace
}  // namespace viza
