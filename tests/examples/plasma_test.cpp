// The plasma in the headless driver: its frames advance, each a doubled 320 x 200 picture,
// until a key ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/plasma/plasma.h"
#include "tests/e2e/headless_driver.h"
#include "tests/examples/plasma_checks.h"
#include "tests/support/scenario.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 60000;
// Frames to wait through for one that shows the plasma, or one that differs.
constexpr int FRAMES_TO_WAIT = 60;

// The newest frame once it shows a plasma picture.
std::vector<uint32_t> wait_for_plasma(HeadlessSession& session) {
    // Each new frame is checked, and the first one that has no plasma problem is returned.
    for (int n = 0; n < FRAMES_TO_WAIT; ++n) {
        session.require(session.wait_for_new_frame(), "a new frame");
        if (plasma_picture_problem(session.frame_width(), session.frame_height(),
                                   session.frame_pixels())
                .empty()) {
            return session.frame_pixels();
        }
    }
    // The failure message gives the problem found in the last frame that was seen.
    session.require(false, "a plasma frame: " + plasma_picture_problem(session.frame_width(),
                                                                       session.frame_height(),
                                                                       session.frame_pixels()));
    return {};
}

void watch_the_plasma(HeadlessSession& session) {
    const std::vector<uint32_t> first = wait_for_plasma(session);
    int64_t changed = 0;
    // Each try waits for another plasma frame and compares it with the first one. There are up to
    // 60 tries, and each may wait through up to 60 frames.
    for (int n = 0; n < FRAMES_TO_WAIT && changed == 0; ++n) {
        const std::vector<uint32_t> next = wait_for_plasma(session);
        changed = plasma_pixels_changed(first, next);
    }
    // More than a quarter of the pixels must differ: 640 * 400 / 4 = 64000.
    session.require(changed > PLASMA_WIDTH * PLASMA_HEIGHT / 4, "a frame that moved on");
    scenario_say("the plasma moved: " + std::to_string(changed) + " pixels changed");
    session.type("q");
    // After "q" the closing prompt shows on row 25.
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    scenario_say("closing prompt");
    session.type(" ");
}

SCENARIO(plasma_headless) {
    run_headless(plasma_main, watch_the_plasma);
}

TEST(PlasmaHeadless, FramesAdvanceUntilAKeyAndTheProgramEndsCleanly) {
    // This runs watch_the_plasma in a child process; the test checks its exit code and its output.
    const ChildResult result = run_scenario("plasma_headless", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("the plasma moved"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("closing prompt"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("message box"), std::string::npos)
        << "no error box: " << result.output;
}

}  // namespace
