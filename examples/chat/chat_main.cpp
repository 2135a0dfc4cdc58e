// The main routine of chat: the screen and the command line (lines 1 to 9), joining (10 to
// 15), hosting and waiting for a guest (20 to 27), the idle input row (30 to 35), a typed
// line (40 to 47), a received line (50 to 56) and the end (90 to 93).
#include <string_view>

#include "examples/chat/chat.h"
#include "examples/common/statements.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "runtime/files/file_statements.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/line_input.h"
#include "runtime/input/waits.h"
#include "runtime/net/net.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

using namespace examples;

namespace {

constexpr uint32_t STRING_VARIABLE = INPUT_STRING;
constexpr int32_t KEEP_THE_LINE = 0;
constexpr int32_t SCREEN_COLUMNS = 80;
constexpr int32_t LINE_FEED = 10;
constexpr int32_t CARRIAGE_RETURN = 13;
// How long the idle input row waits between looks at the connection and the keyboard.
constexpr double POLL_SECONDS = 0.02;
// Colours: the title, the status line, lines typed here and lines from the other side.
constexpr uint32_t TITLE_COLOUR = 14;
constexpr uint32_t STATUS_COLOUR = 7;
constexpr uint32_t OWN_COLOUR = 15;
constexpr uint32_t OTHER_COLOUR = 11;
constexpr uint32_t BACKGROUND = 1;

// The routine's variables, made at its entry.
struct ChatVariables {
    StrDesc* arguments;
    StrDesc* port;
    StrDesc* host_name;
    StrDesc* other_name;  // what the other side's lines are labelled with
    StrDesc* line;
    StrDesc* received;
    StrDesc* pending;  // received bytes up to the next line end
    StrDesc* shown[CHAT_MESSAGE_ROWS];
    uint32_t* shown_colour;  // CHAT_MESSAGE_ROWS colours
    int32_t* host;
    int32_t* link;
    int32_t* position;
    int32_t* row;
};

void colour(uint32_t foreground) {
    set_color(foreground, BACKGROUND, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
}

void go_to(int32_t row, int32_t column) {
    locate(row, column, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
}

// A text cut or padded to one row less a column, so that printing it never scrolls.
StrDesc* row_text(StrDesc* text) {
    return string_left(string_concat(text, string_spaces(SCREEN_COLUMNS - 1)), SCREEN_COLUMNS - 1);
}

// Shows text as the newest message: the older ones move up a row and the oldest leaves.
// Then the cursor goes back to the input row, after its prompt.
void show_message(ChatVariables& v, StrDesc* text, uint32_t foreground) {
    for (int32_t n = 0; n + 1 < CHAT_MESSAGE_ROWS; ++n) {
        string_assign(v.shown[n], v.shown[n + 1]);
        v.shown_colour[n] = v.shown_colour[n + 1];
    }
    string_assign(v.shown[CHAT_MESSAGE_ROWS - 1], text);
    v.shown_colour[CHAT_MESSAGE_ROWS - 1] = foreground;
    for (int32_t n = 0; n < CHAT_MESSAGE_ROWS; ++n) {
        go_to(CHAT_FIRST_MESSAGE_ROW + n, 1);
        colour(v.shown_colour[n]);
        print_item(row_text(v.shown[n]));
    }
    colour(OWN_COLOUR);
    go_to(CHAT_INPUT_ROW, 1);
    print_item(literal("> "));
}

void show_status(StrDesc* text) {
    go_to(CHAT_STATUS_ROW, 1);
    colour(STATUS_COLOUR);
    print_item(row_text(text));
}

bool is_quit_word(StrDesc* line) {
    return string_equal(string_to_lower(string_trim_right(string_trim_left(line))),
                        literal(CHAT_QUIT_WORD)) != 0;
}

}  // namespace

void chat_main(int32_t /*argument*/) {
    routine_enter();
    const uint32_t mark = temporary_mark();
    ChatVariables v{};
    v.arguments = string_new(0, NOT_TEMPORARY);
    v.port = string_new(0, NOT_TEMPORARY);
    v.host_name = string_new(0, NOT_TEMPORARY);
    v.other_name = string_new(0, NOT_TEMPORARY);
    v.line = string_new(0, NOT_TEMPORARY);
    v.received = string_new(0, NOT_TEMPORARY);
    v.pending = string_new(0, NOT_TEMPORARY);
    for (StrDesc*& shown : v.shown)
        shown = string_new(0, NOT_TEMPORARY);
    v.shown_colour = static_cast<uint32_t*>(
        static_cast<void*>(variable_alloc(CHAT_MESSAGE_ROWS * sizeof(uint32_t))));
    for (int32_t n = 0; n < CHAT_MESSAGE_ROWS; ++n)
        v.shown_colour[n] = OWN_COLOUR;
    v.host = variable_new<int32_t>();
    v.link = variable_new<int32_t>();
    v.position = variable_new<int32_t>();
    v.row = variable_new<int32_t>();
    const auto end = [mark](int32_t line) { end_statement(mark, line); };

    // ---- The screen and the command line ------------------------------------------------
    end(1);  // ' chat: two windows talking over a TCP/IP connection
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(2);
    colour(OWN_COLOUR);
    clear_screen(0, 0, 0);
    end(3);
    go_to(CHAT_TITLE_ROW, 1);
    colour(TITLE_COLOUR);
    print_item(literal("Chat over TCP/IP"));
    end(4);
    go_to(CHAT_RULE_ROW, 1);
    colour(STATUS_COLOUR);
    print_item(row_text(literal("-- type a line and press Enter; /quit ends the chat ")));
    end(5);
    string_assign(v.arguments, string_trim_right(string_trim_left(command_line())));
    end(6);
    *v.position = string_instr(1, v.arguments, literal(" "), OMITTED);
    end(7);
    if (condition(*v.position == 0)) {
        string_assign(v.port, v.arguments);
    } else {
        string_assign(v.port, string_left(v.arguments, *v.position - 1));
        string_assign(v.host_name,
                      string_trim_left(string_mid(v.arguments, *v.position + 1, 0, OMITTED)));
    }
    end(8);
    if (condition(string_length(v.port) == 0)) {
        show_status(literal("Start with a port to host, or with a port and a host to join."));
        end(9);
        goto the_end;
    }
    end(9);
    if (condition(string_length(v.host_name) == 0)) goto hosting;

    // ---- Joining ------------------------------------------------------------------------
    end(10);
    string_assign(v.other_name, literal("host: "));
    end(11);
    *v.link = open_client(string_concat(
        string_concat(string_concat(literal("TCP/IP:"), v.port), literal(":")), v.host_name));
    end(12);
    if (condition(*v.link == 0)) {
        show_status(
            string_concat(literal("Nobody answers at "),
                          string_concat(string_concat(v.host_name, literal(" port ")), v.port)));
        end(13);
        goto the_end;
    }
    end(13);
    show_status(string_concat(literal("Joined "), v.host_name));
    end(14);
    show_message(v, literal("Connected: say hello."), STATUS_COLOUR);
    end(15);
    goto idle;

    // ---- Hosting --------------------------------------------------------------------------
hosting:
    statement_end(20);
    string_assign(v.other_name, literal("guest: "));
    end(20);
    *v.host = open_host(string_concat(literal("TCP/IP:"), v.port));
    end(21);
    if (condition(*v.host == 0)) {
        show_status(string_concat(literal("Port cannot be opened: "), v.port));
        end(22);
        goto the_end;
    }
    end(22);
    show_status(string_concat(literal("Hosting at "), connection_address(*v.host)));
    end(23);
    show_message(v, literal("Waiting for a guest..."), STATUS_COLOUR);
    end(24);
waiting:
    statement_end(25);
    *v.link = accept_connection(*v.host);
    end(25);
    if (condition(*v.link != 0)) {
        show_message(v, literal("A guest has joined."), STATUS_COLOUR);
        end(26);
        goto idle;
    }
    end(26);
    // A line typed before anybody came can only be the word that ends the chat.
    if (condition(keyboard_buffer_count() > 0)) goto typing;
    end(27);
    delay_seconds(POLL_SECONDS);
    end(27);
    goto waiting;

    // ---- The idle input row: received lines between keystrokes ---------------------------
idle:
    statement_end(30);
    if (condition(keyboard_buffer_count() > 0)) goto typing;
    end(30);
    get_string_from_file(*v.link, 0, v.received, OMITTED);
    end(31);
    string_assign(v.pending, string_concat(v.pending, v.received));
    end(32);
    *v.position = string_instr(1, v.pending, string_chr(LINE_FEED), OMITTED);
    end(33);
    if (condition(*v.position != 0)) goto received_line;
    end(34);
    delay_seconds(POLL_SECONDS);
    end(35);
    goto idle;

    // ---- A typed line ---------------------------------------------------------------------
typing:
    statement_end(40);
    go_to(CHAT_INPUT_ROW, 3);
    colour(OWN_COLOUR);
    input_variable_set(1, v.line, STRING_VARIABLE | INPUT_WHOLE_LINE);
    input_line(1, KEEP_THE_LINE);
    end(40);
    go_to(CHAT_INPUT_ROW, 1);
    print_item(row_text(literal("> ")));
    end(41);
    if (condition(is_quit_word(v.line))) goto quitting;
    end(42);
    if (condition(*v.link == 0)) {
        show_message(v, literal("Nobody is here yet."), STATUS_COLOUR);
        end(43);
        goto waiting;
    }
    end(43);
    put_string_to_file(
        *v.link, 0,
        string_concat(v.line, string_concat(string_chr(CARRIAGE_RETURN), string_chr(LINE_FEED))),
        OMITTED);
    end(44);
    show_message(v, string_concat(literal("you: "), v.line), OWN_COLOUR);
    end(45);
    goto idle;
quitting:
    statement_end(46);
    if (condition(*v.link != 0)) {
        put_string_to_file(
            *v.link, 0,
            string_concat(literal(CHAT_QUIT_WORD),
                          string_concat(string_chr(CARRIAGE_RETURN), string_chr(LINE_FEED))),
            OMITTED);
    }
    end(46);
    show_status(literal("You have left the chat."));
    end(47);
    goto the_end;

    // ---- A received line --------------------------------------------------------------------
received_line:
    statement_end(50);
    string_assign(v.line, string_left(v.pending, *v.position - 1));
    end(50);
    string_assign(v.pending, string_mid(v.pending, *v.position + 1, 0, OMITTED));
    end(51);
    if (condition(string_length(v.line) > 0 &&
                  string_asc(string_right(v.line, 1), 1, OMITTED) == CARRIAGE_RETURN)) {
        string_assign(v.line, string_left(v.line, string_length(v.line) - 1));
    }
    end(52);
    if (condition(is_quit_word(v.line))) {
        show_status(literal("The other side has left the chat."));
        end(53);
        goto the_end;
    }
    end(53);
    show_message(v, string_concat(v.other_name, v.line), OTHER_COLOUR);
    end(54);
    *v.position = string_instr(1, v.pending, string_chr(LINE_FEED), OMITTED);
    end(55);
    if (condition(*v.position != 0)) goto received_line;
    end(56);
    goto idle;

    // ---- The end ----------------------------------------------------------------------------
the_end:
    statement_end(90);
    close_file(0, OMITTED);
    end(90);
    colour(STATUS_COLOUR);
    end(91);
    end(92);  // ' the end statement asks for a key before the window closes
    end_program();
}
