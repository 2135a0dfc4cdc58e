// The program's end statement: the closing prompt on the bottom row, a key typed after it,
// then the exit sequence.
#include "runtime/core/lifecycle.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/thread.h"
#include "runtime/process/memory_report.h"
#include "runtime/process/process.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"

void show_closing_prompt() {
    // The prompt goes to the page on view, in a text window of its bottom row alone: the
    // empty line scrolls that one row and so clears it, whatever the program left there.
    set_dest(-display_page_slot.load(std::memory_order_acquire));
    const int32_t rows = image_text_rows(*write_page.image);
    set_text_window(rows, rows, GIVEN);
    print_string(shared_empty_string, WITH_LINE_END);
    StrDesc* prompt = string_from_cstring("Press any key to continue");
    print_string(prompt, WITHOUT_LINE_END);
    string_free(prompt);
}

namespace {

// Takes one key from the keyboard buffer; false when it was empty.
bool take_key() {
    StrDesc* key = read_key();
    const bool taken = key->length != 0;
    string_free(key);
    return taken;
}

}  // namespace

void end_program() {
    close_all_files();
    program_handles_close.store(0, std::memory_order_release);
    show_closing_prompt();
    write_memory_report_if_asked();
    // Keys typed before the prompt appeared do not answer it.
    while (take_key()) {
        platform_sleep_ms(0);
    }
    auto_display.store(1, std::memory_order_release);
    // Without a window nothing can answer the prompt, and waiting would keep the process
    // for good; the end then follows the prompt at once.
    while (keyboard_absent.load(std::memory_order_acquire) == 0) {
        platform_sleep_ms(0);
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
        if (take_key()) break;
    }
    stop_requested.store(1, std::memory_order_release);
    park_program_thread();
}
