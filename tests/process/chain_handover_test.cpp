/*
 * Tests chain_handover_check, which at start-up looks for the chain tag at the end of the command
 * line, strips it with its separator, reads the named hand-over file, and restores the sender's
 * working directory and screen from it. HandoverFile writes such files field by field into
 * chain007.tmp: a lead word, the directory length and bytes, tagged records for screen mode,
 * screen image, text grid, font, pages, palette and page pixels with settings, and an end tag with
 * a tail word. The fixture switches into a scratch directory for each test and back on teardown,
 * so the file and any directory the check enters stay inside it. Each test then checks the error
 * taken, the command line left, whether the file is still there, and the page table and the write
 * and display pages.
 */
#include "runtime/process/chain_handover.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/files/file_statements.h"
#include "runtime/files/streams.h"
#include "runtime/process/process.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// TAG ends in 007.tmp, and the tests expect a line ending in TAG to make the check read and delete
// FILE_NAME in the current directory.
const std::string FILE_NAME = "chain007.tmp";
const std::string TAG = std::string(CHAIN_TAG) + "007.tmp";

// A hand-over file built field by field, little-endian as the format asks.
class HandoverFile {
public:
    // Appends the value's four bytes in the host's own byte order through bytes.
    HandoverFile& word(int32_t value) { return bytes(&value, sizeof(value)); }
    HandoverFile& bytes(const void* data, size_t size) {
        const auto* first = static_cast<const uint8_t*>(data);
        data_.insert(data_.end(), first, first + size);
        return *this;
    }
    // The lead word and the sender's directory.
    HandoverFile& start(const std::string& directory) {
        // The length is written as given with no terminating zero; a forged length such as -1 is
        // written by calling word directly instead.
        word(512).word(static_cast<int32_t>(directory.size()));
        return bytes(directory.data(), directory.size());
    }
    HandoverFile& page(int32_t number, const std::vector<uint8_t>& pixels,
                       const HandoverImageSettings& settings) {
        // No length is written before the pixels or the settings, so each test sizes the pixel
        // vector to the page's width times height times bytes per pixel, for example 32 * 16 for a
        // 32x16 mode 13 page.
        word(HANDOVER_PAGE).word(number).bytes(pixels.data(), pixels.size());
        return bytes(&settings, sizeof(settings));
    }
    // The end tag and the tail word.
    HandoverFile& finish() { return word(HANDOVER_END).word(0); }

    const std::vector<uint8_t>& data() const { return data_; }
    // By default the whole file is written; a smaller length writes only that prefix, and trunc
    // drops whatever an earlier case left.
    void write(size_t length = std::numeric_limits<size_t>::max()) const {
        std::ofstream out(FILE_NAME, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data_.data()),
                  static_cast<std::streamsize>(std::min(length, data_.size())));
    }

private:
    std::vector<uint8_t> data_;
};

// The size_t cast comes before the multiplication so the count cannot overflow int; a 200x160 page
// at 4 bytes per pixel gives 128000 bytes.
std::vector<uint8_t> pixels_of(const ImageRecord& image) {
    return {image.pixels,
            image.pixels + static_cast<size_t>(image.width) * image.height * image.bytes_per_pixel};
}

