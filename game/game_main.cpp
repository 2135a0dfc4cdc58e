// The main routine: start and introduction (lines 1 to 36), the main screen (38 to 67),
// describe_room (69 to 80), run_command with every command (82 to 176), the room texts
// (178 to 225) and the axe and mercy endings (227 to 251).
//
// A subroutine call pushes its return point and jumps to the label; the call's checkpoint
// is taken where the subroutine returns to. Label lines take a checkpoint on arrival.
#include <string_view>

#include "game/game.h"
#include "game/statements.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/process/chain_handover.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/time_of_day.h"

// game_main tests this pointer twice, once before taking its temporary mark to set up the
// arithmetic and once after to make the variables, so both happen only on the first entry and any
// later entry reuses the same variables with their values.
GameVariables* game_variables = nullptr;

namespace {

// The rows of the main screen above the compass, as the program prints them.
constexpr std::string_view BLANK_ROW =
    "                                                                          ";
constexpr std::string_view TITLE_ROW =
    "                              Gravewick                               ";
constexpr std::string_view WRITTEN_BY_ROW =
    "                                 Written by                               ";
constexpr std::string_view NAME_ROW = "                                 the Gravewick crew";
constexpr std::string_view NOTICE_ROW = "                             Ten minutes. One choice.";
// These checks pin the main screen's layout at compile time: changing a row's length or moving its
// words breaks the build instead of shifting the text. For example, the title starts at index 30,
// so it is printed from column 31.
static_assert(BLANK_ROW.size() == 74);
static_assert(TITLE_ROW.size() == 70 && TITLE_ROW.find("Gravewick") == 30);
static_assert(WRITTEN_BY_ROW.size() == 74 && WRITTEN_BY_ROW.find("Written by") == 33);
static_assert(NAME_ROW.find_first_not_of(' ') == 33);
static_assert(NOTICE_ROW.find_first_not_of(' ') == 29);

// The compass's middle row is this 36-character bar, then W or a space at index 36, then " + "
// with its plus at index 38, then E or a space at index 40. The N and S rows print 38 spaces
// first, so their letters also land at index 38, above and below the plus.
constexpr std::string_view COMPASS_LEFT_BAR = "*---------------------------------* ";
constexpr std::string_view COMPASS_RIGHT_BAR = " *------------------------------------*";
static_assert(COMPASS_LEFT_BAR.size() == 36 && COMPASS_RIGHT_BAR.size() == 39);

// Used with set_color so that it takes both the foreground and the background colour.
constexpr int32_t FOREGROUND_AND_BACKGROUND = COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN;

// Makes the main routine's variables at its first entry: its scope's lock record, the
// numbers at 0, exits with its own lock record and nine empty strings, an empty command.
GameVariables* make_game_variables() {
    // Static so that the returned pointer stays valid after the function returns; the caller's
    // null test means it is filled only once.
    static GameVariables made;
    routine_enter();
    made.room = variable_new<float>();
    made.has_axe = variable_new<float>();
    made.unused_flag = variable_new<float>();
    made.minutes_allowed = variable_new<float>();
    made.seconds_allowed = variable_new<float>();
    made.total_seconds = variable_new<float>();
    made.deadline = variable_new<double>();
    // The bounds are 1 to 9, the same as the room numbers, so exits(room) needs no offset. Each
    // element holds one string descriptor pointer.
    made.exits = array_new(1, 9, sizeof(StrDesc*));
    auto** exits = reinterpret_cast<StrDesc**>(made.exits->elements);
    // The raw slots are 0-based, so slot 0 here is exits(1). All nine are filled before any
    // exit_entry call reads them.
    for (int32_t n = 0; n < 9; ++n)
        exits[n] = string_new(0, NOT_TEMPORARY);
    made.command = string_new(0, NOT_TEMPORARY);
    return &made;
}

// exits(index), through the bounds check.
StrDesc* exit_entry(const GameVariables& g, float index) {
    // The index is a float because room is one. array_element checks it against the bounds 1 to 9,
    // and the position it returns is used directly as the 0-based slot in the pointer array.
    return reinterpret_cast<StrDesc**>(g.exits->elements)[array_element(*g.exits, index)];
}

}  // namespace

