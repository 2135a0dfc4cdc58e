// The state of one input_line call, shared by its set-up and finishing steps and the
// editor loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/input/line_input.h"
#include "runtime/input/private/line_input_fields.h"

struct StrDesc;

// How the editor loop ended.
enum class EditorEnd { ENTER, PROCESS_ENDING };

struct LineEditor {
    // The variables of this call, entries 1 to count, with the whole-line rule applied.
    std::vector<InputVariable> variables;
    LineSplit split = LineSplit::FIELDS;
    // The line as typed, possibly not yet acceptable, and the last acceptable line.
    StrDesc* candidate = nullptr;
    StrDesc* accepted = nullptr;
    // One character to print: an echo or the bell.
    StrDesc* scratch_character = nullptr;
    // The fields of the candidate, the last one being typed.
    std::vector<std::string> fields;
    // The page typed on (as a handle) and the two copies of it taken at the start.
    int32_t page = 0;
    int32_t snapshot = 0;
    int32_t scratch = 0;
    // The page's cursor as the call found it: where a redraw starts the line again.
    int16_t start_column = 1;
    int16_t start_row = 1;
    uint8_t start_wrap_pending = 0;
    // Spaces a Tab still owes, each then handled as a typed space.
    int32_t owed_spaces = 0;
    // Whether the editor's own cursor is drawn on a pixel page now.
    bool cursor_drawn = false;
    uint32_t temporary_mark = 0;
};

// The main loop: checks the line, takes back what cannot stand, reads and acts on keys
// until Enter, or until the process begins to end.
EditorEnd run_line_editor(LineEditor& editor);