// Compares raw bytes, so padding and the exact bits of floating fields count, matching a
// byte-for-byte copy of the settings.
bool same_settings(const HandoverImageSettings& a, const HandoverImageSettings& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Counts valid images that are not screen pages, from slot 2 up to handed_out, so images a record
// replaced but did not free show up here.
int32_t program_images() {
    int32_t count = 0;
    for (int32_t slot = 2; slot < image_table.handed_out; ++slot) {
        const ImageRecord& image = *image_at(slot);
        if (image.valid != 0 && (image.image_flags & SCREEN_PAGE) == 0) ++count;
    }
    return count;
}

class ChainHandover : public ScreenTest {
protected:
    void SetUp() override {
        // The base setup runs first; the working directory then moves into the scratch directory
        // so FILE_NAME and every relative path land there.
        ScreenTest::SetUp();
        home_ = fs::current_path();
        ASSERT_TRUE(scratch_directory_.ok());
        scratch_ = scratch_directory_.path();
        fs::current_path(scratch_);
        // An empty command line, so no tag from an earlier test is still present.
        set_command_line("");
    }
    void TearDown() override {
        // The original directory comes back before the base teardown, since a successful check
        // changes into the sender's directory.
        fs::current_path(home_);
        ScreenTest::TearDown();
    }

    // The command line as the process arguments after the program name would give it.
    static void set_command_line(std::string text) {
        // Builds the argument vector of a program name and one argument; text is taken by value so
        // data() gives a writable pointer.
        char program[] = "gravewick";
        char* argv[] = {program, text.data()};
        command_line_build(2, argv);
    }
    static std::string command_line_text() { return string_copy_of(command_line()); }

    // Runs the check on a command line of the tag alone.
    static void check_with_tag() {
        set_command_line(TAG);
        chain_handover_check();
    }

    // The settings of a fresh image of that shape, as a sender that changed nothing has.
    static HandoverImageSettings fresh_settings(int32_t width, int32_t height, int32_t mode) {
        // Looks the image up by its negated handle, copies its settings, then frees it so
        // program_images is not affected by the probe.
        const ImageHandle image = create_image(width, height, mode, GIVEN);
        const HandoverImageSettings settings = handover_settings_of(*image_at(-image));
        free_image(image, GIVEN);
        return settings;
    }

    fs::path home_;
    ScratchDirectory scratch_directory_{"gravewick-handover"};
    fs::path scratch_;
};

// ---------------------------------------------------------------------------------------
// The command-line tag
// ---------------------------------------------------------------------------------------

TEST_F(ChainHandover, TheTagAndItsSeparatorLeaveTheCommandLineAndTheFileIsDeleted) {
    struct Case {
        const char* what;
        std::string line;
        std::string left;
    };
    const Case cases[] = {
        {"the tag alone", TAG, ""},
        {"five characters and a space", "abcde " + TAG, "abcde"},
        {"several arguments", "a b  c " + TAG, "a b  c"},
        {"no space: the character before the tag counts as the separator", "ab" + TAG, "a"},
        {"one character before the tag", "x" + TAG, ""},
    };
    for (const Case& c : cases) {
        // A fresh file for every case, because each successful check deletes it.
        HandoverFile().start(scratch_.string()).finish().write();
        set_command_line(c.line);
        chain_handover_check();
        EXPECT_EQ(take_error(), 0) << c.what;
        EXPECT_EQ(command_line_text(), c.left) << c.what;
        EXPECT_FALSE(fs::exists(FILE_NAME)) << c.what;
    }
}

TEST_F(ChainHandover, ACommandLineWithoutTheExactTagIsLeftAloneAndNoFileIsOpened) {
    struct Case {
        std::string what;
        std::string line;
    };
    std::vector<Case> cases = {
        {"upper-case extension", std::string(CHAIN_TAG) + "007.TMP"},
        {"another extension", std::string(CHAIN_TAG) + "007.tmq"},
        {"one character short", TAG.substr(1)},
        {"the tag without its file name", std::string(CHAIN_TAG)},
        {"empty", ""},
    };
    // Offset 4 skips "run "; flipping bit 0x20 of one tag character makes the line differ from the
    // tag at exactly that position.
    for (int32_t at = 0; at < CHAIN_TAG_LENGTH; ++at) {
        std::string line = "run " + TAG;
        line[4 + at] = static_cast<char>(line[4 + at] ^ 0x20);
        cases.push_back({"tag character " + std::to_string(at) + " differs", line});
    }
    // Were the file opened, the screen would change to mode 13 and the file would go.
    HandoverFile().start(scratch_.string()).word(HANDOVER_SCREEN_MODE).word(13).finish().write();
    for (const Case& c : cases) {
        set_command_line(c.line);
        chain_handover_check();
        EXPECT_EQ(take_error(), 0) << c.what;
        EXPECT_EQ(command_line_text(), c.line) << c.what;
        EXPECT_TRUE(fs::exists(FILE_NAME)) << c.what;
        EXPECT_EQ(page(0).compat_mode, 0) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// The directory and the file
// ---------------------------------------------------------------------------------------

TEST_F(ChainHandover, AnEndTagRightAfterTheDirectoryRestoresNothingButTheDirectory) {
    fs::create_directory("sender");
    // The slot, the cursor row of 12 and the cells are taken beforehand; an end tag straight after
    // the directory must leave all three as they were.
    const int32_t page0 = page_table.slots[0];
    page(0).cursor_row = 12;
    const std::vector<uint8_t> cells = pixels_of(page(0));
    HandoverFile().start((scratch_ / "sender").string()).finish().write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(fs::current_path(), scratch_ / "sender");
    EXPECT_FALSE(fs::exists(scratch_ / FILE_NAME));
    EXPECT_EQ(page_table.slots[0], page0);
    EXPECT_EQ(page(0).compat_mode, 0);
    EXPECT_EQ(page(0).cursor_row, 12);
    EXPECT_EQ(pixels_of(page(0)), cells);
}

TEST_F(ChainHandover, TheFileIsReadUnderTheNextFreeFileNumberAndClosedAfterwards) {
    StrDesc* other = string_from_cstring("other.txt");
    // Number 1 is taken first, so the check must read its file under number 2 and leave stream 1
    // and its serial untouched.
    open_file(other, FILE_MODE_OUTPUT, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, 1, 0, OMITTED);
    string_free(other);
    ASSERT_EQ(take_error(), 0);
    const int32_t stream = file_stream_of(1);
    const auto* program_stream = stream_record(stream);
    const uint64_t serial = program_stream->serial;
    // A file the sender left damaged still leaves its number free again.
    for (const bool damaged : {false, true}) {
        if (damaged) {
            // A negative directory length, which makes the check fail after it has opened the
            // file.
            HandoverFile().word(512).word(-1).finish().write();
        } else {
            HandoverFile().start(scratch_.string()).finish().write();
        }
        check_with_tag();
        // The damaged file's error is discarded here; only the file numbers are checked.
        take_error();
        EXPECT_EQ(file_stream_of(1), stream) << damaged;
        EXPECT_EQ(stream_record(stream)->serial, serial) << damaged;
        EXPECT_EQ(file_number_state(2), 0) << damaged;
        EXPECT_EQ(free_file_number(), 2) << damaged;
    }
    close_file(0, OMITTED);
}

TEST_F(ChainHandover, TheDirectoryEndsAtItsFirstZeroByte) {
    fs::create_directory("sender");
    // "\0/junk" is six characters, so the zero byte and what follows are part of the written
    // directory; the reader must stop at that zero.
    const std::string directory = (scratch_ / "sender").string() + std::string("\0/junk", 6);
    HandoverFile().start(directory).finish().write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(fs::current_path(), scratch_ / "sender");
}

TEST_F(ChainHandover, FileAndDirectoryFailuresRaiseTheirStatementsErrors) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int32_t error;
        bool file_left;
    };
    const std::string scratch = scratch_.string();
    // file_left tells whether the check deleted the file: it does when the directory is missing or
    // empty, but not for a negative length or when the name is a directory.
    const Case cases[] = {
        {"a missing file", [] {}, 53, false},
        {"a directory that does not exist",
         [&] { HandoverFile().start(scratch + "/nowhere").finish().write(); }, 76, false},
        {"an empty directory", [] { HandoverFile().start("").finish().write(); }, 76, false},
        {"a negative directory length", [] { HandoverFile().word(512).word(-1).finish().write(); },
         5, true},
        {"a name that is a directory", [] { fs::create_directory(FILE_NAME); }, 70, true},
    };
    for (const Case& c : cases) {
        c.prepare();
        // "keep " shows the tag is stripped from the command line even when the check fails.
        set_command_line("keep " + TAG);
        chain_handover_check();
        EXPECT_EQ(take_error(), c.error) << c.what;
        EXPECT_EQ(command_line_text(), "keep") << c.what;
        EXPECT_EQ(fs::current_path(), scratch_) << c.what;
        EXPECT_EQ(fs::exists(FILE_NAME), c.file_left) << c.what;
        // remove_all, because one case made FILE_NAME a directory.
        fs::remove_all(FILE_NAME);
    }
}

// ---------------------------------------------------------------------------------------
// Screen records
// ---------------------------------------------------------------------------------------

TEST_F(ChainHandover, AScreenImageRecordFirstRestoresAScreenOfThatSizeAndMode) {
    struct Case {
        int32_t mode, width, height;
    };
    // The cases include text mode 0 and a 1x1 image, the smallest shape.
    const Case cases[] = {{256, 100, 50}, {13, 64, 32}, {32, 40, 30}, {0, 60, 20}, {12, 1, 1}};
    for (const Case& c : cases) {
        HandoverFile()
            .start(scratch_.string())
            .word(HANDOVER_SCREEN_IMAGE)
            .word(c.mode)
            .word(c.width)
            .word(c.height)
            .finish()
            .write();
        check_with_tag();
        EXPECT_EQ(take_error(), 0) << "mode " << c.mode;
        const ImageRecord& screen = page(0);
        EXPECT_EQ(screen.compat_mode, c.mode) << "mode " << c.mode;
        EXPECT_EQ(screen.width, c.width) << "mode " << c.mode;
        EXPECT_EQ(screen.height, c.height) << "mode " << c.mode;
        // After the record both the write page and the display page point at slot 0.
        EXPECT_EQ(borrowed_page0, 1) << "mode " << c.mode;
        EXPECT_EQ(write_page.slot, page_table.slots[0]) << "mode " << c.mode;
        EXPECT_EQ(display_page_slot.load(), page_table.slots[0]) << "mode " << c.mode;
    }
}

TEST_F(ChainHandover, AnImageReplacedByALaterRecordIsFreed) {
    HandoverFile file;
    file.start(scratch_.string());
    // Three screen image records with widths 32, 33 and 34, then a mode record; if each replaced
    // image is freed, no program image remains.
    for (int32_t i = 0; i < 3; ++i)
        file.word(HANDOVER_SCREEN_IMAGE).word(13).word(32 + i).word(16);
    file.word(HANDOVER_SCREEN_MODE).word(12).finish().write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page(0).compat_mode, 12);
    EXPECT_EQ(program_images(), 0);
}