void game_main(int32_t /*argument*/) {
    // Both setup calls come before temporary_mark, so only the first entry into the routine runs
    // them.
    if (game_variables == nullptr) {
        select_extended_precision();
        install_arithmetic_fault_handler();
    }
    // Every end(line) below frees the temporaries made since this mark, so string temporaries from
    // one statement do not pile up over the game's endless loop.
    const uint32_t mark = temporary_mark();
    if (game_variables == nullptr) game_variables = make_game_variables();
    GameVariables& g = *game_variables;
    chain_handover_check();

    const auto end = [mark](int32_t line) { end_statement(mark, line); };
    // string_instr gives the word's position in the current room's exit string, or 0 when the word
    // is absent. It is a plain substring search, so "NORTH OR WEST" answers for both NORTH and
    // WEST.
    const auto exit_has = [&g](std::string_view word) {
        return string_instr(0, exit_entry(g, *g.room), literal(word), OMITTED);
    };
    // The results of several of these are combined with | and &, so each one is used as a number
    // rather than as a C++ bool.
    const auto command_is = [&g](std::string_view word) {
        return string_equal(g.command, literal(word));
    };
    // One line of the move table: from room from to room to.
    const auto moved = [&g](int32_t line, float from, float to) {
        // When the room does not match, the function returns without taking a checkpoint, so the
        // caller goes on to the next line of the table. When it does match, the line's checkpoint
        // is taken both before and after the assignment, as for the THEN part of any IF statement.
        if (!condition(*g.room == from)) return false;
        statement_end(line);
        *g.room = to;
        statement_end(line);
        return true;
    };
    // Holds the value popped from the return stack. Values 1 to 11 name the return_point_N labels
    // in the switch at return_to_point.
    int32_t return_point = 0;

    // ---- Start and introduction ---------------------------------------------------------
    *g.room = 1;
    end(1);
    *g.has_axe = 1;
    end(3);
    *g.unused_flag = 1;
    end(4);
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(6);
    set_color(7, 0, 0, FOREGROUND_AND_BACKGROUND);
    end(7);
    clear_screen(0, 0, 0);
    end(8);
    // Source lines that do nothing still take their checkpoint, so the line numbers stay in step
    // with the game's program.
    end(10);
    *g.minutes_allowed = 10;
    end(11);
    *g.seconds_allowed = 0;
    end(12);
    *g.total_seconds = *g.seconds_allowed + *g.minutes_allowed * 60;
    end(13);
    end(15);
    // The compass and exit_has search these strings for direction words, so the words here decide
    // which compass letters appear. They do not decide which moves are allowed; the move tables in
    // run_command do that.
    string_assign(exit_entry(g, 1), literal("EAST"));
    end(16);
    string_assign(exit_entry(g, 2), literal("WEST OR SOUTH"));
    end(17);
    string_assign(exit_entry(g, 3), literal("NORTH OR WEST"));
    end(18);
    string_assign(exit_entry(g, 4), literal("EAST OR WEST"));
    end(19);
    string_assign(exit_entry(g, 5), literal("EAST OR SOUTH"));
    end(20);
    string_assign(exit_entry(g, 6), literal("NORTH OR SOUTH"));
    end(21);
    string_assign(exit_entry(g, 7), literal("NORTH OR EAST"));
    end(22);
    string_assign(exit_entry(g, 8), literal("NORTH OR WEST"));
    end(23);
    string_assign(exit_entry(g, 9), literal("SOUTH"));
    end(24);
    print_line_end();
    end(26);
    print_line_end();
    end(27);
    print_line("It is the first week since the infection took over.");
    end(28);
    print_line("It went from town to town faster than the news of it, and the dead rose.");
    end(29);
    print_line("They began to hunt the living, and nothing stopped their hunger for long.");
    end(30);
    print_line("Three nights ago one of them bit your wife as you fought your way home.");
    end(31);
    print_line("Now you are boarded up in the house, wondering when the madness will end.");
    end(32);
    print_line_end();
    end(33);
    // The deadline is set only after this key, so time spent reading the introduction is not
    // counted against the player.
    wait_for_a_key(mark);
    end(35);
    *g.deadline = timer_seconds(0.001, GIVEN) + *g.total_seconds;
    end(36);

    // ---- The main screen ----------------------------------------------------------------
main_loop:
    statement_end(38);
    // The whole screen is redrawn on every cycle, after every command.
    clear_screen(0, 0, 0);
    end(39);
    print_line_end();
    end(40);
    print_line_end();
    end(41);
    print_line(BLANK_ROW);
    end(42);
    print_line(BLANK_ROW);
    end(43);
    print_line(BLANK_ROW);
    end(44);
    print_line(TITLE_ROW);
    end(45);
    print_line(BLANK_ROW);
    end(46);
    print_line(WRITTEN_BY_ROW);
    end(47);
    print_line(BLANK_ROW);
    end(48);
    print_line(NAME_ROW);
    end(49);
    print_line_end();
    end(50);
    print_line(NOTICE_ROW);
    end(51);
    print_line_end();
    end(52);
    print_item(string_spaces(38));
    end(53);
    // On each compass row the else branch still keeps the layout: for N and S it ends the row, and
    // for W and E it prints a space so that the plus and the bars stay in their columns.
    if (holds(mark, exit_has("NORTH"))) {
        // Inside the IF, the line's checkpoint is taken before the THEN action and again after the
        // whole statement.
        statement_end(54);
        print_line("N");
    } else {
        print_line_end();
    }
    end(54);
    print_text(COMPASS_LEFT_BAR);
    end(55);
    if (holds(mark, exit_has("WEST"))) {
        statement_end(56);
        print_text("W");
    } else {
        print_text(" ");
    }
    end(56);
    print_text(" + ");
    end(57);
    if (holds(mark, exit_has("EAST"))) {
        statement_end(58);
        print_text("E");
    } else {
        print_text(" ");
    }
    end(58);
    print_line(COMPASS_RIGHT_BAR);
    end(59);
    print_item(string_spaces(38));
    end(60);
    if (holds(mark, exit_has("SOUTH"))) {
        statement_end(61);
        print_line("S");
    } else {
        print_line_end();
    }
    end(61);
    print_line_end();
    end(62);
    print_line("If you are stuck just type HELP.");
    end(63);
    print_line_end();
    end(64);
    // Each call pushes a number and jumps to the subroutine's label. The number must match a case
    // in the switch at return_to_point and a return_point_N label placed after the jump. A new
    // call needs all three.
    return_stack_push(1);
    goto describe_room;
return_point_1:
    statement_end(65);
    return_stack_push(2);
    goto run_command;
return_point_2:
    statement_end(66);
    // After each command the loop starts again from the top, redrawing the screen and the room
    // text.
    goto main_loop;

    // ---- describe_room: the text of the current room ------------------------------------
describe_room:
    statement_end(69);
    // Only one of these nine tests can match, because the room subroutines do not change room. A
    // room outside 1 to 9 prints no text.
    if (condition(*g.room == 1)) {
        statement_end(70);
        return_stack_push(3);
        goto room_1;
    return_point_3:
        statement_end(70);
    }
    if (condition(*g.room == 2)) {
        statement_end(71);
        return_stack_push(4);
        goto room_2;
    return_point_4:
        statement_end(71);
    }
    if (condition(*g.room == 3)) {
        statement_end(72);
        return_stack_push(5);
        goto room_3;
    return_point_5:
        statement_end(72);
    }
    if (condition(*g.room == 4)) {
        statement_end(73);
        return_stack_push(6);
        goto room_4;
    return_point_6:
        statement_end(73);
    }
    if (condition(*g.room == 5)) {
        statement_end(74);
        return_stack_push(7);
        goto room_5;
    return_point_7:
        statement_end(74);
    }
    if (condition(*g.room == 6)) {
        statement_end(75);
        return_stack_push(8);
        goto room_6;
    return_point_8:
        statement_end(75);
    }
    if (condition(*g.room == 7)) {
        statement_end(76);
        return_stack_push(9);
        goto room_7;
    return_point_9:
        statement_end(76);
    }
    if (condition(*g.room == 8)) {
        statement_end(77);
        return_stack_push(10);
        goto room_8;
    return_point_10:
        statement_end(77);
    }
    if (condition(*g.room == 9)) {
        statement_end(78);
        return_stack_push(11);
        goto room_9;
    return_point_11:
        statement_end(78);
    }
    // The pop returns the 1 pushed by the call at the main screen, which leads back to
    // return_point_1.
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(80);

    // ---- run_command: read one command and carry it out ---------------------------------
run_command:
    statement_end(82);
    print_text("> ");
    end(83);
    // read_command runs the countdown while the player types. If time runs out, it shows the
    // time-out ending itself and never comes back here.
    string_assign(g.command, read_command());
    end(84);
    // The command is normalised before any test, so "  go north " typed in any case becomes "GO
    // NORTH".
    string_assign(g.command, string_trim_left(string_trim_right(string_to_upper(g.command))));
    end(85);
    // The four comparisons are combined with |, so any one of these words ends the game at once.
    if (holds(mark,
              command_is("END") | command_is("QUIT") | command_is("EXIT") | command_is("Q"))) {
        statement_end(86);
        end_program();  // line 87
    }
    if (holds(mark, command_is("HELP") | command_is("H") | command_is("?"))) {
        statement_end(89);
        clear_screen(0, 0, 0);
        end(90);
        print_line("HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...");
        end(91);
        print_line_end();
        end(92);
        print_line("NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION");
        end(93);
        print_line("EXAMINE (OBJECT)             - EXAMINE AN OBJECT");
        end(94);
        print_line("USE (OBJECT)                 - USE AN OBJECT");
        end(95);
        print_line("TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT");
        end(96);
        print_line("INVENTORY                    - VIEW YOUR INVENTORY");
        end(97);
        print_line("DRINK                        - DRINK BEER");
        end(98);
        print_line("UNLOCK                       - UNLOCK DOOR");
        end(99);
        print_line("HELP                         - VIEW THIS SCREEN");
        end(100);
        print_line("END                          - END GAME");
        end(101);
        print_line_end();
        end(102);
        print_line("PRESS ANY KEY...");
        end(103);
        sleep_seconds(0, OMITTED);
        end(103);
        // The keyboard is emptied first so that a key already waiting does not skip the help
        // screen.
        empty_the_keyboard(mark);
        end(104);
        wait_for_a_key(mark);
        end(105);
    }
    if (holds(mark, command_is("INVENTORY") | command_is("INV") | command_is("ITEMS") |
                        command_is("I"))) {
        statement_end(107);
        clear_screen(0, 0, 0);
        end(108);
        print_line("INVENTORY...");
        end(109);
        print_line_end();
        end(110);
        // has_axe is set to 1 at the start and never changed, so this line of the inventory always
        // prints.
        if (condition(*g.has_axe == 1)) {
            statement_end(111);
            print_line("An axe, you were hoping not to use it.");
            end(111);
        }
        print_line_end();
        end(112);
        print_line("PRESS ANY KEY...");
        end(113);
        empty_the_keyboard(mark);
        end(114);
        wait_for_a_key(mark);
        end(115);
    }
    // A command matches at most one line of the direction's table. When the room has no exit that
    // way, no line matches and the command goes on through the later tests without moving.
    if (holds(mark, command_is("GO NORTH") | command_is("NORTH") | command_is("N"))) {
        statement_end(117);
        if (moved(118, 3, 2)) goto command_done;
        if (moved(119, 7, 6)) goto command_done;
        if (moved(120, 6, 5)) goto command_done;
        if (moved(121, 8, 9)) goto command_done;
    }
    if (holds(mark, command_is("GO EAST") | command_is("EAST") | command_is("E"))) {
        statement_end(123);
        if (moved(124, 1, 2)) goto command_done;
        if (moved(125, 5, 4)) goto command_done;
        if (moved(126, 4, 3)) goto command_done;
        if (moved(127, 7, 8)) goto command_done;
    }
    if (holds(mark, command_is("GO SOUTH") | command_is("SOUTH") | command_is("S"))) {
        statement_end(129);
        if (moved(130, 2, 3)) goto command_done;
        if (moved(131, 5, 6)) goto command_done;
        if (moved(132, 6, 7)) goto command_done;
        if (moved(133, 9, 8)) goto command_done;
    }
    if (holds(mark, command_is("GO WEST") | command_is("WEST") | command_is("W"))) {
        statement_end(135);
        if (moved(136, 2, 1)) goto command_done;
        if (moved(137, 3, 4)) goto command_done;
        if (moved(138, 4, 5)) goto command_done;
        if (moved(139, 8, 7)) goto command_done;
    }
    if (holds(mark, command_is("USE AXE"))) {
        statement_end(142);
        clear_screen(0, 0, 0);
        end(143);
        print_line("You can't...you don't want to sicken yourself with the very thought of it.");
        end(144);
        print_line("How could you raise an axe against the one you have loved all your life?");
        end(145);
        empty_the_keyboard(mark);
        end(146);
        wait_for_a_key(mark);
        end(147);
    }
    // The numeric test is turned into -1 or 0 so that & with the string comparison is nonzero only
    // when both hold.
    if (holds(mark, command_is("EXAMINE ZOMBIE") & (*g.room == 9 ? -1 : 0))) {
        statement_end(149);
        clear_screen(0, 0, 0);
        end(150);
        print_line("She was your Wife. Now her skin has turned a sickly shade of green,");
        end(151);
        print_line("and her pale, glassy eyes stare straight through you.");
        end(152);
        empty_the_keyboard(mark);
        end(153);
        wait_for_a_key(mark);
        end(154);
    }
    if (holds(mark, command_is("EXAMINE AXE") & (*g.has_axe == 1 ? -1 : 0))) {
        statement_end(156);
        clear_screen(0, 0, 0);
        end(157);
        print_line("An axe you had bought for chopping wood.");
        end(158);
        empty_the_keyboard(mark);
        end(159);
        wait_for_a_key(mark);
        end(160);
    }
    if (holds(mark, command_is("USE AXE") & (*g.room == 9 ? -1 : 0) & (*g.has_axe == 1 ? -1 : 0))) {
        statement_end(162);
        clear_screen(0, 0, 0);
        end(163);
        // The jump leaves the subroutine without popping its return point. The ending never
        // returns, so that return point is never used.
        goto axe_ending;
    }
    if (holds(mark, command_is("LET HER LIVE") & (*g.room == 9 ? -1 : 0))) {
        statement_end(168);
        clear_screen(0, 0, 0);
        end(169);
        goto mercy_ending;
    }
// Successful moves jump straight here and skip the remaining tests. A command that matches nothing
// reaches here with no message, and the main screen is simply redrawn.
command_done:
    statement_end(175);
    // This pops the 2 pushed at the main screen, which leads back to return_point_2 and so to
    // main_loop.
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(176);

    // ---- The room texts -----------------------------------------------------------------
room_1:
    // The room texts are reached only by a jump from describe_room, which pushed return point 3 to
    // 11 for them. Each text ends by popping that point to go back to the matching call.
    statement_end(178);
    print_line("You are standing in the entrance way of your home.");
    end(179);
    print_line("The front door is locked and nailed shut behind you, and the groans of");
    end(180);
    print_line("the creatures outside fill every corner of the house.");
    end(181);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(182);
room_2:
    statement_end(184);
    print_line("A sickening feeling comes over you,");
    end(185);
    print_line("as from the back of the house you hear your wife screaming in hunger.");
    end(186);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(187);
room_3:
    statement_end(189);
    print_line("Every so often, she mutters out a word or two.");
    end(190);
    print_line("It is almost as if she knew what is coming for her.");
    end(191);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(192);
room_4:
    statement_end(194);
    print_line("The house you once shared with her,");
    end(195);
    print_line("full of laughter before the infection, now holds only the memory of it.");
    end(196);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(197);
room_5:
    statement_end(199);
    print_line("You've been thinking about this for days.");
    end(200);
    print_line("Dread, pain and guilt weigh on you, but you know that you must end it.");
    end(201);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(202);
room_6:
    statement_end(204);
    print_line("A trail of blood from the hallway");
    end(205);
    print_line("leads on toward the bedroom door.");
    end(206);
    print_line("She ate the dog before you managed to shut her in there.");
    end(207);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(208);
room_7:
    statement_end(210);
    print_line("The stench of death fills the air.");
    end(211);
    print_line("Flies swarm over the blood that has soaked into the floorboards.");
    end(212);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(213);
room_8:
    statement_end(215);
    print_line("You stand before the door that covered in dried blood.");
    end(216);
    print_line("For a moment there is only silence behind it.");
    end(217);
    print_line("Then the muttering starts again, and under the muttering, crying.");
    end(218);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(219);
room_9:
    statement_end(221);
    print_line("You slowly open the door and see");
    end(222);
    print_line("your wife, fully turned, rocking back and forth on the bed.");
    end(223);
    print_line("The smell in the room is awful.");
    end(224);
    if ((return_point = return_stack_pop()) != 0) goto return_to_point;
    statement_end(225);

    // ---- The axe ending -----------------------------------------------------------------
axe_ending:
    statement_end(227);
    // Both endings switch to foreground attribute 2 before clearing, so the clear and the ending
    // text take that colour.
    set_color(2, 0, 0, FOREGROUND_AND_BACKGROUND);
    end(228);
    clear_screen(0, 0, 0);
    end(229);
    print_line("Holding back the tears, you raise the axe,");
    end(230);
    print_line("and whisper that you are sorry, that you will always love her.");
    end(231);
    print_line("One blow is all it takes. She falls still on the bed.");
    end(232);
    print_line("The nightmare is over, at least inside these walls.");
    end(233);
    print_line("At first light you pack what food is left and leave the dead city behind,");
    end(234);
    print_line("heading for the military outpost the radio spoke of,");
    end(235);
    print_line("in the hope that somewhere, somebody is still alive.");
    end(236);
    print_line_end();
    end(237);
    wait_for_a_key(mark);
    end(238);
    end_program();  // line 239

    // ---- The mercy ending ---------------------------------------------------------------
mercy_ending:
    statement_end(241);
    set_color(2, 0, 0, FOREGROUND_AND_BACKGROUND);
    end(242);
    clear_screen(0, 0, 0);
    end(243);
    print_line("You can't do it...you drop the axe on the floor");
    end(244);
    print_line("and open your arms to the woman you married.");
    end(245);
    print_line("She stumbles into your embrace, and then her teeth find your neck.");
    end(246);
    print_line("She feeds, and the pain fades into a cold and quiet dark.");
    end(247);
    print_line("Together you live on, side by side, in death.");
    end(248);
    print_line_end();
    end(249);
    wait_for_a_key(mark);
    end(250);
    end_program();  // line 251

    // A return continues at the statement after the call it returns to.
return_to_point:
    // Each case must match a number pushed before one of the jumps above. The popped value picks
    // the label placed just after that call.
    switch (return_point) {
        case 1:
            goto return_point_1;
        case 2:
            goto return_point_2;
        case 3:
            goto return_point_3;
        case 4:
            goto return_point_4;
        case 5:
            goto return_point_5;
        case 6:
            goto return_point_6;
        case 7:
            goto return_point_7;
        case 8:
            goto return_point_8;
        case 9:
            goto return_point_9;
        case 10:
            goto return_point_10;
        case 11:
            goto return_point_11;
    }
    // Only the calls above push return points, so every return finds its place; the
    // routine still never returns to its caller.
    end_program();
}
