/*
 * Drives the string runtime through the StringsTest fixture and checks descriptors, pools, lists
 * and records after each step. Most tests build strings with the fixture helpers, run
 * string_assign, string_concat, string_free or free_temporaries, then compare texts, text
 * pointers, list entries and the little-endian length/offset records in the data segment. Tests
 * that leave temporaries end with free_temporaries(mark, ...), so the teardown check finds the
 * bookkeeping consistent. A text pointer is compared only before the next allocation, because an
 * allocation may pack or grow a pool and move texts. Out-of-memory cases run as child scenarios,
 * since a critical error ends the process.
 */
#include "runtime/strings/strings.h"
#include "runtime/process/routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "tests/strings/strings_fixture.h"
#include "tests/support/scenario.h"

namespace {

// An empty subclass, so these tests share the StringsTest fixture under the name Strings.
class Strings : public StringsTest {};

// The two little-endian words of a string's length/offset record.
struct Record {
    uint16_t length;
    uint16_t offset;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << "{length " << r.length << ", offset " << r.offset << "}";
}

// Reads the four bytes at record_offset in the data segment, low byte first: bytes {5, 0, 0, 0x81}
// give length 5 and offset 0x8100.
Record record_of(const StrDesc* s) {
    const uint8_t* bytes = data_segment.base + s->record_offset;
    return {static_cast<uint16_t>(bytes[0] | bytes[1] << 8),
            static_cast<uint16_t>(bytes[2] | bytes[3] << 8)};
}

// What a record must hold: the descriptor's length and its text's offset from the data segment
// base, both cut to 16 bits.
Record expected_record(const StrDesc* s) {
    return {static_cast<uint16_t>(s->length), static_cast<uint16_t>(s->text - data_segment.base)};
}

// The conventional counterpart of variable_holding: a data-segment variable that takes its value
// by assignment from a conventional temporary.
StrDesc* conventional_holding(const std::string& value) {
    StrDesc* s = string_new_conventional(0, NOT_TEMPORARY);
    StrDesc* t = string_new_conventional(static_cast<uint32_t>(value.size()), TEMPORARY);
    value.copy(reinterpret_cast<char*>(t->text), value.size());
    return string_assign(s, t);
}

TEST_F(Strings, StartUpMakesTheThreeSharedStrings) {
    ASSERT_NE(shared_empty_string, nullptr);
    EXPECT_EQ(shared_empty_string->length, 0);
    EXPECT_TRUE(shared_empty_string->in_conventional);
    EXPECT_FALSE(shared_empty_string->temporary);
    // The empty and the space string both record offset 256, and byte 256 is a space, so the empty
    // text sits where the space's begins.
    EXPECT_EQ(record_of(shared_empty_string), (Record{0, 256}));

    EXPECT_EQ(text(shared_space_string), " ");
    EXPECT_TRUE(shared_space_string->in_conventional);
    EXPECT_EQ(record_of(shared_space_string), (Record{1, 256}));
    EXPECT_EQ(data_segment.base[256], ' ');

    EXPECT_EQ(text(unknown_opcode_text), "Unknown Opcode (  )");
    EXPECT_FALSE(unknown_opcode_text->in_conventional);
    EXPECT_FALSE(unknown_opcode_text->temporary);
    EXPECT_EQ(temporary_mark(), 1u) << "start-up leaves no temporaries";
    // Eight bytes below 65528: one 4-byte record for each of the two conventional shared strings.
    EXPECT_EQ(data_segment.record_top, 65528u - 8u);
}

TEST_F(Strings, EveryNewDescriptorStartsZeroed) {
    // An address in low memory outside the data segment, so this fixed string gets no record.
    StrDesc* s = string_new_fixed(low_memory + 0xB8000, 4, NOT_TEMPORARY);
    s->read_only = 1;
    s->list_index = 77;
    string_free(s);
    // The freed descriptor comes straight back; fixed, list_index and record must be cleared,
    // while read_only is set again because the new string is a literal.
    StrDesc* again = string_from_literal("ab", 2);
    ASSERT_EQ(again, s) << "the free stack hands back the newest released descriptor";
    EXPECT_FALSE(again->fixed);
    EXPECT_EQ(again->list_index, 0u);
    EXPECT_EQ(again->record, nullptr);
    EXPECT_TRUE(again->read_only);
    // Frees the literal, the only temporary this test leaves.
    free_temporaries(mark, 0);
}

// One statement of a routine: v = "ab" + "cd" + w, then the cleanup. Every temporary is
// consumed exactly once whichever way it goes, and nothing outlives the statement.
TEST_F(Strings, AStatementConsumesEachTemporaryOnceAndLeavesNoneBehind) {
    StrDesc* v = variable();
    StrDesc* w = variable_holding("ef");
    // Counts v and w; every pass must end with exactly these descriptors in use.
    const uint32_t in_use = descriptors_in_use();
    for (int pass = 0; pass < 3; ++pass) {
        // Each concat consumes its temporary arguments and only reads w; the assign consumes the
        // final result.
        string_assign(v, string_concat(string_concat(literal("ab"), literal("cd")), w));
        EXPECT_EQ(text(v), "abcdef");
        // free_temporaries returns its second argument unchanged, so a statement's value passes
        // through the cleanup; 42 is just a marker to check that.
        EXPECT_EQ(free_temporaries(mark, 42), 42);
        EXPECT_EQ(temporary_mark(), mark);
        EXPECT_EQ(descriptors_in_use(), in_use) << "pass " << pass;
        EXPECT_EQ(string_state_problem(), "");
    }
    EXPECT_EQ(text(w), "ef") << "a variable argument is read, never consumed";
}

TEST_F(Strings, AssigningATemporaryStealsItsTextWithoutCopying) {
    StrDesc* v = variable_holding("old");
    StrDesc* t = temporary("a new value");
    // Taken before the assign, so the test can show that v ends with these very bytes rather than
    // a copy.
    uint8_t* const bytes = t->text;
    const uint32_t in_use = descriptors_in_use();
    EXPECT_EQ(string_assign(v, t), v);
    EXPECT_EQ(v->text, bytes) << "the variable now owns the temporary's bytes";
    EXPECT_EQ(text(v), "a new value");
    EXPECT_EQ(descriptors_in_use(), in_use - 1) << "the temporary's descriptor is released";
    // v takes over t's list place, so the main list entry at v's index must point back at v.
    EXPECT_EQ(main_list.entries[v->list_index], v);
    EXPECT_EQ(temporary_mark(), mark) << "the stolen temporary was the top entry";

    StrDesc* c = conventional_holding("x");
    StrDesc* ct = string_new_conventional(3, TEMPORARY);
    std::memcpy(ct->text, "xyz", 3);
    uint8_t* const conventional_bytes = ct->text;
    // Stealing in the data segment must also rewrite c's record, or the record would still
    // describe c's old text.
    string_assign(c, ct);
    EXPECT_EQ(c->text, conventional_bytes);
    EXPECT_EQ(record_of(c), expected_record(c)) << "the record follows the stolen text";
}

TEST_F(Strings, AssignmentKeepsAVariableInPlaceWhileItFits) {
    StrDesc* v = variable_holding("abcdef");
    StrDesc* after = variable_holding("next");
    uint8_t* const place = v->text;

    struct Case {
        const char* value;
        bool stays;
    };
    // The variable has its 6 bytes, 32 bytes of slack and the 32-byte block of the empty
    // string that "after" started as (abandoned when it took its value) before "after".
    const std::string too_long(71, 'L');
    // Room before after's text is 6 + 32 + 32 = 70 bytes: values of 3, 0 and 40 bytes fit and stay
    // in place, 71 bytes does not and moves.
    const Case cases[] = {
        {"abc", true},
        {"", true},
        {"0123456789012345678901234567890123456789", true},
        {too_long.c_str(), false},
    };
    for (const Case& c : cases) {
        uint8_t* const before = v->text;
        StrDesc* fixed_source = variable_holding(c.value);  // a variable: never stolen
        string_assign(v, fixed_source);
        EXPECT_EQ(text(v), c.value);
        EXPECT_EQ(v->text == before, c.stays) << c.value;
        string_free(fixed_source);
    }
    // The 71-byte case moved v, so its text is no longer at the first place.
    EXPECT_NE(v->text, place);
    EXPECT_EQ(text(after), "next") << "growing past the slack never overwrote the next string";

    // A literal is read-only, so it is copied; an empty one keeps the list place.
    const uint32_t index = v->list_index;
    string_assign(v, literal(""));
    EXPECT_EQ(v->length, 0);
    EXPECT_EQ(v->list_index, index);
}

TEST_F(Strings, TheNewestStringGrowsInPlaceUpToThePoolEnd) {
    StrDesc* v = variable_holding("ab");
    uint8_t* const place = v->text;
    const std::string longer(500, 'q');
    // string_from_literal gives a read-only temporary, so its 500 bytes are copied, not stolen.
    StrDesc* source = string_from_literal(longer.data(), 500);
    string_assign(v, source);
    EXPECT_EQ(v->text, place) << "nothing lies after the newest string";
    EXPECT_EQ(text(v), longer);
    // main_pool.used ends exactly 500 bytes past v's text: the newest string grew without leaving
    // a gap.
    EXPECT_EQ(main_pool.used, static_cast<size_t>(v->text - main_pool.base) + 500);
}

TEST_F(Strings, GrowingPastOnlyHolesDropsThemAndStaysInPlace) {
    // v is made after t and then steals t's text and list place: v's own, newer entry
    // becomes the hole at the top of the list.
    StrDesc* t = temporary("tt");
    StrDesc* v = variable();
    string_assign(v, t);
    ASSERT_EQ(main_list.entries[main_list.count - 1], STRING_LIST_HOLE);
    uint8_t* const place = v->text;
    // Growing to 100 bytes passes only the hole entry, which is dropped, so v stays put and
    // becomes the last entry of the list.
    string_assign(v, string_from_literal(std::string(100, 'z').c_str(), 100));
    EXPECT_EQ(v->text, place);
    EXPECT_EQ(main_list.count, v->list_index + 1);
    free_temporaries(mark, 0);
}

TEST_F(Strings, AssigningToAFixedStringPadsOrCuts) {
    uint8_t field[5];
    StrDesc* f = string_new_fixed(field, 5, NOT_TEMPORARY);
    struct Case {
        const char* value;
        const char* held;
    };
    // Shorter values are padded with spaces to 5 and longer ones cut to 5: "abcdefg" holds
    // "abcde", "" holds five spaces.
    const Case cases[] = {
        {"abc", "abc  "}, {"abcdefg", "abcde"}, {"", "     "}, {"vwxyz", "vwxyz"}};
    for (const Case& c : cases) {
        string_assign(f, literal(c.value));
        EXPECT_EQ(text(f), c.held) << c.value;
        // A fixed string never moves: its text stays on field whatever is assigned.
        EXPECT_EQ(f->text, field);
    }
    EXPECT_EQ(temporary_mark(), mark) << "each literal source was freed";
}

// A null text is an empty string, and copying it anywhere copies nothing.
TEST_F(Strings, AStringOverNoTextCopiesAsEmpty) {
    uint8_t field[3] = {'a', 'b', 'c'};
    StrDesc* f = string_new_fixed(field, 3, NOT_TEMPORARY);
    StrDesc* v = variable_holding("was here");
    // Three strings over no text: a null C string, a null literal and a fixed temporary of length
    // 8 over null.
    string_assign(f, string_from_cstring(nullptr));
    string_assign(v, string_from_literal(nullptr, 0));
    // Even with length 8, a null text counts as empty, so v ends with length 0.
    string_assign(v, string_new_fixed(nullptr, 8, TEMPORARY));
    EXPECT_EQ(text(f), "   ");
    EXPECT_EQ(v->length, 0);
    EXPECT_EQ(text(string_concat(string_from_cstring(nullptr), literal("x"))), "x");
    free_temporaries(mark, 0);
}

TEST_F(Strings, AssigningAStringToItselfChangesNothing) {
    StrDesc* v = variable_holding("same");
    // Self-assignment must neither free nor steal from the string it reads.
    string_assign(v, v);
    EXPECT_EQ(text(v), "same");
    StrDesc* t = temporary("temp");
    EXPECT_EQ(string_assign(t, t), t);
    EXPECT_EQ(text(t), "temp") << "a temporary given as both sides is not freed";
    free_temporaries(mark, 0);
}

TEST_F(Strings, ConcatenatingWithAnEmptyStringReturnsTheOtherItself) {
    StrDesc* x = variable_holding("x");
    StrDesc* empty = literal("");
    const uint32_t in_use = descriptors_in_use();
    EXPECT_EQ(string_concat(empty, x), x);
    EXPECT_EQ(string_concat(x, empty), x);
    EXPECT_EQ(descriptors_in_use(), in_use) << "nothing is freed";
    EXPECT_FALSE(x->temporary) << "the result keeps its kind: a variable";
    // Neither concat consumed the empty literal; it is freed only here.
    free_temporaries(mark, 0);
}

TEST_F(Strings, TheStatementCleanupFreesNewestFirstAndPassesTheValueThrough) {
    StrDesc* a = temporary("a");
    StrDesc* b = temporary("b");
    StrDesc* c = temporary("c");
    string_free(b);  // not the newest: a hole stays behind
    // mark + 3: b's slot stays in the list as a hole.
    EXPECT_EQ(temporary_mark(), mark + 3);
    EXPECT_EQ(temporary_list.entries[mark + 1], STRING_LIST_HOLE);
    string_free(c);  // now the holes reach the top and the count drops over both
    EXPECT_EQ(temporary_mark(), mark + 1);
    EXPECT_EQ(temporary_list.entries[mark], a);
    // -1 passes through the cleanup as 42 does in the statement test.
    EXPECT_EQ(free_temporaries(mark, -1), -1);
    EXPECT_EQ(temporary_mark(), mark);
    // Back to baseline: a, b and c are all released.
    EXPECT_EQ(descriptors_in_use(), baseline);
}

TEST_F(Strings, FreeingTheNewestStringsGivesTheirSpaceBackLikeAStack) {
    StrDesc* a = variable_holding("first");
    StrDesc* b = variable_holding("second");
    // A string takes its text plus MAIN_POOL_SLACK; freeing b, the newest, pulls used back to the
    // end of a's slack.
    uint8_t* const after_a = a->text + a->length + MAIN_POOL_SLACK;
    string_free(b);
    EXPECT_EQ(main_pool.base + main_pool.used, after_a);
    StrDesc* c = temporary("third");
    EXPECT_EQ(c->text, after_a) << "the next string takes the freed space";
    free_temporaries(mark, 0);
    // With a freed as well, used falls back to the end of unknown_opcode_text plus its slack.
    string_free(a);
    EXPECT_EQ(main_pool.base + main_pool.used,
              unknown_opcode_text->text + unknown_opcode_text->length + MAIN_POOL_SLACK);
}

TEST_F(Strings, MakingATemporaryTwiceListsItOnce) {
    StrDesc* v = variable_holding("result");
    string_make_temporary(v);
    // The second call finds v already temporary and adds no entry; a second entry would free v
    // twice at cleanup.
    string_make_temporary(v);
    EXPECT_EQ(temporary_mark(), mark + 1);
    free_temporaries(mark, 0);
    // v was freed along with the temporaries.
    EXPECT_EQ(descriptors_in_use(), baseline);
}

TEST_F(Strings, FreeingAStringTwiceReleasesItOnce) {
    StrDesc* v = variable_holding("v");
    string_free(v);
    // The second free must do nothing; had it pushed v again, the two variable() calls below would
    // get the same descriptor.
    string_free(v);
    StrDesc* a = variable();
    StrDesc* b = variable();
    EXPECT_NE(a, b) << "a descriptor twice on the free stack would be handed out twice";
}

// A function returns its result variable as a temporary; the caller's statement frees it.
TEST_F(Strings, AFunctionResultOutlivesItsRoutineUntilTheCallersCleanup) {
    StrDesc* caller_variable = variable();
    const RoutineFrame frame = routine_enter();
    // Nothing is temporary at entry, so the routine's mark equals the test's.
    EXPECT_EQ(frame.temporary_mark, mark);
    StrDesc* result = variable();
    StrDesc* local = conventional_holding("local");
    string_assign(result, string_concat(literal("made "), literal("inside")));
    // The routine's own statement cleanup; result has already taken the concat's temporary.
    free_temporaries(frame.temporary_mark, 0);
    string_free(local);
    // Marking result temporary lets it outlive routine_exit; the caller's assign then consumes it.
    string_make_temporary(result);
    routine_exit(frame);
    EXPECT_EQ(data_segment.record_top, 65520u) << "the local's record is given back";

    string_assign(caller_variable, result);
    EXPECT_EQ(text(caller_variable), "made inside");
    free_temporaries(mark, 0);
    // baseline + 1: only caller_variable remains, because result was consumed and local freed.
    EXPECT_EQ(descriptors_in_use(), baseline + 1);
}

// Packing moves texts, so a pointer read before an allocation is stale after it; the
// descriptors themselves always point at the current place.
TEST_F(Strings, APackedPoolMovesTextsUnderTheirDescriptors) {
    StrDesc* doomed = variable_holding(std::string(100, 'd'));
    StrDesc* kept = variable_holding("kept");
    string_free(doomed);  // a hole of 132 bytes ahead of kept
    uint8_t* const before = kept->text;
    const size_t size = main_pool.size;
    // Take what is left of the pool, then one string more.
    StrDesc* filler = string_new(static_cast<uint32_t>(size - main_pool.used - 32), TEMPORARY);
    std::memset(filler->text, 'f', filler->length);
    // With no room left, this allocation packs the pool and kept slides down into doomed's hole.
    StrDesc* one_more = temporary("!");
    EXPECT_NE(kept->text, before) << "kept slid down into the hole";
    EXPECT_EQ(text(kept), "kept");
    // The filler also lay after the hole; its bytes must survive the move.
    EXPECT_EQ(std::string(string_view_of(filler)), std::string(filler->length, 'f'));
    EXPECT_EQ(text(one_more), "!");
    free_temporaries(mark, 0);
}

TEST_F(Strings, AFullPoolGrowsToRequiredPlusTwiceItsSizeWithEveryStringIntact) {
    std::vector<std::pair<StrDesc*, std::string>> live;
    for (int n = 0; n < 300; ++n) {
        // Lengths are n * 7 % 1000 in letter n % 26: for n = 150 that is 50 bytes of 'u'.
        std::string value(n * 7 % 1000, static_cast<char>('a' + n % 26));
        live.emplace_back(variable_holding(value), value);
    }
    // Freeing every third string leaves holes that growth must handle while keeping the surviving
    // texts.
    for (size_t n = 0; n < live.size(); n += 3)
        string_free(live[n].first);
    const size_t old_size = main_pool.size;
    const uint32_t big = 900000;
    StrDesc* huge = string_new(big, NOT_TEMPORARY);
    std::memset(huge->text, 'H', big);
    // The request, its 32 bytes of slack and twice the old size: with an old size S, 900032 + 2S.
    EXPECT_EQ(main_pool.size, big + 32 + 2 * old_size);
    for (size_t n = 0; n < live.size(); ++n) {
        if (n % 3 == 0) continue;
        ASSERT_EQ(text(live[n].first), live[n].second) << "string " << n;
    }
    EXPECT_EQ(std::string(string_view_of(huge)), std::string(big, 'H'));
}

TEST_F(Strings, ConcatenationReadsItsArgumentsAfterTheResultIsMade) {
    // a sits after a hole, so the result's allocation packs the pool and moves a.
    StrDesc* doomed = variable_holding(std::string(200, 'd'));
    StrDesc* a = variable_holding("left+");
    string_free(doomed);
    // Leaves 40 bytes, fewer than "left+right" needs with its 32 bytes of slack (42), so concat's
    // allocation packs the pool and moves a.
    StrDesc* filler =
        string_new(static_cast<uint32_t>(main_pool.size - main_pool.used - 40), TEMPORARY);
    // concat must read a's bytes only after its result is made; read earlier, they would come from
    // the place a held before packing.
    StrDesc* joined = string_concat(a, literal("right"));
    EXPECT_EQ(text(joined), "left+right");
    string_free(filler);
    free_temporaries(mark, 0);
}

TEST_F(Strings, AConventionalRecordAlwaysHoldsTheCurrentLengthAndOffset) {
    StrDesc* c = conventional_holding("abc");
    StrDesc* d = conventional_holding("defgh");
    EXPECT_EQ(record_of(c), expected_record(c));
    const auto check = [&](const char* step) {
        EXPECT_EQ(record_of(c), expected_record(c)) << step;
        EXPECT_EQ(record_of(d), expected_record(d)) << step;
    };
    string_assign(c, literal("a"));
    check("shorter, in place");
    string_assign(c, literal("abcdefghijkl"));  // d follows: relocated
    check("relocated");
    string_assign(d, literal("de"));
    string_assign(c, literal("abcdefghijklmnop"));  // the last one: grows in place
    check("grown in place");

    // Fill the data segment with a throwaway temporary so that the next string packs it.
    StrDesc* filler =
        string_new_conventional(data_segment.record_top - conventional_used - 2, TEMPORARY);
    string_free(filler);
    const uint8_t* const c_before = c->text;
    // Five bytes do not fit in the 2 left, so this packs c and d downward and must rewrite both
    // records.
    StrDesc* e = string_new_conventional(5, TEMPORARY);
    EXPECT_LT(c->text, c_before) << "packed down over the abandoned texts";
    check("packed");
    EXPECT_EQ(text(c), "abcdefghijklmnop");
    EXPECT_EQ(text(d), "de");
    // After packing, e is the newest text and ends exactly at conventional_used.
    EXPECT_EQ(e->text, data_segment.base + conventional_used - 5);
    free_temporaries(mark, 0);
}

TEST_F(Strings, AFixedStringInsideTheDataSegmentGetsARecord) {
    // Only a non-temporary fixed string strictly inside the data segment gets a record; at the
    // base, outside the segment or temporary it gets none.
    StrDesc* inside = string_new_fixed(data_segment.base + 0x8000, 12, NOT_TEMPORARY);
    EXPECT_NE(inside->record, nullptr);
    EXPECT_EQ(record_of(inside), (Record{12, 0x8000}));
    StrDesc* at_base = string_new_fixed(data_segment.base, 4, NOT_TEMPORARY);
    EXPECT_EQ(at_base->record, nullptr) << "only strictly inside";
    StrDesc* outside = string_new_fixed(low_memory + 0xB8000, 4, NOT_TEMPORARY);
    EXPECT_EQ(outside->record, nullptr);
    StrDesc* temporary_inside = string_new_fixed(data_segment.base + 0x9000, 4, TEMPORARY);
    EXPECT_EQ(temporary_inside->record, nullptr);
    free_temporaries(mark, 0);
}

// Critical errors end the process, so each runs in a child process of its own.
SCENARIO(string_exhaustion) {
    // The scenario runs without the fixture, so it rebuilds the core and string state itself.
    message_box_seam_install({});
    reset_core_state();
    strings_start_up();
    const std::string& which = args.at(0);
    static uint8_t bytes[16];
    if (which == "free_stack") {
        std::vector<StrDesc*> made;
        // One more than the free stack's first capacity, so freeing them all needs the stack to
        // grow.
        for (uint32_t n = 0; n <= DESCRIPTOR_FREE_STACK_FIRST_CAPACITY; ++n)
            made.push_back(string_new_fixed(bytes, 1, NOT_TEMPORARY));
        // From here growth fails, so the first free that needs a larger stack raises the error.
        strings_seam_fail_growth(508);
        for (StrDesc* s : made)
            string_free(s);
    } else if (which == "conventional_list") {
        // Fill the list to its capacity; the second string after that needs it to grow.
        while (conventional_list.count < STRING_LIST_FIRST_CAPACITY)
            string_new_conventional(0, TEMPORARY);
        strings_seam_fail_growth(509);
        string_new_conventional(0, NOT_TEMPORARY);
        string_new_conventional(0, NOT_TEMPORARY);
    } else if (which == "main_list") {
        strings_seam_fail_growth(510);
        // STRING_LIST_FIRST_CAPACITY + 2 non-temporary strings overflow the main list's first
        // capacity.
        for (uint32_t n = 0; n <= STRING_LIST_FIRST_CAPACITY + 1; ++n)
            string_new(0, NOT_TEMPORARY);
    } else if (which == "temporary_list") {
        strings_seam_fail_growth(511);
        // Literals are temporaries, so capacity + 1 of them overflow the temporary list.
        for (uint32_t n = 0; n <= STRING_LIST_FIRST_CAPACITY; ++n)
            string_from_literal("t", 1);
    } else if (which == "main_pool") {
        strings_seam_fail_growth(512);
        // A request as large as the pool's first size needs the pool to grow, and growth now
        // fails.
        string_new(MAIN_POOL_FIRST_BYTES, TEMPORARY);
    } else if (which == "too_long") {
        // A length over STRING_MAX_LENGTH raises the same error as an exhausted pool.
        string_new(STRING_MAX_LENGTH + 1, TEMPORARY);
    } else if (which == "data_segment") {
        // 1000-byte temporaries until the data segment runs out.
        for (;;)
            string_new_conventional(1000, TEMPORARY);
    } else if (which == "record") {
        // Takes all room up to record_top, leaving none for this non-temporary string's own
        // record.
        string_new_conventional(data_segment.record_top - conventional_used, NOT_TEMPORARY);
    } else if (which == "fixed_record") {
        string_new_conventional(data_segment.record_top - conventional_used - 2, TEMPORARY);
        // Only 2 bytes remain, too few for this fixed string's 4-byte record.
        string_new_fixed(data_segment.base + 0x100, 4, NOT_TEMPORARY);
    }
    // Reached only when no critical error ended the child; the test fails if it appears.
    scenario_say("returned");
}

TEST(StringsProcess, ExhaustedStringMemoryIsACriticalError) {
    struct Case {
        const char* exhausted;
        const char* caption;
    };
    const Case cases[] = {
        {"free_stack", "Critical Error #8"},    {"conventional_list", "Critical Error #9"},
        {"main_list", "Critical Error #10"},    {"temporary_list", "Critical Error #11"},
        {"main_pool", "Critical Error #12"},    {"too_long", "Critical Error #12"},
        {"data_segment", "Critical Error #13"}, {"record", "Critical Error #14"},
        {"fixed_record", "Critical Error #15"},
    };
    for (const Case& c : cases) {
        ChildResult result = run_scenario("string_exhaustion", {c.exhausted});
        // Exit code 0 with the caption and [Out of memory] in the output shows the error ended the
        // child; the absence of "returned" shows the scenario went no further.
        EXPECT_EQ(result.exit_code, 0) << c.exhausted << "\n" << result.output;
        EXPECT_NE(result.output.find(std::string("[") + c.caption + "] [Out of memory]"),
                  std::string::npos)
            << c.exhausted << "\n"
            << result.output;
        EXPECT_EQ(result.output.find("returned"), std::string::npos) << c.exhausted;
    }
}

}  // namespace
