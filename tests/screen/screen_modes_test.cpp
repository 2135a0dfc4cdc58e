#include <climits>
#include <cstring>
#include <thread>

#include "runtime/display/frames.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scenario.h"

using ScreenModes = ScreenTest;
using PageCopy = ScreenTest;

namespace {

// Both page flags together; with the active flag alone the visual page follows the active one, as
// the active-page test shows.
constexpr int32_t ACTIVE_AND_VISUAL = SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN;

}  // namespace

TEST_F(ScreenModes, StartUpMakesEightTextPagesInVideoMemory) {
    EXPECT_EQ(page_table.size, 8);
    for (int32_t i = 0; i < 8; ++i) {
        const ImageRecord& p = page(i);
        // Pages are 80x25 cells of two bytes, 4000 bytes each, but they sit 4096 bytes apart: page
        // 3, for example, starts at 0xB8000 + 12288 = 0xBB000.
        EXPECT_EQ(video_address(p), 0xB8000 + 4096 * i) << "page " << i;
        EXPECT_EQ(p.width, 80) << "page " << i;
        EXPECT_EQ(p.height, 25) << "page " << i;
        EXPECT_EQ(p.font, 16) << "page " << i;
        EXPECT_EQ(p.image_flags & SCREEN_PAGE, SCREEN_PAGE) << "page " << i;
        EXPECT_EQ(p.palette, page(0).palette) << "page " << i;
    }
    // Scans the whole 64 KiB from 0xB8000, not only the 32768 bytes the eight pages span; every
    // even byte must be a space and every odd byte attribute 7.
    for (uint32_t offset = 0; offset < 65536; offset += 2) {
        ASSERT_EQ(low_memory[0xB8000 + offset], 0x20) << offset;
        ASSERT_EQ(low_memory[0xB8000 + offset + 1], 0x07) << offset;
    }
    // At start-up the write page, the source image and the display page all name page 0's slot;
    // the display fields are atomics, read with load().
    EXPECT_EQ(write_page.slot, page_table.slots[0]);
    EXPECT_EQ(source_image.slot, page_table.slots[0]);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[0]);
    EXPECT_EQ(display_page.load(), image_at(page_table.slots[0]));
    // The tall-text permission starts granted; the later tall-text test shows what ends it.
    EXPECT_EQ(auto_tall_text, 1);
    // Rows count from 1 and the text window stops one row above the last, so 25 rows give a bottom
    // of 24.
    EXPECT_EQ(page(0).text_bottom, 24);
}

TEST_F(ScreenModes, ModeTwelveTwiceLeavesScreenUntouched) {
    screen(12);
    const int32_t slot = page_table.slots[0];
    ImageRecord& p = page(0);
    p.pixels[1234] = 9;
    p.cursor_col = 17;
    p.cursor_row = 5;
    p.fg = 3;
    // A rebuild clears previous_frame_valid, as the last check of the composer test shows, so
    // finding it still 1 proves that the second mode 12 call rebuilt nothing.
    previous_frame_valid = 1;
    screen(12);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page_table.slots[0], slot);
    EXPECT_EQ(page(0).pixels[1234], 9);
    EXPECT_EQ(page(0).cursor_col, 17);
    EXPECT_EQ(page(0).cursor_row, 5);
    EXPECT_EQ(page(0).fg, 3);
    EXPECT_EQ(previous_frame_valid.load(), 1) << "nothing was rebuilt";
}

TEST_F(ScreenModes, EveryScreenModeBuildsItsPageZero) {
    struct Case {
        int32_t mode;
        int32_t width, height, bits, font, columns, rows;
    };
    // The rows run in order and each starts from the screen the row before left. The first mode 0
    // row follows mode 12 and gets 80x25 in font 16; the last follows mode 13's 40 columns and
    // gets 40x25 in font 17. Text pages give width and height in cells, with 16 bits per cell.
    const Case cases[] = {
        {1, 320, 200, 2, 8, 40, 25},   {2, 640, 200, 1, 8, 80, 25},   {7, 320, 200, 4, 8, 40, 25},
        {8, 640, 200, 4, 8, 80, 25},   {9, 640, 350, 4, 14, 80, 25},  {10, 640, 350, 2, 14, 80, 25},
        {11, 640, 480, 1, 16, 80, 30}, {12, 640, 480, 4, 16, 80, 30}, {0, 80, 25, 16, 16, 80, 25},
        {13, 320, 200, 8, 8, 40, 25},  {0, 40, 25, 16, 17, 40, 25},
    };
    for (const Case& c : cases) {
        screen(c.mode);
        ASSERT_EQ(take_error(), 0) << "mode " << c.mode;
        const ImageRecord& p = page(0);
        EXPECT_EQ(p.compat_mode, c.mode);
        EXPECT_EQ(p.width, c.width) << "mode " << c.mode;
        EXPECT_EQ(p.height, c.height) << "mode " << c.mode;
        EXPECT_EQ(p.bits_per_pixel, c.bits) << "mode " << c.mode;
        EXPECT_EQ(p.font, c.font) << "mode " << c.mode;
        EXPECT_EQ(image_text_columns(p), c.columns) << "mode " << c.mode;
        EXPECT_EQ(image_text_rows(p), c.rows) << "mode " << c.mode;
        EXPECT_EQ(p.text_bottom, c.rows - 1) << "mode " << c.mode;
        // Only mode 0 builds all eight pages at once; every other mode starts with page 0 alone,
        // and ensure_page adds further pages when they are asked for.
        EXPECT_EQ(page_table.size, c.mode == 0 ? 8 : 1) << "mode " << c.mode;
        EXPECT_EQ(active_page_number, 0);
    }
}

