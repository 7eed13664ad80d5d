#pragma once

#include <gtest/gtest.h>

#include <string>

namespace viza::test {

// A private X server (Xvfb, with Mesa's software GL) for the window tests of one process: started
// at the first use, DISPLAY pointed at it, stopped when the tests end.
class Xvfb {
public:
    static Xvfb& instance();
    ~Xvfb();
    bool running() const { return pid_ > 0; }
    const std::string& problem() const { return problem_; }

private:
    Xvfb();
    int pid_ = -1;
    std::string problem_;
};

// The base of every window test: skips the test, saying why, where Xvfb cannot start.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::instance().running()) {
            GTEST_SKIP() << "Xvfb cannot start here: " << Xvfb::instance().problem();
        }
    }
};

}  // namespace viza::test
