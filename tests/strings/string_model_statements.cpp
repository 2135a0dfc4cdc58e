// The statements the model draws: assignments, appends, replacements, comparisons,
// searches, packing round trips and the churn that makes the pools pack and grow.
#include "tests/strings/string_model_interpreter.h"

// ---------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------

void StringModelInterpreter::Interpreter::statement() {
    // Each statement must begin with exactly the routine's temporaries outstanding. A temporary
    // left over from the previous statement shows up here as a count above the routine's mark.
    if (temporary_mark() != routine_mark) {
        fail("the temporary count is " + std::to_string(temporary_mark()) +
             " at the start of a statement, not the routine's mark " +
             std::to_string(routine_mark));
    }
    // The mark and the model's temporary list size are taken before any expression is built, so
    // end_statement can free back to them and drop exactly this statement's temporaries.
    const uint32_t mark = routine_mark;
    const size_t first_temp = temps.size();
    // Inside a function only its result variable is written, and the variables are
    // neither freed nor made again.
    const size_t kinds = function_depth > 0 ? static_cast<size_t>(Statement::UNPACK) + 1
                                            : std::size(STATEMENT_WEIGHTS);
    // Only the first `kinds` weights are drawn from. The enum order therefore decides which
    // statements a function body may run: everything up to UNPACK.
    Statement kind = pick_weighted(STATEMENT_WEIGHTS, kinds);
    // SET_FIXED writes a fixed-length variable rather than the result variable, so inside a
    // function it becomes an ASSIGN, whose pick_destination gives the local variable.
    if (function_depth > 0 && kind == Statement::SET_FIXED) kind = Statement::ASSIGN;
    // Stays 0 for statements without a condition value. Only the compare, search, byte and length
    // statements return a value, which the cleanup must hand back unchanged.
    int32_t value = 0;
    switch (kind) {
        case Statement::ASSIGN: {
            const size_t destination = pick_destination();
            assign(destination, expression(0));
            break;
        }
        case Statement::APPEND:
            append_statement();
            break;
        case Statement::MID_ASSIGN:
            mid_assign_statement();
            break;
        case Statement::SET_FIXED:
            set_fixed_statement();
            break;
        case Statement::COMPARE:
            value = compare_statement();
            break;
        case Statement::SEARCH:
            value = search_statement();
            break;
        case Statement::BYTE_VALUE:
            value = byte_value_statement();
            break;
        case Statement::LENGTH:
            value = length_statement();
            break;
        case Statement::UNPACK:
            unpack_statement();
            break;
        case Statement::ROUND_TRIP:
            round_trip_statement();
            break;
        case Statement::FREE_VARIABLE:
            free_variable_statement();
            break;
        case Statement::RECREATE_VARIABLE: {
            // Any owned variable may be picked. A live one is left as it is, so this statement
            // often does nothing.
            const size_t n = pick(static_cast<uint32_t>(owned_variables));
            if (variables[n].desc == nullptr) recreate(n);
            break;
        }
        case Statement::CONVENTIONAL_CHURN:
            conventional_churn_statement();
            break;
        case Statement::WHILE_ERROR_PENDING:
            while_error_pending_statement();
            break;
        case Statement::BIG_STRING:
            big_string_statement();
            break;
    }
    end_statement(mark, first_temp, value);
}

// The statement cleanup of translated code: the temporaries go, newest first, and a
// condition's value passes through unchanged.
void StringModelInterpreter::Interpreter::end_statement(uint32_t mark, size_t first_temp,
                                                        int32_t value) {
    note("free_temporaries(" + std::to_string(mark) + ", " + std::to_string(value) + ")");
    // free_temporaries takes the statement's value and returns it, the way an IF's truth value
    // survives the cleanup. A different return means the value was lost on the way.
    const int32_t returned = free_temporaries(mark, value);
    if (returned != value) {
        fail("free_temporaries returned " + std::to_string(returned) + " for the value " +
             std::to_string(value));
    }
    // After the cleanup the runtime's count must be back at the statement's starting mark, not
    // merely lower.
    if (temporary_mark() != mark) {
        fail("the temporary count is " + std::to_string(temporary_mark()) +
             " after the cleanup, not the mark " + std::to_string(mark));
    }
    // Keeps the model's own count in step with the runtime after the cleanup.
    temp_count = mark;
    // A temporary still HELD was pushed but never consumed or orphaned, so the model expected a
    // use that never happened.
    for (size_t n = first_temp; n < temps.size(); ++n) {
        if (temps[n].life == Life::HELD) fail("model: " + temps[n].name + " was never used");
    }
    // Drops the model's records of the temporaries the cleanup has just freed.
    temps.erase(temps.begin() + static_cast<std::ptrdiff_t>(first_temp), temps.end());
    check(true);
    // Literal texts built for searches stay until a top-level statement ends; inside a function
    // they are kept across its statements.
    if (function_depth == 0) statement_literals.clear();
}

