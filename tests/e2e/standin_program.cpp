// A short translated program: it says what it is, counts, calls a subroutine, reads past
// the end of an array, returns once too often and ends. With a number on the command line
// it first raises that error, the way a program's own error statement would.
//
//   1  print "Gravewick runtime stand-in"
//   5  if the command line is not empty, raise the error whose number it holds
//  10  count = 1
//  20  call the subroutine counted
//  30  value = table(count + 10)
//  40  return, with no call to return to
//  50  end
//  60  counted:
//  70  count = count + 1
//  80  return
#include "tests/e2e/standin_program.h"

#include <cstdlib>

#include "runtime/core/lifecycle.h"
#include "runtime/core/program.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/strings.h"

namespace {

struct Variables {
    uint32_t temporary_mark;
    float* count;
    float* value;
    ArrayDescriptor* table;
};

// The main routine's variables and scope are made at its first entry and live for the
// whole run.
Variables& variables() {
    static Variables vars = [] {
        Variables made{};
        made.temporary_mark = routine_enter().temporary_mark;
        made.count = reinterpret_cast<float*>(variable_alloc(sizeof(float)));
        made.value = reinterpret_cast<float*>(variable_alloc(sizeof(float)));
        *made.count = 0;
        *made.value = 0;
        made.table = array_new(1, 9, sizeof(float));
        return made;
    }();
    return vars;
}

}  // namespace

void standin_main(int32_t /*argument*/) {
    Variables& v = variables();
    float* table = reinterpret_cast<float*>(v.table->elements);

    constexpr char BANNER[] = "Gravewick runtime stand-in";
    print_fit_check(string_from_literal(BANNER, sizeof BANNER - 1));
    print_string(string_from_literal(BANNER, sizeof BANNER - 1), WITH_LINE_END);
    free_temporaries(v.temporary_mark, 0);
    statement_end(1);
    if (condition(command_line()->length != 0)) {
        statement_end(5);
        raise_error(std::atoi(string_copy_of(command_line()).c_str()));
        statement_end(5);
    }
    *v.count = 1;
    statement_end(10);
    return_stack_push(1);
    goto counted;
return_point_1:
    statement_end(20);
    *v.value = table[array_element(*v.table, *v.count + 10)];
    statement_end(30);
    switch (return_stack_pop()) {
        case 1:
            goto return_point_1;
        default:
            break;
    }
    statement_end(40);
    end_program();

counted:
    statement_end(60);
    *v.count = *v.count + 1;
    statement_end(70);
    switch (return_stack_pop()) {
        case 1:
            goto return_point_1;
        default:
            break;
    }
    statement_end(80);
    end_program();
}
