// ledger: a lamp-keeper's winter stores printed as a two-page report on the default
// printer (a title, a table laid out by a template, a form feed, a page of notes), then a
// bar chart of the same stores drawn on a mode-12 screen and printed as a picture. The
// screen shows each line as it goes to the printer, then the chart, and waits for a key.
#pragma once

#include <cstdint>

// The program's one routine. It never returns: it ends with the end statement.
void ledger_main(int32_t argument);

// What the program prints and shows, which the tests look for.
inline constexpr const char* LEDGER_TITLE = "LIGHTHOUSE STORES - WINTER LEDGER";
inline constexpr const char* LEDGER_NOTES_TITLE = "NOTES FOR THE RELIEF KEEPER";
inline constexpr const char* LEDGER_CHART_CAPTION = "Sent: two report pages and this chart";
// The chart's bar colours, one per stores line, in mode 12's attributes.
inline constexpr int32_t LEDGER_ITEMS = 5;
inline constexpr uint32_t LEDGER_BAR_COLOURS[LEDGER_ITEMS] = {14, 12, 10, 11, 13};