TEST_F(ScreenModes, ModeThirteenLivesInVideoMemoryCleared) {
    // 64000 bytes is 320x200 at one byte per pixel; filling them with a non-zero byte first shows
    // that mode 13 clears its buffer rather than finding it already zero.
    std::memset(low_memory + 0xA0000, 0x5A, 64000);
    screen(13);
    EXPECT_EQ(video_address(page(0)), 0xA0000);
    // A clear PIXELS_OWNED flag goes with a buffer inside LowMemory; page(1) goes through
    // ensure_page, which makes that page here.
    EXPECT_EQ(page(0).image_flags & PIXELS_OWNED, 0u);
    for (uint32_t i = 0; i < 64000; ++i)
        ASSERT_EQ(low_memory[0xA0000 + i], 0) << i;
    EXPECT_EQ(video_address(page(1)), -1) << "further pages own their buffers";
}

TEST_F(ScreenModes, ModesThatDoNotExistFailWithIllegalFunctionCall) {
    const int32_t slot = page_table.slots[0];
    // Mode 0 aside, none of these is a screen mode, including 32 and 256, which create_image does
    // take as image modes; each fails without touching page 0.
    for (int32_t mode : {3, 4, 5, 6, 14, 32, 256, INT_MAX}) {
        screen(mode);
        EXPECT_EQ(take_error(), 5) << "mode " << mode;
        EXPECT_EQ(page_table.slots[0], slot) << "mode " << mode;
        EXPECT_EQ(page(0).compat_mode, 0) << "mode " << mode;
    }
}

TEST_F(ScreenModes, NegativeModesNamingNoImageFailWithInvalidHandle) {
    // A negative mode is read as an image handle. The handle of a freed image is reused here so
    // that a slot that once held an image is refused too.
    const ImageHandle freed = create_image(2, 2, 13, GIVEN);
    free_image(freed, GIVEN);
    for (int32_t mode : {-1, freed, -100000, INT_MIN}) {
        screen(mode);
        EXPECT_EQ(take_error(), 258) << "mode " << mode;
        EXPECT_EQ(page(0).compat_mode, 0) << "mode " << mode;
    }
}

TEST_F(ScreenModes, ANegativeModeMakesThatImagePageZeroUntilTheNextModeChange) {
    const ImageHandle handle = create_image(320, 240, 256, GIVEN);
    screen(handle);
    EXPECT_EQ(take_error(), 0);
    // Slots hold the negated handle, so page 0 is now the borrowed image itself and the
    // destination reports that same handle.
    EXPECT_EQ(page_table.slots[0], -handle);
    EXPECT_EQ(borrowed_page0, 1);
    EXPECT_EQ(get_dest(), handle);
    EXPECT_EQ(page(1).width, 320) << "further pages take its shape";
    EXPECT_EQ(page(1).palette, image(handle).palette);
    screen(handle);
    EXPECT_EQ(page_table.slots[0], -handle) << "already page 0: nothing changes";
    // The next real mode change hands the image back: it stays valid, loses SCREEN_PAGE and the
    // borrowed flag drops to 0.
    screen(12);
    EXPECT_EQ(image(handle).valid, 1) << "the borrowed image survives";
    EXPECT_EQ(image(handle).image_flags & SCREEN_PAGE, 0u);
    EXPECT_EQ(borrowed_page0, 0);
}