size_t StringModelInterpreter::Interpreter::pick_destination() {
    // Inside a function, every write goes to the function's result variable.
    if (function_depth > 0) return local_variable;
    const size_t n = pick(static_cast<uint32_t>(owned_variables));
    // A freed variable is made again first, so the destination always has a descriptor.
    if (variables[n].desc == nullptr) recreate(n);
    return n;
}

size_t StringModelInterpreter::Interpreter::pick_fixed_destination() {
    // The fixed-length variables are the last FIXED_VARIABLES of the owned ones. For example, with
    // 10 owned and 2 fixed, n is 8 or 9.
    const size_t n = owned_variables - FIXED_VARIABLES + pick(FIXED_VARIABLES);
    if (variables[n].desc == nullptr) recreate(n);
    return n;
}

// Makes a freed variable again, as a routine does with its variables at entry.
void StringModelInterpreter::Interpreter::recreate(size_t n) {
    Variable& v = variables[n];
    // Data-segment variables, and fixed ones whose record lives there, take a new record, so room
    // is made before the string_new call.
    if (v.place == Place::DATA_SEGMENT || v.in_data_segment) make_record_room();
    switch (v.place) {
        case Place::MAIN_POOL:
            note(v.name + " = string_new(0, NOT_TEMPORARY)");
            v.desc = string_new(0, NOT_TEMPORARY);
            // A new string is empty, so the model's text is cleared to match.
            v.model.clear();
            break;
        case Place::DATA_SEGMENT:
            note(v.name + " = string_new_conventional(0, NOT_TEMPORARY)");
            v.desc = string_new_conventional(0, NOT_TEMPORARY);
            v.model.clear();
            break;
        default:
            // The bytes under a fixed-length variable stay as they were while it was freed.
            note(v.name + " = string_new_fixed(" + std::to_string(v.fixed_length) + ")");
            // The fixed variable is made over the same fixed_text. The model is not cleared,
            // because those bytes still hold the old value.
            v.desc = string_new_fixed(v.fixed_text, v.fixed_length, NOT_TEMPORARY);
            break;
    }
    v.touched = true;
    check();
}

// A new record is taken below the record top and must not reach the conventional text,
// which may end right below it while dead text waits for packing. A conventional
// temporary one byte too long to fit makes the data segment pack first.
void StringModelInterpreter::Interpreter::make_record_room() {
    // The free bytes between the end of the conventional text and the record top.
    const uint32_t gap = data_segment.record_top - conventional_used;
    // Room for two records means a new record cannot touch the text, so nothing needs packing.
    if (gap >= 2 * STRING_RECORD_BYTES) return;
    // One byte more than the gap can hold, so the allocation cannot fit without packing. For
    // example, a gap of 40 gives a 41-byte temporary.
    const std::string text(gap + 1, '#');
    note("string_new_conventional(" + std::to_string(text.size()) + ", TEMPORARY) to pack");
    StrDesc* s = string_new_conventional(static_cast<uint32_t>(text.size()), TEMPORARY);
    std::memcpy(s->text, text.data(), text.size());
    // The temporary has no further use. Orphaning it keeps end_statement from reporting it as
    // never used, and the cleanup frees it.
    orphan(push_temp(s, Place::DATA_SEGMENT, text, Allocation::FRESH));
}