TEST_F(ChainHandover, ATextGridRecordSetsTheTextScreen) {
    HandoverFile()
        .start(scratch_.string())
        .word(HANDOVER_TEXT_GRID)
        .word(80)
        .word(50)
        .finish()
        .write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page(0).width, 80);
    EXPECT_EQ(page(0).height, 50);
    EXPECT_EQ(page(0).font, 8);
}

TEST_F(ChainHandover, AFontRecordSelectsTheScreenFont) {
    HandoverFile()
        .start(scratch_.string())
        .word(HANDOVER_SCREEN_MODE)
        .word(12)
        .word(HANDOVER_FONT)
        .word(8)
        .finish()
        .write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page(0).font, 8);
    // With the 8-row font a 480-line mode 12 screen holds 480 / 8 = 60 text rows.
    EXPECT_EQ(image_text_rows(page(0)), 60);
}

TEST_F(ChainHandover, APagesRecordSelectsTheActiveAndVisualPages) {
    // Active page 3 and visual page 5 must both exist afterwards, so the record brings those pages
    // into being.
    HandoverFile().start(scratch_.string()).word(HANDOVER_PAGES).word(3).word(5).finish().write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(write_page.slot, page_table.slots[3]);
    EXPECT_EQ(active_page_number, 3);
    EXPECT_EQ(display_page_slot.load(), page_table.slots[5]);
}

