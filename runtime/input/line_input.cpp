// The input statement's entry: the input variable table, the set-up before the editor
// loop (automatic display, source image, the two copies of the page, the cursor, the
// cleared variables) and the finishing steps after Enter.
#include <atomic>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/line_input.h"
#include "runtime/input/private/line_editor.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/strings.h"

namespace {

// Out of memory for the snapshot of the page and for the scratch page.
constexpr ErrorCode CRITICAL_SNAPSHOT = 516;
constexpr ErrorCode CRITICAL_SCRATCH_PAGE = 517;
constexpr int32_t AUTO_DISPLAY_ONE_MORE_FRAME = -1;
constexpr int32_t AUTO_DISPLAY_WAIT_MS = 1;

// Entries 1 to the highest set; entry 0 is never used. Program thread only.
std::vector<InputVariable> input_variables(1, InputVariable{nullptr, 0});

bool variables_valid(int32_t count) {
    if (count < 1 || count > INPUT_VARIABLE_COUNT_MAX) return false;
    if (static_cast<size_t>(count) >= input_variables.size()) return false;
    for (int32_t n = 1; n <= count; ++n) {
        const InputVariable& variable = input_variables[n];
        if (variable.storage == nullptr || !input_type_word_valid(variable.type_word)) return false;
    }
    return true;
}

// A copy of the write page: a new image of its shape, colours and font with its pixels.
ImageHandle copy_of_write_page(ErrorCode out_of_memory) {
    const ImageRecord& from = *write_page.image;
    const ImageHandle copy = create_image(from.width, from.height, 0, OMITTED);
    if (copy == -1) critical_error(out_of_memory);
    ImageRecord& image = *image_at(-copy);
    const ImageRecord& page = *write_page.image;
    // Text printed on the copy must wrap and scroll as it would on the page.
    image.text_top = page.text_top;
    image.text_bottom = page.text_bottom;
    copy_page(get_dest(), copy);
    return copy;
}

void set_up(LineEditor& editor, int32_t count) {
    editor.variables.assign(input_variables.begin() + 1, input_variables.begin() + 1 + count);
    InputVariable& first = editor.variables[0];
    // A single string variable may ask for the whole line, commas and quotes included.
    if (count == 1 && (first.type_word & INPUT_STRING) != 0 &&
        (first.type_word & INPUT_WHOLE_LINE) != 0) {
        first.type_word = INPUT_WHOLE_LINE_TYPE;
        editor.split = LineSplit::WHOLE_LINE;
    }
    editor.page = get_dest();
    editor.snapshot = copy_of_write_page(CRITICAL_SNAPSHOT);
    editor.scratch = copy_of_write_page(CRITICAL_SCRATCH_PAGE);
    const ImageRecord& page = *write_page.image;
    editor.start_column = page.cursor_col;
    editor.start_row = page.cursor_row;
    editor.start_wrap_pending = page.wrap_pending;
    editor.candidate = string_new(0, NOT_TEMPORARY);
    editor.accepted = string_new(0, NOT_TEMPORARY);
    editor.scratch_character = string_new(1, NOT_TEMPORARY);
    for (const InputVariable& variable : editor.variables)
        clear_input_variable(variable);
}

// Turns automatic display back off the way it was: one more frame is composed first, so
// the finished line shows. Only a composing thread can answer, and none will once the
// process is ending.
void restore_manual_display() {
    if (threads_started.load(std::memory_order_acquire) == 0) {
        auto_display.store(0, std::memory_order_release);
        return;
    }
    auto_display.store(AUTO_DISPLAY_ONE_MORE_FRAME, std::memory_order_release);
    while (auto_display.load(std::memory_order_acquire) != 0 &&
           exit_in_progress.load(std::memory_order_acquire) == 0)
        platform_sleep_ms(AUTO_DISPLAY_WAIT_MS);
}

}  // namespace

void input_variable_set(int32_t index, void* storage, uint32_t type_word) {
    if (error_pending()) return;
    if (index < 1 || index > INPUT_VARIABLE_COUNT_MAX) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (static_cast<size_t>(index) >= input_variables.size())
        input_variables.resize(static_cast<size_t>(index) + 1, InputVariable{nullptr, 0});
    input_variables[index] = InputVariable{storage, type_word};
}

void input_line(int32_t count, int32_t end_line) {
    if (error_pending()) return;
    if (!variables_valid(count)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // Frames keep being composed while the user types, whatever the program chose.
    const int32_t saved_auto_display = auto_display.exchange(1, std::memory_order_acq_rel);
    const ImageHandle saved_source = get_source();
    set_source(get_dest());
    LineEditor editor;
    editor.temporary_mark = temporary_mark();
    set_up(editor, count);
    const uint8_t saved_cursor_visible = write_page.image->cursor_visible;
    write_page.image->cursor_visible = 1;

    // Once the process is ending nothing is finished or restored: the program stops at
    // its next checkpoint.
    if (run_line_editor(editor) == EditorEnd::PROCESS_ENDING) return;

    if (end_line == 1 && write_page.image->console == 0)
        print_string(shared_empty_string, WITH_LINE_END);
    string_free(editor.candidate);
    string_free(editor.accepted);
    string_free(editor.scratch_character);
    write_page.image->cursor_visible = saved_cursor_visible;
    free_image(editor.snapshot, GIVEN);
    free_image(editor.scratch, GIVEN);
    free_temporaries(editor.temporary_mark, 0);
    if (saved_auto_display == 0) restore_manual_display();
    set_source(saved_source);
    // Each call is given its variables afresh; an entry kept past the call could point at
    // storage that has since gone, such as a routine's local variable.
    for (int32_t n = 1; n <= count; ++n)
        input_variables[n] = InputVariable{nullptr, 0};
}