// Cuts a source that would be too long for its destination's pool.
Value StringModelInterpreter::Interpreter::fit_for(size_t destination, Value source) {
    const Place where = variables[destination].place;
    // Fixed-length destinations keep this unbounded limit, since assign pads or cuts to the fixed
    // length anyway.
    int64_t limit = std::numeric_limits<int64_t>::max();
    // Moving to new room may need the source's length a second time before packing.
    if (where == Place::DATA_SEGMENT) limit = conventional_room() / 2;
    if (where == Place::MAIN_POOL) limit = main_room();
    if (static_cast<int64_t>(model(source).size()) <= limit) return source;
    // The source is cut to a random length from 0 to the limit. For example, with a limit of 100
    // and a 300-byte source, the result is left(source, 0..100).
    return left(source, static_cast<int32_t>(pick(static_cast<uint32_t>(limit) + 1)));
}

void StringModelInterpreter::Interpreter::assign(size_t destination, Value source) {
    source = fit_for(destination, source);
    Variable& dest = variables[destination];
    StrDesc* s = desc(source);
    const Place from = place(source);
    // A temporary assigned into a variable of its own pool, main or data segment, is expected to
    // hand over its text rather than be copied. Literals, fixed variables and cross-pool moves are
    // copied.
    const bool steal_expected = source.temporary && dest.place == from &&
                                (from == Place::MAIN_POOL || from == Place::DATA_SEGMENT);
    // The text pointer is kept so that, after the call, the destination can be checked to hold
    // this very text.
    const uint8_t* source_text = s->text;
    // The model's copy is taken before consume, because consuming the source ends its model
    // record.
    std::string value = model(source);
    if (dest.place == Place::FIXED) {
        // A fixed destination keeps its length: "ab" into 5 bytes becomes "ab   ", and "abcdefg"
        // becomes "abcde".
        value.resize(static_cast<size_t>(dest.fixed_length), ' ');
    }
    note(dest.name + " = string_assign(" + dest.name + ", " + name(source) + ")");
    StrDesc* returned = string_assign(dest.desc, s);
    // string_assign must return the destination's own descriptor, not a new one.
    if (returned != dest.desc) fail("string_assign returned another descriptor than " + dest.name);
    if (steal_expected) {
        // A stolen temporary has already given up its text, so the model retires it differently
        // from one the runtime copied and freed.
        consume_stolen(source);
    } else {
        consume(source);
    }
    dest.model = std::move(value);
    dest.touched = true;
    if (steal_expected) {
        ++counters.steals;
        // After a steal the destination must point at the temporary's old text.
        if (dest.desc->text != source_text) {
            fail(dest.name + " copied the temporary " + name(source) +
                 " instead of taking over its text");
        }
    }
    check();
}

// v = v + x, and now and then v = x + v.
void StringModelInterpreter::Interpreter::append_statement() {
    const size_t destination = pick_destination();
    const Value self{false, destination};
    const Value other = expression(0);
    assign(destination, chance(64) ? concat(other, self) : concat(self, other));
}

void StringModelInterpreter::Interpreter::mid_assign_statement() {
    const size_t destination = pick_destination();
    // Sometimes the destination is its own source, so overlapping parts are exercised.
    const Value source = chance(40) ? Value{false, destination} : expression(0);
    Variable& dest = variables[destination];
    const std::string from = model(source);
    const auto dest_length = static_cast<int64_t>(dest.model.size());
    // Positions may be zero or negative as well as past the end. The model below trims them the
    // same way the runtime must.
    const int32_t start = pick_position(dest_length);
    const int32_t length = pick_position(static_cast<int64_t>(from.size()));
    const bool given = chance(160);

    // Positions before the first skip source bytes; the part stays inside both strings.
    std::string expected = dest.model;
    // Example: start -1 with source "XYZW" and length omitted gives count 4 and skipped 2, so
    // count becomes 2 at first 1. The destination's first two bytes become "ZW".
    int64_t first = start;
    int64_t count = given ? length : static_cast<int64_t>(from.size());
    int64_t skipped = 0;
    if (first <= 0) {
        skipped = 1 - first;
        count -= skipped;
        first = 1;
    }
    const int64_t source_left = static_cast<int64_t>(from.size()) - skipped;
    // Nothing changes when the part is empty, starts past the destination's end, or the skipped
    // bytes use up the source.
    if (count > 0 && first <= dest_length && source_left > 0) {
        // The part is cut to the destination's room from `first` and to what is left of the
        // source. The destination's length never changes.
        count = std::min({count, dest_length - first + 1, source_left});
        expected.replace(static_cast<size_t>(first - 1), static_cast<size_t>(count),
                         from.substr(static_cast<size_t>(skipped), static_cast<size_t>(count)));
    }
    note("string_mid_assign(" + dest.name + ", " + std::to_string(start) + ", " +
         std::to_string(length) + ", " + name(source) + (given ? ", GIVEN)" : ", OMITTED)"));
    string_mid_assign(dest.desc, start, length, desc(source), given ? GIVEN : OMITTED);
    dest.model = std::move(expected);
    orphan(source);
    check();
}