TEST_F(ScreenModes, OtherScreenPagesCannotBecomePageZero) {
    screen(12);
    // Negating a slot gives that page's handle; page 0's own handle is accepted as a no-op, while
    // page 1's is refused with 5.
    screen(-page_table.slots[0]);
    EXPECT_EQ(take_error(), 0) << "page 0 itself changes nothing";
    ensure_page(1);
    screen(-page_table.slots[1]);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(ScreenModes, ImagesSurviveModeChanges) {
    const ImageHandle handle = create_image(5, 5, 13, GIVEN);
    screen(12);
    screen(0);
    EXPECT_EQ(image(handle).valid, 1);
    EXPECT_EQ(image(handle).width, 5);
}

TEST_F(ScreenModes, AnActivePageIsAlsoTheVisualPageUnlessOneIsGiven) {
    screen(12);
    // With only the active page given, the display follows it to page 1 as well.
    set_screen_mode(0, 0, 1, 0, 0, SCREEN_ACTIVE_PAGE_GIVEN);
    EXPECT_EQ(write_page.slot, page_table.slots[1]);
    EXPECT_EQ(source_image.slot, page_table.slots[1]);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[1]);
    EXPECT_EQ(active_page_number, 1);
    // With both flags, visual page 0 is given explicitly, so the display stays on page 0 while
    // writing moves to page 2.
    set_screen_mode(0, 0, 2, 0, 0, ACTIVE_AND_VISUAL);
    EXPECT_EQ(write_page.slot, page_table.slots[2]);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[0]);
}

TEST_F(ScreenModes, SwitchingPagesKeepsContentsAndResetsTheWritePage) {
    screen(12);
    page(0).pixels[10] = 7;
    page(1).pixels[10] = 3;
    // The reference is kept across the switch and read afterwards, so the switch changes page 1's
    // record in place instead of replacing it.
    ImageRecord& page1 = page(1);
    page1.fg = 4;
    page1.bg = 2;
    page1.cursor_row = 12;
    page1.text_bottom = 5;
    page1.view_x2 = 5;
    page(0).view_x2 = 77;
    set_screen_mode(0, 0, 1, 0, 0, SCREEN_ACTIVE_PAGE_GIVEN);
    EXPECT_EQ(page(0).pixels[10], 7);
    EXPECT_EQ(page(1).pixels[10], 3);
    // The switch resets the colours to 15 on 0 and the text window to rows 1-29; cursor row 12
    // fits inside 30 rows and stays.
    EXPECT_EQ(page1.fg, 15);
    EXPECT_EQ(page1.bg, 0u);
    EXPECT_EQ(page1.cursor_row, 12) << "the cursor stays while it is on the page";
    EXPECT_EQ(page1.text_top, 1);
    EXPECT_EQ(page1.text_bottom, 29);
    EXPECT_EQ(page1.view_x2, 77) << "the graphics state comes from the page active before";
}

TEST_F(ScreenModes, AVisualPageSwitchResetsTheWritePagesColours) {
    screen(12);
    page(0).fg = 4;
    set_screen_mode(0, 0, 0, 1, 0, SCREEN_VISUAL_PAGE_GIVEN);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[1]);
    EXPECT_EQ(write_page.slot, page_table.slots[0]);
    // Only the visual page moved, yet the write page's foreground still goes back to 15.
    EXPECT_EQ(page(0).fg, 15);
}

TEST_F(ScreenModes, NegativePageNumbersFailAndChangeNothing) {
    screen(12);
    struct Case {
        int32_t active, visual, presence;
    };
    const Case cases[] = {{-1, 0, SCREEN_ACTIVE_PAGE_GIVEN},
                          {0, -1, SCREEN_VISUAL_PAGE_GIVEN},
                          {1, -3, ACTIVE_AND_VISUAL},
                          {-2, 1, ACTIVE_AND_VISUAL}};
    for (const Case& c : cases) {
        set_screen_mode(0, 0, c.active, c.visual, 0, c.presence);
        EXPECT_EQ(take_error(), 5) << c.active << "," << c.visual;
        // Even in the cases that give a valid active page 1, no page is made, so the page numbers
        // are checked before any page is built.
        EXPECT_EQ(page_table.size, 1) << "no page was made";
    }
}

TEST_F(ScreenModes, AModeChangeWithPagesSelectsThemOnTheNewScreen) {
    // The page numbers apply to the new mode 9 screen, so page 1 is built as a mode 9 page.
    set_screen_mode(9, 0, 1, 0, 0, SCREEN_MODE_GIVEN | ACTIVE_AND_VISUAL);
    EXPECT_EQ(page(0).compat_mode, 9);
    EXPECT_EQ(write_page.slot, page_table.slots[1]);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[0]);
    EXPECT_EQ(page(1).compat_mode, 9);
}

