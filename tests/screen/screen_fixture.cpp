/*
 * Runs start-up's screen steps in order, the strings first and the first text screen last.
 */
#include "tests/screen/screen_fixture.h"

#include "tests/strings/strings_fixture.h"

void screen_start_up() {
    strings_start_up();
    font_metrics_init();
    image_table_init();
    palettes_init();
    screen_init_first_mode();
}