void StringModelInterpreter::Interpreter::set_fixed_statement() {
    // Only fixed-length variables take LSET or RSET here.
    const size_t destination = pick_fixed_destination();
    const Value source = expression(0);
    Variable& dest = variables[destination];
    const std::string& from = model(source);
    const auto copied = std::min(from.size(), dest.model.size());
    const bool right = chance(128);
    std::string expected;
    if (right) {
        // Right-justified: with 5 bytes, "ab" gives "   ab". A source longer than the destination
        // keeps only its first bytes, so "abcdefg" gives "abcde".
        expected = std::string(dest.model.size() - copied, ' ') + from.substr(0, copied);
        note("string_set_right(" + dest.name + ", " + name(source) + ")");
        string_set_right(dest.desc, desc(source));
    } else {
        // Left-justified: with 5 bytes, "ab" gives "ab   ".
        expected = from.substr(0, copied) + std::string(dest.model.size() - copied, ' ');
        note("string_set_left(" + dest.name + ", " + name(source) + ")");
        string_set_left(dest.desc, desc(source));
    }
    dest.model = std::move(expected);
    orphan(source);
    check();
}

// IF a <relation> b: the truth value passes through the statement cleanup.
int32_t StringModelInterpreter::Interpreter::compare_statement() {
    const Value a = expression(0);
    const Value b = expression(0);
    const std::string& x = model(a);
    const std::string& y = model(b);
    const size_t shorter = std::min(x.size(), y.size());
    // Bytes are compared unsigned up to the shorter length, and equal prefixes are then ordered by
    // length. For example, "ab" against "abc" gives memcmp 0, then -1.
    int order = shorter == 0 ? 0 : std::memcmp(x.data(), y.data(), shorter);
    if (order == 0) order = (x.size() > y.size()) - (x.size() < y.size());
    struct Relation {
        const char* name;
        int32_t (*function)(const StrDesc*, const StrDesc*);
        bool holds;
    };
    // Each runtime relation is paired with the truth the model derives from `order`. One relation
    // is picked at random per statement.
    const Relation relations[] = {
        {"string_equal", string_equal, order == 0},
        {"string_not_equal", string_not_equal, order != 0},
        {"string_less", string_less, order < 0},
        {"string_greater", string_greater, order > 0},
        {"string_less_equal", string_less_equal, order <= 0},
        {"string_greater_equal", string_greater_equal, order >= 0},
    };
    const Relation& relation = relations[pick(std::size(relations))];
    note(std::string(relation.name) + "(" + name(a) + ", " + name(b) + ")");
    const int32_t truth = relation.function(desc(a), desc(b));
    // A true relation must give -1 and a false one 0, not merely nonzero.
    if (truth != (relation.holds ? -1 : 0)) {
        fail(std::string(relation.name) + " gave " + std::to_string(truth) + " for " + shown(x) +
             " and " + shown(y));
    }
    orphan(a);
    orphan(b);
    check();
    // The truth value goes to end_statement, which checks that it survives the temporary cleanup.
    return truth;
}