TEST_F(ScreenModes, TallTextPermissionLastsOnlyWhileModeZeroIsRequestedAlone) {
    screen(0);
    EXPECT_EQ(auto_tall_text, 1);
    // Adding the active-page flag to mode 0 is enough to drop the permission.
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN | SCREEN_ACTIVE_PAGE_GIVEN);
    EXPECT_EQ(auto_tall_text, 0);
    auto_tall_text = 1;
    screen(3);
    take_error();
    EXPECT_EQ(auto_tall_text, 0) << "cleared even by a failing call";
}

TEST_F(ScreenModes, ModeChangesSkipTheHandshakeBeforeTheThreadsRun) {
    threads_started = 0;
    screen(12);
    EXPECT_EQ(display_handshake.load(), HANDSHAKE_IDLE);
    threads_started = 1;
    auto_display = 0;
    // With the threads marked as running but auto_display off, the change still completes with no
    // composer answering, and the handshake stays idle.
    screen(0);
    EXPECT_EQ(display_handshake.load(), HANDSHAKE_IDLE);
    EXPECT_EQ(page(0).compat_mode, 0);
}

// A stand-in composer reads the whole display page in every frame, as frame composition
// will. Rebuilds free and replace pages while it runs; were one to free a page inside a
// frame, AddressSanitizer would see a read of freed memory and ThreadSanitizer a race
// between the free and the read.
TEST_F(ScreenModes, RebuildsNeverFreeAPageWhileTheComposerIsInsideAFrame) {
    // With both flags set, each rebuild goes through the handshake, which the thread below
    // answers.
    threads_started = 1;
    auto_display = 1;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> frames{0};
    std::thread composer([&] {
        uint64_t sum = 0;
        while (!stop.load()) {
            // A false answer means a rebuild holds or has just been granted the display, so
            // nothing is read until the request ends.
            if (!display_handshake_answer()) continue;
            const ImageRecord* shown = display_page.load(std::memory_order_acquire);
            // Reads every 61st byte of the shown page plus its palette entry, font and cursor row,
            // so a page freed mid-frame would be touched.
            const size_t bytes = size_t{shown->width} * shown->height * shown->bytes_per_pixel;
            for (size_t i = 0; i < bytes; i += 61)
                sum += shown->pixels[i];
            if (shown->palette != nullptr) sum += shown->palette[15];
            sum += static_cast<uint64_t>(shown->font + shown->cursor_row);
            frames.fetch_add(1);
            // Grants at once any request raised while the frame was being read.
            display_handshake_answer();
        }
        EXPECT_NE(sum, 1u);  // keeps the reads
    });
    // Every mode is visited, then width, font, page copy and page switch calls, each a path that
    // frees or replaces pages while the composer runs.
    const int32_t modes[] = {12, 13, 0, 9, 1, 10, 2, 11, 7, 8, 12, 0};
    for (int round = 0; round < 3; ++round) {
        for (int32_t mode : modes)
            screen(mode);
        set_width(0, 80, 50, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
        set_width(0, 40, 25, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
        set_font(17, 0, OMITTED);
        screen(12);
        set_width(0, 80, 60, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
        copy_page(0, 1);
        set_screen_mode(0, 0, 1, 1, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
    }
    // The rebuilds have all finished, so the handshake is idle and the composer keeps composing
    // until ten frames are counted.
    while (frames.load() < 10)
        std::this_thread::yield();
    stop = true;
    composer.join();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page(0).compat_mode, 12);
    EXPECT_EQ(display_handshake.load(), HANDSHAKE_IDLE) << "released after the rebuild";
    EXPECT_EQ(previous_frame_valid.load(), 0);
}

TEST(ScreenHandshake, ComposerGrantsARequestAndComposesNothingUntilItEnds) {
    // A pending request is granted on the first answer, and false means no frame may be composed.
    display_handshake = HANDSHAKE_REQUESTED;
    EXPECT_FALSE(display_handshake_answer());
    EXPECT_EQ(display_handshake.load(), HANDSHAKE_GRANTED);
    EXPECT_FALSE(display_handshake_answer()) << "still granted: nothing may be composed";
    display_handshake = HANDSHAKE_IDLE;
    // Only once the rebuilder sets the handshake back to idle does the answer become true again.
    EXPECT_TRUE(display_handshake_answer());
}

// ---------------------------------------------------------------------------------------
// Whole-process paths
// ---------------------------------------------------------------------------------------

SCENARIO(mode_change_with_threads_running) {
    // run_runtime runs the body with the runtime's threads started; "rebuilt" shows that the
    // handshake went back to idle after both rebuilds.
    run_runtime([](int32_t) {
        set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
        set_width(0, 80, 60, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
        set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
        scenario_say(display_handshake.load() == HANDSHAKE_IDLE ? "rebuilt" : "still held");
        end_program();
    });
}

SCENARIO(rebuild_waiting_at_exit_parks) {
    reset_core_state();
    screen_start_up();
    threads_started = 1;
    // The exit has begun before the rebuild starts on another thread, so the rebuild gets no
    // grant.
    exit_in_progress = 1;
    platform_start_thread([] {
        set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
        scenario_say("rebuild went on without a grant");
    });
    // Waits for bit 0 of thread_exit_acks, then exits on its own; the rebuild thread's line must
    // never print.
    while ((thread_exit_acks.load() & 1) == 0)
        platform_sleep_ms(1);
    scenario_say("parked");
    platform_exit(0);
}

TEST(ScreenModesProcess, ModeChangesWithTheThreadsRunningAreGrantedAndEnd) {
    ChildResult result = run_scenario("mode_change_with_threads_running");
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("rebuilt"), std::string::npos) << result.output;
}

TEST(ScreenModesProcess, ARebuildWaitingWhenTheExitBeginsParksTheProgramThread) {
    ChildResult result = run_scenario("rebuild_waiting_at_exit_parks");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("parked"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("without a grant"), std::string::npos) << result.output;
}

// ---------------------------------------------------------------------------------------
// Page copies
// ---------------------------------------------------------------------------------------

TEST_F(PageCopy, PageZeroToOneInModeTwelveSavesTheScreenAndCopiesBack) {
    screen(12);
    for (int32_t i = 0; i < 640 * 480; ++i)
        page(0).pixels[i] = static_cast<uint8_t>(i % 16);
    page(0).cursor_row = 9;
    copy_page(0, 1);
    EXPECT_EQ(take_error(), 0);
    ASSERT_EQ(page_table.size, 2);
    const ImageRecord& saved = page(1);
    EXPECT_EQ(saved.image_flags & SCREEN_PAGE, SCREEN_PAGE);
    EXPECT_EQ(saved.palette, page(0).palette);
    EXPECT_EQ(std::memcmp(saved.pixels, page(0).pixels, 640 * 480), 0);
    // Page 1 is new and keeps its own state; cursor row 1 is the default.
    EXPECT_EQ(saved.cursor_row, 1) << "only the pixels are copied";
    std::memset(page(0).pixels, 0, 640 * 480);
    copy_page(1, 0);
    EXPECT_EQ(page(0).pixels[17], 1);
    // The last index is 307199, which is 16 x 19199 + 15, so it must hold 15; pixel 17 holds 17 %
    // 16 = 1.
    EXPECT_EQ(page(0).pixels[640 * 480 - 1], (640 * 480 - 1) % 16);
}

TEST_F(PageCopy, FourBitPagesCopyIntoEightBitImagesButNotBack) {
    screen(12);
    page(0).pixels[5] = 12;
    const ImageHandle wide = create_image(640, 480, 256, GIVEN);
    copy_page(0, wide);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(image(wide).pixels[5], 12);
    copy_page(wide, 0);
    // An eight-bit image can hold values that a four-bit page cannot, so that direction is
    // refused.
    EXPECT_EQ(take_error(), 5);
}

TEST_F(PageCopy, MismatchedShapesAndBadHandlesFailWithIllegalFunctionCall) {
    screen(12);
    const ImageHandle narrow = create_image(320, 480, 12, GIVEN);
    const ImageHandle deep = create_image(640, 480, 32, GIVEN);
    const ImageHandle text = create_image(640, 480, 0, GIVEN);
    struct Case {
        ImageHandle source, destination;
    };
    // Each pair breaks one rule: width, bits per pixel, a text image, or a handle that names no
    // image.
    const Case cases[] = {{0, narrow}, {narrow, 0}, {0, deep}, {deep, 0},
                          {0, text},   {0, -1},     {-1, 0},   {INT_MIN, 0}};
    for (const Case& c : cases) {
        copy_page(c.source, c.destination);
        EXPECT_EQ(take_error(), 5) << c.source << " -> " << c.destination;
    }
}

TEST_F(PageCopy, CopyingAPageOntoItselfDoesNothing) {
    screen(12);
    // Page 0's own handle as the destination.
    copy_page(0, -page_table.slots[0]);
    EXPECT_EQ(take_error(), 0);
}
