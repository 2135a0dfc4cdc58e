// The pinwheel in the headless driver: the first frame against its golden frame, then the
// bee's flight, which moves the frames on, and the keys that end the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "examples/pinwheel/pinwheel.h"
#include "tests/e2e/cue_files.h"
#include "tests/e2e/headless_driver.h"
#include "tests/examples/pinwheel_pictures.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr const char* FRAME_FILE_VARIABLE = "PINWHEEL_FRAME";
constexpr int SCENARIO_TIMEOUT_MS = 60000;
// Frames to wait through for one in which the bee has moved.
constexpr int FRAMES_TO_WAIT = 60;

// The scenario side, run in the child process: it saves the first frame for the test to compare,
// starts the flight, and ends the program with keys.
void watch_the_bee(HeadlessSession& session) {
    const char* file = std::getenv(FRAME_FILE_VARIABLE);
    session.require(file != nullptr, "a file for the first frame");
    // The caption is awaited first so that the saved frame is the finished first picture.
    session.require(session.wait_for_row(1, pinwheel_caption_row(PINWHEEL_CAPTION)),
                    "the first caption");
    // The path comes from the environment because this runs in the child process the test starts.
    std::ofstream out(file, std::ios::binary);
    out << pinwheel_picture(session.frame_width(), session.frame_height(), session.frame_pixels());
    session.require(static_cast<bool>(out), "saving the frame");
    const std::vector<uint32_t> first = session.frame_pixels();
    session.type(" ");
    session.require(session.wait_for_row(1, pinwheel_caption_row(PINWHEEL_FLYING_CAPTION)),
                    "the flying caption");
    int64_t changed = 0;
    // Each new frame is compared with this one frame, taken after the flying caption, and the loop
    // stops at the first difference or after 60 frames.
    std::vector<uint32_t> seen = session.frame_pixels();
    for (int n = 0; n < FRAMES_TO_WAIT && changed == 0; ++n) {
        session.require(session.wait_for_new_frame(), "a new frame");
        changed = pinwheel_pixels_changed(seen, session.frame_pixels());
    }
    session.require(changed > 0, "a frame in which the bee moved");
    scenario_say("the bee flew: " + std::to_string(changed) + " pixels changed");
    // "q" ends the flight; the end statement's prompt then shows on the last row, and a space
    // answers it.
    session.type("q");
    session.require(session.wait_for_screen([](const ScreenText& screen) {
        return screen.row_text(screen.rows).starts_with("Press any key to continue");
    }),
                    "the end statement's prompt");
    scenario_say("closing prompt");
    session.type(" ");
}

SCENARIO(pinwheel_flight) {
    run_headless(pinwheel_main, watch_the_bee);
}

TEST(PinwheelHeadless, TheFirstFrameEqualsItsGoldenFrameAndTheBeeFliesUntilAKey) {
    const ScratchDirectory scratch("gravewick-pinwheel");
    ASSERT_TRUE(scratch.ok());
    const std::string file = scratch.path() + "/first.txt";
    // The environment entry hands the child the scratch file path that watch_the_bee reads.
    const ChildResult result =
        run_scenario("pinwheel_flight", {}, {std::string(FRAME_FILE_VARIABLE) + "=" + file},
                     SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("the bee flew"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("closing prompt"), std::string::npos) << result.output;
    // Any "message box" in the output means the program showed an error box.
    EXPECT_EQ(result.output.find("message box"), std::string::npos)
        << "no error box: " << result.output;
    // The golden file is compared only after the child has exited, when the frame file has been
    // written.
    expect_golden_text(read_file(file), PINWHEEL_GOLDEN);
}

}  // namespace