int32_t StringModelInterpreter::Interpreter::search_statement() {
    const Value haystack = expression(0);
    Value needle;
    const std::string& hay = model(haystack);
    if (!hay.empty() && chance(128)) {
        // A needle cut from the haystack, so that searches also find something.
        const size_t from = pick(static_cast<uint32_t>(hay.size()));
        const size_t count =
            pick(static_cast<uint32_t>(std::min<size_t>(hay.size() - from, 12)) + 1);
        // The literal's text is kept in statement_literals until the statement ends. It sits
        // behind a unique_ptr, so its address stays put as the vector grows.
        statement_literals.push_back(std::make_unique<std::string>(hay.substr(from, count)));
        const std::string& text = *statement_literals.back();
        note("string_from_literal(" + shown(text) + ")");
        needle = push_temp(string_from_literal(text.data(), static_cast<int32_t>(text.size())),
                           Place::LITERAL, text, Allocation::FOREIGN_OR_REUSED);
    } else {
        needle = expression(0);
    }
    const std::string& h = model(haystack);
    const std::string& n = model(needle);
    const bool given = chance(128);
    // An omitted start is passed as 0, while the model below treats it as 1.
    const int32_t start = given ? pick_position(static_cast<int64_t>(h.size())) : 0;

    int64_t from = given ? start : 1;
    int32_t expected = 0;
    // Search rules: an empty haystack finds 0, and a start of 0 or less with an empty needle finds
    // 0. Otherwise the start is raised to 1, a start past the end finds 0, and an empty needle
    // finds the start itself.
    if (h.empty()) {
        expected = 0;
    } else if (from <= 0 && n.empty()) {
        expected = 0;
    } else {
        from = std::max<int64_t>(from, 1);
        if (from > static_cast<int64_t>(h.size())) {
            expected = 0;
        } else if (n.empty()) {
            expected = static_cast<int32_t>(from);
        } else {
            // Example: "bc" in "abcabc" from 3 searches from index 2, finds index 4 and gives
            // position 5.
            const size_t at = h.find(n, static_cast<size_t>(from - 1));
            expected = at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
        }
    }
    note("string_instr(" + std::to_string(start) + ", " + name(haystack) + ", " + name(needle) +
         (given ? ", GIVEN)" : ", OMITTED)"));
    const int32_t found =
        string_instr(start, desc(haystack), desc(needle), given ? GIVEN : OMITTED);
    if (found != expected) {
        fail("string_instr gave " + std::to_string(found) + ", expected " +
             std::to_string(expected) + " for " + shown(n) + " in " + shown(h) + " from " +
             std::to_string(start));
    }
    orphan(haystack);
    orphan(needle);
    check();
    return found;
}

int32_t StringModelInterpreter::Interpreter::byte_value_statement() {
    const Value s = expression(0);
    const std::string& text = model(s);
    const bool given = chance(128);
    // An omitted position reads the first byte.
    const int32_t position = given ? pick_position(static_cast<int64_t>(text.size())) : 1;
    const bool inside = position >= 1 && static_cast<size_t>(position) <= text.size();
    // The byte is read unsigned, so 0xFF gives 255. A position outside the string, including any
    // position on an empty string, must give 0 together with an error.
    const int32_t expected = inside ? static_cast<uint8_t>(text[position - 1]) : 0;
    note("string_asc(" + name(s) + ", " + std::to_string(position) + ")");
    const int32_t byte = string_asc(desc(s), position, given ? GIVEN : OMITTED);
    expect_error(!inside, "string_asc");
    if (byte != expected) {
        fail("string_asc gave " + std::to_string(byte) + ", expected " + std::to_string(expected));
    }
    orphan(s);
    check();
    return byte;
}

int32_t StringModelInterpreter::Interpreter::length_statement() {
    const Value s = expression(0);
    note("string_length(" + name(s) + ")");
    const int32_t length = string_length(desc(s));
    if (length != static_cast<int32_t>(model(s).size())) {
        fail("string_length gave " + std::to_string(length) + " for " + name(s));
    }
    orphan(s);
    check();
    return length;
}

