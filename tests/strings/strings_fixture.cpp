/*
 * Brings up the string tables, then the start-up strings, for the string tests.
 */
#include "tests/strings/strings_fixture.h"

void strings_start_up() {
    string_tables_init();
    strings_init();
}