TEST_F(ChainHandover, APaletteRecordSetsEveryEntryOfTheScreen) {
    HandoverFile file;
    file.start(scratch_.string()).word(HANDOVER_SCREEN_MODE).word(13).word(HANDOVER_PALETTE);
    for (int32_t i = 0; i < PALETTE_ENTRIES; ++i)
        file.word(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(i) * 0x010203));
    file.finish().write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    const uint32_t* palette = page(0).palette;
    for (int32_t i = 0; i < PALETTE_ENTRIES; ++i)
        ASSERT_EQ(palette[i], 0x80000000u | static_cast<uint32_t>(i) * 0x010203) << "entry " << i;
}

// What a sender holding a screen writes, and what the receiver must show afterwards: the
// screen is built and changed through the statements, written out page by page, the
// runtime is brought up afresh, and the check must restore every page exactly.
TEST_F(ChainHandover, PageRecordsRestoreThePixelsAndSettingsOfEverySenderPage) {
    struct Case {
        const char* what;
        std::function<void(HandoverFile&)> build_screen;
    };
    const Case cases[] = {
        {"a mode 12 screen of two pages",
         [](HandoverFile& file) {
             screen(12);
             ensure_page(1);
             file.word(HANDOVER_SCREEN_MODE).word(12);
         }},
        {"an 80x50 text screen",
         [](HandoverFile& file) {
             set_width(WIDTH_DEVICE_SCREEN, 80, 50, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
             file.word(HANDOVER_TEXT_GRID).word(80).word(50);
         }},
        {"a 32-bit image as the screen",
         [](HandoverFile& file) {
             set_screen_mode(create_image(200, 160, 32, GIVEN), 0, 0, 0, 0, SCREEN_MODE_GIVEN);
             file.word(HANDOVER_SCREEN_IMAGE).word(32).word(200).word(160);
         }},
    };
    for (const Case& c : cases) {
        HandoverFile file;
        file.start(scratch_.string());
        c.build_screen(file);
        ASSERT_EQ(take_error(), 0) << c.what;
        std::vector<std::vector<uint8_t>> sent_pixels;
        std::vector<HandoverImageSettings> sent_settings;
        // Walks every page the screen now has, stopping at the first empty slot.
        for (int32_t n = 0; n < page_table.size && page_table.slots[n] != 0; ++n) {
            set_dest(n);
            const bool text = page(n).text_mode != 0;
            // Text pages take foreground 14 + n on background 1, graphics pages 3 on 2; four-byte
            // pages are given no background.
            set_color(text ? 14 + n : 3, text ? 1 : 2, 0,
                      COLOUR_FOREGROUND_GIVEN |
                          (page(n).bytes_per_pixel == 4 ? 0 : COLOUR_BACKGROUND_GIVEN));
            set_text_window(2, 9 + n, GIVEN);
            locate(4 + n, 6, 1, 3, 7, 31);
            ImageRecord& p = page(n);
            if (!text) {
                p.view_x1 = 5;
                p.view_y1 = 6;
                p.view_x2 = 30;
                p.view_y2 = 40;
                p.view_origin_x = 5;
                p.view_origin_y = 6;
                p.coord_mode = 1;
                p.gfx_x = 12.5f;
                p.draw_angle = 90;
            }
            const size_t bytes = pixels_of(p).size();
            // Values are masked to 0..15 so they are valid in every mode tested, and the page
            // number shifts the pattern so pages differ.
            for (size_t i = 0; i < bytes; ++i)
                p.pixels[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(n)) & 0x0F);
            ASSERT_EQ(take_error(), 0) << c.what << " page " << n;
            sent_pixels.push_back(pixels_of(p));
            // Settings are taken after every change above, so the record carries the edited
            // cursor, window and viewport.
            sent_settings.push_back(handover_settings_of(p));
            file.page(n, sent_pixels.back(), sent_settings.back());
        }
        set_dest(0);
        // The pages record points both active and visual pages back at page 0, matching the
        // set_dest(0) just before.
        file.word(HANDOVER_PAGES).word(0).word(0).finish().write();

        // Brings the screen up afresh, so only the file can put the pages back.
        screen_start_up();
        check_with_tag();
        ASSERT_EQ(take_error(), 0) << c.what;
        for (size_t n = 0; n < sent_pixels.size(); ++n) {
            const ImageRecord& p = page(static_cast<int32_t>(n));
            EXPECT_EQ(pixels_of(p), sent_pixels[n]) << c.what << " page " << n;
            EXPECT_TRUE(same_settings(handover_settings_of(p), sent_settings[n]))
                << c.what << " page " << n;
            if (n > 0) {
                // Later pages must share page 0's palette and not own it.
                EXPECT_EQ(p.palette, page(0).palette) << c.what << " page " << n;
                EXPECT_EQ(p.image_flags & PALETTE_OWNED, 0u) << c.what << " page " << n;
            }
        }
    }
}