// x = one of the unpack functions over any string: the value from its first bytes, or
// error 5 and 0 when it is too short.
void StringModelInterpreter::Interpreter::unpack_statement() {
    const Value s = expression(0);
    const std::string bytes = model(s);
    const StrDesc* d = desc(s);
    const uint32_t kind = pick(10);
    // Bytes read by each kind. Kind 7 takes its width from `bits` below, and kind 6 needs 32 bytes
    // although it compares only the first 10.
    static constexpr size_t WIDTHS[] = {1, 2, 4, 8, 4, 8, 32, 0, 4, 8};
    size_t width = WIDTHS[kind];
    int32_t bits = 0;
    bool bad_width = false;
    if (kind == 7) {
        // The list mixes valid widths with 0, -1 and 65, which must raise the error.
        static constexpr int32_t BITS[] = {0, -1, 65, 1, 7, 8, 9, 16, 31, 33, 63, 64};
        bits = BITS[pick(std::size(BITS))];
        bad_width = bits < 1 || bits > 64;
        // Whole bytes needed for the field: 9 bits need 2 bytes, and 64 need 8.
        width = bad_width ? 0 : static_cast<size_t>(bits + 7) / 8;
    }
    const bool short_string = bytes.size() < width;
    const bool error = bad_width || short_string;
    // On any error the runtime must return 0, so the expected raw bits are 0.
    const uint64_t raw = error ? 0 : read_little_endian(bytes, width);
    const bool signed_field = chance(128);
    uint64_t expected_bits = raw;
    uint64_t got_bits = 0;
    const std::string what = "unpack kind " + std::to_string(kind) + " of " + name(s);
    note(what);
    switch (kind) {
        case 0:
            got_bits = unpack_byte(d);
            break;
        case 1:
            // Signed results go through the unsigned type of the same width, so they match raw
            // without sign extension. For example, int16 -2 gives 0xFFFE.
            got_bits = static_cast<uint16_t>(unpack_int16(d));
            break;
        case 2:
            got_bits = static_cast<uint32_t>(unpack_int32(d));
            break;
        case 3:
            got_bits = static_cast<uint64_t>(unpack_int64(d));
            break;
        case 4: {
            const float f = unpack_float32(d);
            uint32_t b = 0;
            std::memcpy(&b, &f, sizeof b);
            got_bits = b;
            break;
        }
        case 5: {
            const double f = unpack_float64(d);
            std::memcpy(&got_bits, &f, sizeof f);
            break;
        }
        case 6: {
            // Only an ordinary 80-bit value is sure to come back bit for bit.
            const long double value = unpack_float80(d);
            // For this kind got_bits becomes a flag: 1 only if an ordinary stored value came back
            // different. Errors and other classes leave both flags at 0.
            expected_bits = 0;
            if (!error) {
                long double stored = 0;
                // The first 10 bytes are taken as the platform's long double to learn what value
                // they hold.
                std::memcpy(&stored, bytes.data(), 10);
                const int kind80 = std::fpclassify(stored);
                if (kind80 == FP_NORMAL || kind80 == FP_ZERO) {
                    got_bits = value == stored ? 0 : 1;
                }
            }
            break;
        }
        case 7: {
            got_bits = static_cast<uint64_t>(
                unpack_bits(d, bits, signed_field ? SIGNED_FIELD : UNSIGNED_FIELD));
            if (!error) {
                // The field keeps the low `bits` bits of the raw value.
                expected_bits = raw & field_mask(bits);
                if (signed_field && bits < 64 && (expected_bits >> (bits - 1) & 1)) {
                    // A signed field with its top bit set fills the upper bits with ones. For
                    // example, 9 bits of 0x1FF become all ones, which is -1. A 64-bit field needs
                    // no extension.
                    expected_bits |= ~field_mask(bits);
                }
            }
            break;
        }
        case 8: {
            const float f = unpack_mbf_single(d);
            // The expected float is built from the raw bytes by older_layout_value, and the
            // comparison is bit for bit.
            const float wanted = error ? 0.0f : static_cast<float>(older_layout_value(raw, 23));
            std::memcpy(&got_bits, &f, sizeof f);
            expected_bits = 0;
            std::memcpy(&expected_bits, &wanted, sizeof wanted);
            break;
        }
        default: {
            const double f = unpack_mbf_double(d);
            const double wanted = error ? 0.0 : static_cast<double>(older_layout_value(raw, 55));
            std::memcpy(&got_bits, &f, sizeof f);
            std::memcpy(&expected_bits, &wanted, sizeof wanted);
            break;
        }
    }
    // The error must be raised exactly when the width was bad or the string too short, and not
    // otherwise.
    expect_error(error, what);
    if (got_bits != expected_bits) {
        fail(what + " gave bits " + std::to_string(got_bits) + ", expected " +
             std::to_string(expected_bits) + " from " + shown(bytes));
    }
    orphan(s);
    check();
}

