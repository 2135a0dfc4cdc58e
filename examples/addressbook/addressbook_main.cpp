// The main routine of addressbook: the title and the record file (lines 1 to 9), the menu
// (10 to 19), adding (20 to 27), listing (30 to 37), finding (40 to 47), deleting (50 to
// 57), the export (60 to 68), the import (70 to 78) and the end (90 to 92).
#include <string_view>

#include "examples/addressbook/addressbook.h"
#include "examples/common/statements.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/streams.h"
#include "runtime/input/line_input.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

using namespace examples;

namespace {

// The input type passed with v.number, which is an int16_t, when the record number is read.
constexpr uint32_t INTEGER_VARIABLE = 16;
// Passed to input_line so that the screen line ends after the typed record number.
constexpr int32_t END_THE_LINE = 1;
constexpr int32_t BOOK = 1;
// File number shared by the export and the import; they never run at once, so one number serves
// both.
constexpr int32_t TEXT_FILE = 2;
// A record: a status byte (A live, D deleted), the name and the telephone number.
constexpr int32_t STATUS_BYTES = 1;
constexpr int32_t NAME_BYTES = 31;
constexpr int32_t PHONE_BYTES = 20;
// 1 + 31 + 20 = 52 bytes: the record length given to open_file and the divisor that turns the file
// length into a record count, so a 156-byte file holds 3 records.
constexpr int32_t RECORD_BYTES = STATUS_BYTES + NAME_BYTES + PHONE_BYTES;

// The routine's variables, made at its entry.
struct BookVariables {
    // Besides choosing the menu branch, it stays "I" through an import, which is how the adding
    // code knows to go back to the import loop.
    StrDesc* choice;
    StrDesc* name;
    StrDesc* phone;
    StrDesc* key;
    StrDesc* status_field;  // the three fields bound to the record buffer
    StrDesc* name_field;
    StrDesc* phone_field;
    // Read as an integer by the delete branch and checked against 1 to records before use.
    int16_t* number;
    int32_t* record;
    // Recomputed from the file length rather than kept as a running total, so it always matches
    // what is on disk.
    int32_t* records;
    int32_t* count;
};

// A fixed-length string variable of length bytes in variable memory.
StrDesc* fixed_variable(int32_t length) {
    // Made NOT_TEMPORARY in variable memory, so each end_statement, which frees temporaries,
    // leaves the field storage in place.
    return string_new_fixed(variable_alloc(length), length, NOT_TEMPORARY);
}

void print_number(int32_t value) {
    // The number is followed by a space, so 3 prints as "3 " and the next item does not touch it.
    print_item(string_concat(number_to_text_int32(value), literal(" ")));
}

// A field's text without the spaces that pad it.
StrDesc* trimmed(StrDesc* field) {
    // Only trailing spaces go; leading spaces typed into a name stay.
    return string_trim_right(field);
}

// A text in double quotes, so that commas in it survive the import.
StrDesc* quoted(StrDesc* text) {
    return string_concat(string_concat(literal("\""), text), literal("\""));
}

bool is_live(const BookVariables& v) {
    // Any status other than "A", including "D", makes the record count as not live.
    return string_equal(v.status_field, literal("A")) != 0;
}

}  // namespace

