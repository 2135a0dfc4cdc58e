// chat: two windows talking over a TCP/IP connection. Started with a port it hosts on that
// port, shows its address and waits for a guest; started with a port and a host name it
// joins that host. Lines typed through the line editor go to the other side; lines from
// the other side appear above the input row, looked for between keystrokes while the
// input row is idle. The command word CHAT_QUIT_WORD ends either side, and the other side
// is told. One routine of translated program code, each statement followed by the
// checkpoint of its source line.
#pragma once

#include <cstdint>

// The line that ends the chat, typed in any case.
inline constexpr char CHAT_QUIT_WORD[] = "/quit";
// The rows of the screen (mode 12, 80 x 30): the title, the status, the messages, the
// rule and the input row.
inline constexpr int32_t CHAT_TITLE_ROW = 1;
inline constexpr int32_t CHAT_STATUS_ROW = 2;
inline constexpr int32_t CHAT_FIRST_MESSAGE_ROW = 4;
inline constexpr int32_t CHAT_MESSAGE_ROWS = 23;
inline constexpr int32_t CHAT_RULE_ROW = 28;
inline constexpr int32_t CHAT_INPUT_ROW = 29;

// The main routine: hosting or joining as the command line says, the talk until either
// side quits, then the end statement. It never returns.
void chat_main(int32_t argument);