// x = unpack(pack(value)) for the kinds whose bytes the model does not build itself: the
// floats of both layouts and the 80-bit value.
void StringModelInterpreter::Interpreter::round_trip_statement() {
    const uint32_t kind = pick(5);
    const uint64_t bits = pick_bits64();
    // Ordinary values now and then, since random bits are mostly huge or tiny.
    static constexpr double ORDINARY[] = {0.0, 1.0, -1.0, 0.5, 3.14159, -2.5e-3, 1e30, 6.02e23};
    const bool ordinary = chance(128);
    double as_double = 0;
    std::memcpy(&as_double, &bits, sizeof as_double);
    // The table index also comes from `bits`, so one draw settles both the kind of value and which
    // ordinary value is used.
    if (ordinary) as_double = ORDINARY[bits % std::size(ORDINARY)];
    float as_float = 0;
    // The float uses the low 32 bits of the same random draw.
    const auto low = static_cast<uint32_t>(bits);
    std::memcpy(&as_float, &low, sizeof as_float);
    if (ordinary) as_float = static_cast<float>(as_double);

    std::string what;
    StrDesc* packed_string = nullptr;
    bool pack_error = false;
    int32_t packed_length = 0;
    switch (kind) {
        case 0:
            what = "pack_mbf_single(" + std::to_string(as_float) + ")";
            // A value the older layout cannot hold must raise an error, and the packed string must
            // then be empty.
            pack_error = !older_layout_holds(as_float);
            packed_length = 4;
            note(what);
            packed_string = pack_mbf_single(as_float);
            break;
        case 1:
            what = "pack_mbf_double(" + std::to_string(as_double) + ")";
            pack_error = !older_layout_holds(as_double);
            packed_length = 8;
            note(what);
            packed_string = pack_mbf_double(as_double);
            break;
        case 2:
            what = "pack_float32(" + std::to_string(as_float) + ")";
            packed_length = 4;
            note(what);
            packed_string = pack_float32(as_float);
            break;
        case 3:
            what = "pack_float64(" + std::to_string(as_double) + ")";
            packed_length = 8;
            note(what);
            packed_string = pack_float64(as_double);
            break;
        default:
            what = "pack_float80(" + std::to_string(as_double) + ")";
            // The 80-bit value is packed into 32 bytes.
            packed_length = 32;
            note(what);
            // The division is done in long double, so the packed value has bits a double would not
            // hold.
            packed_string = pack_float80(static_cast<long double>(as_double) / 3);
            break;
    }
    expect_error(pack_error, what);
    // The model takes the bytes as they came; reading them back is what checks them.
    const Value t = push_temp(packed_string, Place::MAIN_POOL, string_copy_of(packed_string),
                              Allocation::FRESH);
    // The packed string must be empty on error and otherwise exactly the packed length.
    if (model(t).size() != static_cast<size_t>(pack_error ? 0 : packed_length)) {
        fail(what + " gave " + std::to_string(model(t).size()) + " bytes");
    }
    bool same = true;
    note("unpack of " + name(t));
    switch (kind) {
        case 0:
            // The older layouts are compared by value; after an error, the empty string must read
            // back as 0.
            same = unpack_mbf_single(desc(t)) == (pack_error ? 0.0f : as_float);
            break;
        case 1:
            same = unpack_mbf_double(desc(t)) == (pack_error ? 0.0 : as_double);
            break;
        case 2: {
            const float back = unpack_float32(desc(t));
            // IEEE values are compared by their bytes, so NaN payloads and negative zero must
            // survive the round trip exactly.
            same = std::memcmp(&back, &as_float, sizeof back) == 0;
            break;
        }
        case 3: {
            const double back = unpack_float64(desc(t));
            same = std::memcmp(&back, &as_double, sizeof back) == 0;
            break;
        }
        default: {
            const long double back = unpack_float80(desc(t));
            const long double wanted = static_cast<long double>(as_double) / 3;
            // NaN never equals itself, so a NaN is accepted back as any NaN.
            same = std::isnan(wanted) ? std::isnan(back) : back == wanted;
            break;
        }
    }
    expect_error(pack_error, "unpacking " + what);
    if (!same) fail(what + " did not read back as the same value");
    orphan(t);
    check();
}