void addressbook_main(int32_t /*argument*/) {
    routine_enter();
    // Everything made as a temporary after this mark is freed by each end(line).
    const uint32_t mark = temporary_mark();
    BookVariables v{
        string_new(0, NOT_TEMPORARY), string_new(0, NOT_TEMPORARY), string_new(0, NOT_TEMPORARY),
        string_new(0, NOT_TEMPORARY), fixed_variable(STATUS_BYTES), fixed_variable(NAME_BYTES),
        fixed_variable(PHONE_BYTES),  variable_new<int16_t>(),      variable_new<int32_t>(),
        variable_new<int32_t>(),      variable_new<int32_t>()};
    const auto end = [mark](int32_t line) { end_statement(mark, line); };

    // ---- The title and the record file ------------------------------------------------
    end(1);  // ' addressbook: fixed-field records that outlive the program
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(2);
    set_color(15, 1, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    end(3);
    clear_screen(0, 0, 0);
    end(4);
    print_item(literal("Address book"));
    print_line_end();
    end(5);
    open_file(literal(ADDRESS_BOOK_FILE), FILE_MODE_RANDOM, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT,
              BOOK, RECORD_BYTES, GIVEN);
    end(6);
    // The three fields split each 52-byte record at offsets 0, 1 and 32, so a record is read or
    // written through them as one buffer.
    field_bind(BOOK, 0, v.status_field);
    end(7);
    field_bind(BOOK, STATUS_BYTES, v.name_field);
    end(8);
    field_bind(BOOK, STATUS_BYTES + NAME_BYTES, v.phone_field);
    end(9);

    // ---- The menu -----------------------------------------------------------------------
menu:
    statement_end(10);
    print_line_end();
    print_item(literal("A)dd  L)ist  F)ind  D)elete  E)xport  I)mport  Q)uit"));
    print_line_end();
    end(10);
    input_text("Choice? ", v.choice);
    end(11);
    // Only the first letter, upper-cased, chooses: "add" and "a" both mean A, and an empty line
    // matches no branch and shows the menu again.
    string_assign(v.choice, string_to_upper(string_left(v.choice, 1)));
    end(12);
    *v.records = static_cast<int32_t>(lof_function(BOOK) / RECORD_BYTES);
    end(13);
    if (condition(string_equal(v.choice, literal("A")) != 0)) goto add;
    end(14);
    if (condition(string_equal(v.choice, literal("L")) != 0)) goto list;
    end(15);
    if (condition(string_equal(v.choice, literal("F")) != 0)) goto find;
    end(16);
    if (condition(string_equal(v.choice, literal("D")) != 0)) goto remove;
    end(17);
    if (condition(string_equal(v.choice, literal("E")) != 0)) goto export_text;
    end(18);
    if (condition(string_equal(v.choice, literal("I")) != 0)) goto import_text;
    end(19);
    if (condition(string_equal(v.choice, literal("Q")) != 0)) goto quit;
    // Any other letter falls through to the menu again.
    end(19);
    goto menu;

    // ---- Adding -------------------------------------------------------------------------
add:
    statement_end(20);
    input_text("Name? ", v.name);
    end(20);
    input_text("Phone? ", v.phone);
    end(21);
// Entered both from the Add prompts and from each pass of the import, which fills v.name and
// v.phone first.
added:
    statement_end(22);
    // string_set_left puts the text at the left of the fixed field with padding after it, which
    // trimmed later removes.
    string_set_left(v.status_field, literal("A"));
    end(22);
    string_set_left(v.name_field, v.name);
    end(23);
    string_set_left(v.phone_field, v.phone);
    end(24);
    *v.records = static_cast<int32_t>(lof_function(BOOK) / RECORD_BYTES);
    end(25);
    put_record_buffer(BOOK, *v.records + 1, GIVEN);
    end(26);
    // During an import the choice is still "I", so control returns to the import loop instead of
    // printing the record number.
    if (condition(string_equal(v.choice, literal("I")) != 0)) goto imported;
    end(27);
    print_item(literal("Added as record"));
    print_number(*v.records + 1);
    print_line_end();
    end(27);
    goto menu;

    // ---- Listing ------------------------------------------------------------------------
list:
    statement_end(30);
    *v.count = 0;
    end(30);
    for (*v.record = 1; *v.record <= *v.records; ++*v.record) {
        statement_end(31);
        get_record_buffer(BOOK, *v.record, GIVEN);
        end(31);
        // Deleted records are skipped but keep their numbers, so the listing can show gaps such as
        // 1, 3.
        if (condition(!is_live(v))) continue;
        end(32);
        print_number(*v.record);
        print_item(trimmed(v.name_field));
        print_item(literal(" - "));
        print_item(trimmed(v.phone_field));
        print_line_end();
        end(33);
        *v.count = *v.count + 1;
        end(34);
    }
    end(35);
    print_number(*v.count);
    print_item(literal("entries."));
    print_line_end();
    end(36);
    goto menu;

    // ---- Finding ------------------------------------------------------------------------
find:
    statement_end(40);
    input_text("Find? ", v.key);
    end(40);
    for (*v.record = 1; *v.record <= *v.records; ++*v.record) {
        statement_end(41);
        get_record_buffer(BOOK, *v.record, GIVEN);
        end(41);
        if (condition(!is_live(v))) continue;
        end(42);
        // A case-insensitive substring search of the name only; string_instr gives 0 when the key
        // is not found.
        if (condition(string_instr(1, string_to_upper(v.name_field), string_to_upper(v.key),
                                   OMITTED) == 0))
            continue;
        end(43);
        print_item(literal("Found:"));
        print_number(*v.record);
        print_item(trimmed(v.name_field));
        print_item(literal(" - "));
        print_item(trimmed(v.phone_field));
        print_line_end();
        end(44);
    }
    end(45);
    goto menu;

    // ---- Deleting by marking ------------------------------------------------------------
remove:
    statement_end(50);
    print_item(literal("Record number? "));
    input_variable_set(1, v.number, INTEGER_VARIABLE);
    input_line(1, END_THE_LINE);
    end(50);
    // A record already marked D passes this check and is simply written as D again.
    if (condition(*v.number < 1 || *v.number > *v.records)) {
        statement_end(51);
        print_item(literal("There is no such record."));
        print_line_end();
        end(51);
        goto menu;
    }
    end(51);
    // Reading the record first means its name and phone are written back unchanged with only the
    // status altered.
    get_record_buffer(BOOK, *v.number, GIVEN);
    end(52);
    string_set_left(v.status_field, literal("D"));
    end(53);
    put_record_buffer(BOOK, *v.number, GIVEN);
    end(54);
    print_item(literal("Deleted."));
    print_line_end();
    end(55);
    goto menu;

    // ---- The export, in print zones -----------------------------------------------------
export_text:
    statement_end(60);
    // Output mode starts ADDRESS.TXT afresh, so each export replaces the previous one.
    open_file(literal(ADDRESS_EXPORT_FILE), FILE_MODE_OUTPUT, OPEN_ACCESS_DEFAULT,
              OPEN_LOCK_DEFAULT, TEXT_FILE, 0, OMITTED);
    end(60);
    *v.count = 0;
    end(61);
    for (*v.record = 1; *v.record <= *v.records; ++*v.record) {
        statement_end(62);
        get_record_buffer(BOOK, *v.record, GIVEN);
        end(62);
        if (condition(!is_live(v))) continue;
        end(63);
        // The quoted name is printed and the position moves to the next print zone; the phone
        // follows with a leading comma, which separates the two items when the line is read back.
        print_to_file(TEXT_FILE, quoted(trimmed(v.name_field)), FILE_PRINT_NEXT_ZONE);
        print_to_file(TEXT_FILE, string_concat(literal(","), quoted(trimmed(v.phone_field))),
                      FILE_PRINT_NEW_LINE);
        end(64);
        *v.count = *v.count + 1;
        end(65);
    }
    end(66);
    close_file(TEXT_FILE, GIVEN);
    end(67);
    print_item(literal("Exported"));
    print_number(*v.count);
    print_item(literal("entries to "));
    print_item(literal(ADDRESS_EXPORT_FILE));
    print_line_end();
    end(68);
    goto menu;

    // ---- The import ---------------------------------------------------------------------
import_text:
    statement_end(70);
    // Opening to append first makes an empty file when there is none to import.
    open_file(literal(ADDRESS_EXPORT_FILE), FILE_MODE_APPEND, OPEN_ACCESS_DEFAULT,
              OPEN_LOCK_DEFAULT, TEXT_FILE, 0, OMITTED);
    close_file(TEXT_FILE, GIVEN);
    end(70);
    // Read from the start; the append just before guarantees the file exists.
    open_file(literal(ADDRESS_EXPORT_FILE), FILE_MODE_INPUT, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT,
              TEXT_FILE, 0, OMITTED);
    end(71);
    *v.count = 0;
    end(72);
imported:
    statement_end(73);
    // Checked before each name-and-phone pair, so an empty file imports nothing and prints 0
    // entries.
    if (condition(eof_function(TEXT_FILE) != 0)) goto import_done;
    end(73);
    // Two reads per entry, the name then the phone, matching the two items each exported line
    // holds.
    input_string_from_file(TEXT_FILE, v.name);
    input_string_from_file(TEXT_FILE, v.phone);
    end(74);
    *v.count = *v.count + 1;
    end(75);
    // The record is written by the adding code, which then comes back to imported through the
    // check on the choice.
    goto added;
import_done:
    statement_end(76);
    close_file(TEXT_FILE, GIVEN);
    end(76);
    print_item(literal("Imported"));
    print_number(*v.count);
    print_item(literal("entries."));
    print_line_end();
    end(77);
    goto menu;

    // ---- The end ------------------------------------------------------------------------
quit:
    statement_end(90);
    // The close statement without a file number; the record file is not closed anywhere else in
    // the routine.
    close_file(0, OMITTED);
    end(90);
    print_item(literal("The book is kept in "));
    print_item(literal(ADDRESS_BOOK_FILE));
    print_line_end();
    end(91);
    end(92);  // ' the end statement asks for a key before the window closes
    // Per the header, this does not return, so nothing follows it.
    end_program();
}