TEST_F(ChainHandover, AFontAboveThirtyOneIsNotTakenOver) {
    HandoverImageSettings settings = fresh_settings(32, 16, 13);
    settings.font = 40;
    HandoverFile()
        .start(scratch_.string())
        .word(HANDOVER_SCREEN_IMAGE)
        .word(13)
        .word(32)
        .word(16)
        .page(0, std::vector<uint8_t>(32 * 16, 1), settings)
        .finish()
        .write();
    check_with_tag();
    EXPECT_EQ(take_error(), 0);
    // The font of 40 is refused while the rest of the record still applies: the page keeps font 8
    // but takes the pixels of 1.
    EXPECT_EQ(page(0).font, 8);
    EXPECT_EQ(page(0).pixels[0], 1);
}

TEST_F(ChainHandover, SettingsThatThePageCannotHoldAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(HandoverImageSettings&)> spoil;
        int32_t error;
    };
    const float not_a_number = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"another width", [](HandoverImageSettings& s) { s.width = 31; }, 5},
        {"another mode", [](HandoverImageSettings& s) { s.compat_mode = 256; }, 5},
        {"a font that does not exist", [](HandoverImageSettings& s) { s.font = 10; }, 258},
        {"a negative font", [](HandoverImageSettings& s) { s.font = -8; }, 258},
        {"cursor row 0", [](HandoverImageSettings& s) { s.cursor_row = 0; }, 5},
        {"cursor below the page", [](HandoverImageSettings& s) { s.cursor_row = 3; }, 5},
        {"cursor right of the page", [](HandoverImageSettings& s) { s.cursor_col = 5; }, 5},
        {"text window upside down",
         [](HandoverImageSettings& s) {
             s.text_top = 2;
             s.text_bottom = 1;
         },
         5},
        {"text window below the page", [](HandoverImageSettings& s) { s.text_bottom = 3; }, 5},
        {"wrap pending away from the last column",
         [](HandoverImageSettings& s) { s.wrap_pending = 1; }, 5},
        {"wrap pending 3", [](HandoverImageSettings& s) { s.wrap_pending = 3; }, 5},
        {"cursor shape below line 31", [](HandoverImageSettings& s) { s.cursor_stop = 32; }, 5},
        {"cursor visibility 2", [](HandoverImageSettings& s) { s.cursor_visible = 2; }, 5},
        {"foreground beyond the colours", [](HandoverImageSettings& s) { s.fg = 256; }, 5},
        {"background beyond the colours", [](HandoverImageSettings& s) { s.bg = 300; }, 5},
        {"transparent colour beyond the colours",
         [](HandoverImageSettings& s) { s.transparent = 256; }, 5},
        {"print mode 0", [](HandoverImageSettings& s) { s.print_mode = 0; }, 5},
        {"no_blend 2", [](HandoverImageSettings& s) { s.no_blend = 2; }, 5},
        {"viewport past the right edge", [](HandoverImageSettings& s) { s.view_x2 = 32; }, 5},
        {"viewport upside down",
         [](HandoverImageSettings& s) {
             s.view_y1 = 9;
             s.view_y2 = 8;
         },
         5},
        {"viewport origin off its corner", [](HandoverImageSettings& s) { s.view_origin_x = 7; },
         5},
        {"coordinate mode 3", [](HandoverImageSettings& s) { s.coord_mode = 3; }, 5},
        {"window mapping with a zero scale",
         [](HandoverImageSettings& s) {
             s.coord_mode = 2;
             s.window_scale_y = 0;
         },
         5},
        {"graphics cursor not a number",
         [not_a_number](HandoverImageSettings& s) { s.gfx_x = not_a_number; }, 5},
        {"infinite window corner",
         [](HandoverImageSettings& s) { s.window_x2 = std::numeric_limits<float>::infinity(); }, 5},
        {"infinite turtle scale",
         [](HandoverImageSettings& s) { s.draw_scale = std::numeric_limits<double>::infinity(); },
         5},
    };
    // A 32x16 mode 13 page has 4 columns and 2 rows of text.
    const HandoverImageSettings fresh = fresh_settings(32, 16, 13);
    // Each case starts from a copy of the fresh settings, so exactly one field is spoilt.
    for (const Case& c : cases) {
        HandoverImageSettings spoilt = fresh;
        c.spoil(spoilt);
        HandoverFile()
            .start(scratch_.string())
            .word(HANDOVER_SCREEN_IMAGE)
            .word(13)
            .word(32)
            .word(16)
            .page(0, std::vector<uint8_t>(32 * 16, 9), spoilt)
            .finish()
            .write();
        check_with_tag();
        EXPECT_EQ(take_error(), c.error) << c.what;
        // The record carries pixels of 9, yet the page must still be all zero: a refused record
        // changes neither pixels nor settings.
        EXPECT_EQ(pixels_of(page(0)), std::vector<uint8_t>(32 * 16, 0)) << c.what;
        EXPECT_TRUE(same_settings(handover_settings_of(page(0)), fresh)) << c.what;
        fs::remove(FILE_NAME);
    }
}