void StringModelInterpreter::Interpreter::free_variable_statement() {
    const size_t n = pick(static_cast<uint32_t>(owned_variables));
    Variable& v = variables[n];
    if (v.desc == nullptr) {
        // A variable already freed is made again instead, so a draw of this statement is never
        // wasted.
        recreate(n);
        return;
    }
    const bool takes_record = v.place == Place::DATA_SEGMENT || v.in_data_segment;
    // A variable holding a data-segment record is not freed when one more record would pass
    // RECORD_BYTES_MAX.
    if (takes_record && record_bytes_used() + STRING_RECORD_BYTES > RECORD_BYTES_MAX) return;
    note("string_free(" + v.name + ")");
    string_free(v.desc);
    // A null descriptor is what marks the variable as freed for recreate and the destination
    // pickers.
    v.desc = nullptr;
    ++counters.variables_freed;
    check();
}

// C = a conventional temporary, the way a program fills a variable of the data segment
// from a statement that builds its value there; it churns the data segment.
void StringModelInterpreter::Interpreter::conventional_churn_statement() {
    // The conventional variables follow the MAIN_VARIABLES main-pool ones in `variables`.
    const size_t n = MAIN_VARIABLES + pick(CONVENTIONAL_VARIABLES);
    if (variables[n].desc == nullptr) recreate(n);
    // Longer texts than elsewhere, so that the data segment fills and is packed often.
    const int32_t length = static_cast<int32_t>(256 + pick(TEXT_LENGTH_MAX - 255));
    assign(n, chance(192) ? conventional_temporary(length) : expression(0));
}

// While an error is pending, the part-replacing and fixed-setting statements change nothing.
void StringModelInterpreter::Interpreter::while_error_pending_statement() {
    const bool fixed = chance(128);
    const size_t destination = fixed ? pick_fixed_destination() : pick_destination();
    const Value source = expression(0);
    // The error is set directly, as if an earlier call had failed and left it pending.
    pending_error = ERROR_ILLEGAL_FUNCTION_CALL;
    const Variable& dest = variables[destination];
    note("with error 5 pending: " + std::string(fixed ? "string_set_left(" : "string_mid_assign(") +
         dest.name + ", " + name(source) + ")");
    if (fixed) {
        string_set_left(dest.desc, desc(source));
    } else {
        // Start 1 with the length omitted would replace bytes if no error were pending.
        string_mid_assign(dest.desc, 1, 0, desc(source), OMITTED);
    }
    // The call must leave the error standing. Since the model is not updated, check() also
    // confirms that the destination is unchanged.
    expect_error(true, "a statement while error 5 was pending");
    orphan(source);
    check();
}

// A main-pool variable given a value of a few hundred kilobytes, or two such joined, so
// that the main pool fills up and grows.
void StringModelInterpreter::Interpreter::big_string_statement() {
    // Only main-pool variables, which come first in `variables`, take big strings.
    const size_t destination = pick(MAIN_VARIABLES);
    if (variables[destination].desc == nullptr) recreate(destination);
    // The length is drawn from BIG_LENGTH_MIN up to just under BIG_LENGTH_MAX, and never more than
    // the main pool's current room.
    const int32_t big = std::min<int32_t>(
        BIG_LENGTH_MIN + static_cast<int32_t>(pick(BIG_LENGTH_MAX - BIG_LENGTH_MIN)), main_room());
    switch (pick(3)) {
        case 0:
            assign(destination, filled(Expression::REPEAT, big));
            break;
        case 1: {
            const size_t other = pick(MAIN_VARIABLES);
            const Value a{false, destination};
            // A freed partner is replaced by the destination itself, so the variable is joined
            // with its own text.
            const Value b{false, variables[other].desc != nullptr ? other : destination};
            assign(destination, concat(a, b));
            break;
        }
        default:
            // Spaces go in front of the variable's text, and fit_for in assign cuts the joined
            // result if it outgrows the main pool.
            assign(destination, concat(filled(Expression::SPACES, big), Value{false, destination}));
            break;
    }
}
