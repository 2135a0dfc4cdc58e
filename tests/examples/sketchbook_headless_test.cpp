// The sketchbook in the headless driver: each picture's composed frame against its golden
// frame, then the keys that end the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "examples/sketchbook/sketchbook.h"
#include "tests/e2e/cue_files.h"
#include "tests/e2e/headless_driver.h"
#include "tests/examples/sketchbook_pictures.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

// The directory the scenario writes its frames to, named by the test.
constexpr const char* FRAMES_DIRECTORY_VARIABLE = "SKETCHBOOK_FRAMES";
constexpr int SCENARIO_TIMEOUT_MS = 60000;

// Goes through the pictures in order, saving each frame as n.txt and pressing a space to move on;
// after the last one it answers the end statement's prompt.
void look_at_both_pictures(HeadlessSession& session) {
    const char* directory = std::getenv(FRAMES_DIRECTORY_VARIABLE);
    session.require(directory != nullptr, "a directory for the frames");
    // The file index n matches the picture's index, and the test relies on that to pair each file
    // with its golden file.
    for (size_t n = 0; n < std::size(SKETCHBOOK_PICTURES); ++n) {
        const SketchbookPicture& picture = SKETCHBOOK_PICTURES[n];
        // The caption is awaited before saving, so that the saved frame shows the finished
        // picture.
        session.require(session.wait_for_row(1, caption_row(picture.caption)),
                        std::string("the caption ") + picture.caption);
        std::ofstream out(std::string(directory) + "/" + std::to_string(n) + ".txt",
                          std::ios::binary);
        out << opaque_picture(session.frame_width(), session.frame_height(),
                              session.frame_pixels());
        session.require(static_cast<bool>(out), "saving the frame");
        // A space moves on to the next picture, or after the last picture to the end statement.
        session.type(" ");
    }
    session.require(session.wait_for_screen([](const ScreenText& screen) {
        return screen.row_text(screen.rows).starts_with("Press any key to continue");
    }),
                    "the end statement's prompt");
    session.type(" ");
}

SCENARIO(sketchbook_pictures) {
    run_headless(sketchbook_main, look_at_both_pictures);
}

TEST(SketchbookHeadless, BothPicturesEqualTheirGoldenFramesAndKeysEndTheProgram) {
    const ScratchDirectory scratch("gravewick-sketchbook");
    ASSERT_TRUE(scratch.ok());
    // The child is given the scratch directory through the environment and writes one file for
    // each picture there.
    const ChildResult result = run_scenario(
        "sketchbook_pictures", {}, {std::string(FRAMES_DIRECTORY_VARIABLE) + "=" + scratch.path()},
        SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Each saved frame is compared with its picture's golden file, and SCOPED_TRACE labels any
    // failure with that picture's caption.
    for (size_t n = 0; n < std::size(SKETCHBOOK_PICTURES); ++n) {
        SCOPED_TRACE(SKETCHBOOK_PICTURES[n].caption);
        expect_golden_text(read_file(scratch.path() + "/" + std::to_string(n) + ".txt"),
                           SKETCHBOOK_PICTURES[n].golden);
    }
}

}  // namespace