TEST_F(ChainHandover, RecordsBeyondWhatASenderCouldHaveWrittenAreRefused) {
    struct Case {
        const char* what;
        std::function<void(HandoverFile&)> records;
        int32_t error;
    };
    // A 640x480 mode 12 page, matching the mode record every file below starts with.
    const HandoverImageSettings settings = fresh_settings(640, 480, 12);
    const Case cases[] = {
        {"a negative page record",
         [&](HandoverFile& f) { f.page(-1, std::vector<uint8_t>(640 * 480), settings); }, 5},
        {"a page record beyond the page limit",
         [&](HandoverFile& f) {
             f.page(HANDOVER_PAGE_LIMIT, std::vector<uint8_t>(640 * 480), settings);
         },
         5},
        {"an active page never restored",
         [](HandoverFile& f) { f.word(HANDOVER_PAGES).word(4).word(0); }, 5},
        {"a visual page never restored",
         [](HandoverFile& f) { f.word(HANDOVER_PAGES).word(0).word(2); }, 5},
        {"a negative active page", [](HandoverFile& f) { f.word(HANDOVER_PAGES).word(-1).word(0); },
         5},
        {"a text grid wider than any screen",
         [](HandoverFile& f) {
             f.word(HANDOVER_TEXT_GRID).word(HANDOVER_TEXT_GRID_MAX + 1).word(25);
         },
         5},
        {"a text grid taller than any screen",
         [](HandoverFile& f) { f.word(HANDOVER_TEXT_GRID).word(80).word(60000); }, 5},
        // Found by fuzzing: a text image taller than its cursor and text window can count
        // was made the screen with its text window turned negative.
        {"a text screen image taller than its cursor counts",
         [](HandoverFile& f) { f.word(HANDOVER_SCREEN_IMAGE).word(0).word(20).word(63739); }, 258},
    };
    for (const Case& c : cases) {
        HandoverFile file;
        file.start(scratch_.string()).word(HANDOVER_SCREEN_MODE).word(12);
        c.records(file);
        file.finish().write();
        check_with_tag();
        EXPECT_EQ(take_error(), c.error) << c.what;
        // After any refusal only page 0 exists and both the write and display pages are still at
        // slot 0.
        EXPECT_EQ(write_page.slot, page_table.slots[0]) << c.what;
        EXPECT_EQ(display_page_slot.load(), page_table.slots[0]) << c.what;
        EXPECT_EQ(page_table.size, 1) << c.what;
        fs::remove(FILE_NAME);
    }
}

