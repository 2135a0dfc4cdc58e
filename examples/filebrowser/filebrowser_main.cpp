// The main routine of filebrowser: the title and the starting directory (lines 1 to 6),
// the menu (10 to 19), listing (20), changing (30), making (40) and removing (50)
// directories, renaming (60), deleting (70), running a command (80 to 82) and the end (90
// to 91). Its error handler (line 100) prints the error and goes on with the menu.
#include <string_view>

#include "examples/common/statements.h"
#include "examples/filebrowser/filebrowser.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/program.h"
#include "runtime/files/shell.h"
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

// The routine's variables, made at its entry.
struct BrowserVariables {
    StrDesc* choice;
    StrDesc* name;
    StrDesc* other_name;
    StrDesc* command;
    int32_t exit_code;
};

// The error handler the translated code resumes from: the number and message of the
// error the statement raised, taken back so that the program goes on; "Done." when there
// was none and say_done asks for it.
void report(uint32_t mark, int32_t line, bool say_done) {
    const ErrorCode error = pending_error;
    pending_error = 0;
    if (error != 0) {
        print_item(literal("Error"));
        print_item(number_to_text_int32(static_cast<int32_t>(error)));
        print_item(literal(": "));
        print_item(string_from_cstring(error_message(error)));
        print_line_end();
    } else if (say_done) {
        print_item(literal("Done."));
        print_line_end();
    }
    end_statement(mark, line);
}

}  // namespace

void filebrowser_main(int32_t /*argument*/) {
    routine_enter();
    const uint32_t mark = temporary_mark();
    BrowserVariables v{string_new(0, NOT_TEMPORARY), string_new(0, NOT_TEMPORARY),
                       string_new(0, NOT_TEMPORARY), string_new(0, NOT_TEMPORARY), 0};
    const auto end = [mark](int32_t line) { end_statement(mark, line); };
    const auto handled = [mark](int32_t line) { report(mark, line, true); };

    // ---- The title and the starting directory -----------------------------------------
    end(1);  // ' filebrowser: the directory statements and the shell by typed names
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(2);
    set_color(15, 1, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    end(3);
    clear_screen(0, 0, 0);
    end(4);
    print_item(literal("File browser"));
    print_line_end();
    end(5);
    if (condition(string_view_of(command_line()).size() > 0)) {
        change_directory(command_line());
        handled(6);
    }
    end(6);

    // ---- The menu -----------------------------------------------------------------------
menu:
    statement_end(10);
    print_item(literal("L)ist C)hange M)ake R)emove N)ame D)elete S)hell Q)uit"));
    print_line_end();
    end(10);
    input_text("Choice? ", v.choice);
    end(11);
    string_assign(v.choice, string_to_upper(string_left(v.choice, 1)));
    end(12);
    if (condition(string_equal(v.choice, literal("L")) != 0)) goto list;
    end(13);
    if (condition(string_equal(v.choice, literal("C")) != 0)) goto change;
    end(14);
    if (condition(string_equal(v.choice, literal("M")) != 0)) goto make;
    end(15);
    if (condition(string_equal(v.choice, literal("R")) != 0)) goto remove;
    end(16);
    if (condition(string_equal(v.choice, literal("N")) != 0)) goto rename;
    end(17);
    if (condition(string_equal(v.choice, literal("D")) != 0)) goto delete_files;
    end(18);
    if (condition(string_equal(v.choice, literal("S")) != 0)) goto run_command;
    end(19);
    if (condition(string_equal(v.choice, literal("Q")) != 0)) goto quit;
    end(19);
    goto menu;

list:
    statement_end(20);
    list_files(nullptr, OMITTED);
    handled(20);
    goto menu;

change:
    statement_end(30);
    input_text("Directory? ", v.name);
    end(30);
    change_directory(v.name);
    handled(31);
    goto menu;

make:
    statement_end(40);
    input_text("New directory? ", v.name);
    end(40);
    make_directory(v.name);
    handled(41);
    goto menu;

remove:
    statement_end(50);
    input_text("Remove directory? ", v.name);
    end(50);
    remove_directory(v.name);
    handled(51);
    goto menu;

rename:
    statement_end(60);
    input_text("Old name? ", v.name);
    end(60);
    input_text("New name? ", v.other_name);
    end(61);
    rename_file(v.name, v.other_name);
    handled(62);
    goto menu;

delete_files:
    statement_end(70);
    input_text("Delete files? ", v.name);
    end(70);
    kill_files(v.name);
    handled(71);
    goto menu;

run_command:
    statement_end(80);
    input_text("Command? ", v.command);
    end(80);
    v.exit_code = shell_function(v.command);
    end(81);
    print_item(literal("Exit code"));
    print_item(number_to_text_int32(v.exit_code));
    print_line_end();
    report(mark, 82, false);
    goto menu;

quit:
    statement_end(90);
    print_item(literal("Goodbye."));
    print_line_end();
    end(90);
    end(91);  // ' the end statement asks for a key before the window closes
    end_program();
}