// Every prefix of a whole hand-over file, as a sender that stopped writing early would
// leave it: the check must end with the screen in one piece whatever is missing.
TEST_F(ChainHandover, EveryTruncationOfAFileEndsWithTheScreenInOnePiece) {
    HandoverImageSettings settings = fresh_settings(16, 8, 13);
    // A changed foreground, so a restored page differs from a fresh one.
    settings.fg = 4;
    HandoverFile file;
    file.start(scratch_.string())
        .word(HANDOVER_SCREEN_IMAGE)
        .word(13)
        .word(16)
        .word(8)
        .word(HANDOVER_FONT)
        .word(8)
        .page(0, std::vector<uint8_t>(16 * 8, 3), settings)
        .page(1, std::vector<uint8_t>(16 * 8, 5), settings)
        .word(HANDOVER_PAGES)
        .word(1)
        .word(0)
        .word(HANDOVER_PALETTE);
    for (int32_t i = 0; i < PALETTE_ENTRIES; ++i)
        file.word(i);
    file.finish();
    // Every length from 0, an empty file, through the whole file, each prefix as a new file.
    for (size_t length = 0; length <= file.data().size(); ++length) {
        file.write(length);
        check_with_tag();
        const int32_t error = take_error();
        EXPECT_TRUE(error == 0 || error == 5 || error == 76 || error == 258)
            << length << " bytes: " << error;
        if (length == file.data().size()) {
            EXPECT_EQ(error, 0) << "the whole file";
        }
        ASSERT_NE(page_table.slots[0], 0) << length << " bytes";
        // Both the write and the display page must hold a cursor row and text bottom within their
        // rows; the max with 1 covers a page with no text rows.
        for (const ImageRecord* p : {write_page.image, display_page.load()}) {
            ASSERT_NE(p, nullptr) << length << " bytes";
            EXPECT_GE(p->cursor_row, 1) << length << " bytes";
            EXPECT_LE(p->cursor_row, std::max(image_text_rows(*p), 1)) << length << " bytes";
            EXPECT_LE(p->text_bottom, std::max(image_text_rows(*p), 1)) << length << " bytes";
        }
        // Back to the scratch directory, since a check that got past the directory record may have
        // changed it.
        fs::current_path(scratch_);
        fs::remove(FILE_NAME);
        // The screen and every image are reset so the next length starts from the same state.
        screen(0);
        free_all_images();
        ASSERT_EQ(take_error(), 0) << length << " bytes";
    }
}

}  // namespace
