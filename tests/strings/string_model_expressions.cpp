// The expressions the model draws: leaves of every kind of string, the string functions
// over them, joins and calls of functions with their own temporary mark.
#include "tests/strings/string_model_interpreter.h"

// ---------------------------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------------------------

Value StringModelInterpreter::Interpreter::expression(int depth) {
    // At the depth limit only the first LEAF_KINDS table entries are weighed (VARIABLE through
    // PACKED, 11 kinds), so no recursive kind can be drawn and the recursion stops. This relies on
    // EXPRESSION_WEIGHTS listing its kinds in the enum's order.
    const size_t kinds = depth >= EXPRESSION_DEPTH_MAX ? LEAF_KINDS : std::size(EXPRESSION_WEIGHTS);
    Expression kind = pick_weighted(EXPRESSION_WEIGHTS, kinds);
    // Once FUNCTION_DEPTH_MAX function bodies are open, a drawn call becomes a variable leaf
    // instead, so nested function bodies stay bounded.
    if (kind == Expression::FUNCTION_CALL && function_depth >= FUNCTION_DEPTH_MAX) {
        kind = Expression::VARIABLE;
    }
    switch (kind) {
        case Expression::VARIABLE:
            return variable_leaf();
        case Expression::LITERAL:
            return literal_leaf();
        case Expression::C_STRING:
            return c_string_leaf();
        case Expression::MAIN_TEMPORARY:
            return main_temporary(pick_length());
        case Expression::CONVENTIONAL_TEMPORARY:
            return conventional_temporary(pick_length());
        case Expression::FIXED_TEMPORARY:
            return fixed_temporary();
        case Expression::FRESH_COPY:
            return fresh_copy();
        case Expression::SPACES:
        case Expression::REPEAT:
            // SPACES and REPEAT share filled, which tells them apart by kind; the count may be
            // negative or zero.
            return filled(kind, pick_count());
        case Expression::ONE_BYTE:
            return one_byte();
        case Expression::PACKED:
            return packed();
        case Expression::UPPER:
        case Expression::LOWER: {
            const Value arg = expression(depth + 1);
            const bool up = kind == Expression::UPPER;
            std::string expected = model(arg);
            for (char& c : expected) {
                // Only ASCII letters move, by the distance of 32 between the cases; every other
                // byte stays, high bytes included. For example, upper of "zZ aA" gives "ZZ AA".
                if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            // apply decides whether the runtime may hand back the argument itself or must make a
            // new string.
            return apply(arg, up ? "string_to_upper" : "string_to_lower", expected,
                         up ? string_to_upper : string_to_lower);
        }
        case Expression::TRIM_LEFT: {
            const Value arg = expression(depth + 1);
            const std::string& text = model(arg);
            // Only the byte ' ' is trimmed, so "\t tab \t" is unchanged. A text of spaces alone
            // gives npos, which is modelled as the empty string.
            const size_t first = text.find_first_not_of(' ');
            return apply(arg, "string_trim_left",
                         first == std::string::npos ? std::string() : text.substr(first),
                         string_trim_left);
        }
        case Expression::TRIM_RIGHT: {
            const Value arg = expression(depth + 1);
            const std::string& text = model(arg);
            // For "trail  " the last non-space is at index 4, so the expectation is substr(0, 5),
            // "trail".
            const size_t last = text.find_last_not_of(' ');
            return apply(arg, "string_trim_right",
                         last == std::string::npos ? std::string() : text.substr(0, last + 1),
                         string_trim_right);
        }
        case Expression::LEFT: {
            const Value arg = expression(depth + 1);
            // pick_position is given the argument's length. left clamps n, so a negative or
            // oversized n is exercised as well.
            return left(arg, pick_position(static_cast<int64_t>(model(arg).size())));
        }
        case Expression::RIGHT: {
            const Value arg = expression(depth + 1);
            const std::string& text = model(arg);
            const int32_t n = pick_position(static_cast<int64_t>(text.size()));
            // n is clamped to 0..size before the suffix is cut. With "abc", n = -3 keeps 0 bytes
            // (""), and n = 10 keeps all 3 ("abc").
            const auto kept = static_cast<size_t>(std::clamp<int64_t>(n, 0, text.size()));
            return apply(arg, "string_right " + std::to_string(n), text.substr(text.size() - kept),
                         [n](StrDesc* s) { return string_right(s, n); });
        }
        case Expression::MID: {
            const Value arg = expression(depth + 1);
            const std::string& text = model(arg);
            const auto length = static_cast<int64_t>(text.size());
            const int32_t start = pick_position(length);
            const int32_t count = pick_position(length);
            // This decides whether the call passes count as a length (GIVEN) or leaves it OMITTED.
            const bool given = chance(160);
            // Positions before the first shorten a given length; the part ends at the end.
            int64_t first = start;
            int64_t taken = 0;
            // Positions are 1-based. With "abcdef", start -1 and count 5 give taken = 5 - 2 = 3
            // and first = 1, so "abc". Start 5 with count 10 is cut to 6 - 5 + 1 = 2, so "ef".
            if (given) {
                taken = count;
                if (first <= 0) {
                    taken -= 1 - first;
                    first = 1;
                }
                // A start past the end, or a length used up by the positions before the first,
                // leaves nothing.
                taken = (taken <= 0 || first > length) ? 0 : std::min(taken, length - first + 1);
            } else {
                // Without a length the part runs to the end. Start 0 gives the whole text; start 9
                // on six bytes gives max(-2, 0) = 0, the empty part.
                first = std::max<int64_t>(first, 1);
                taken = std::max<int64_t>(length - first + 1, 0);
            }
            const std::string expected = taken == 0 ? std::string()
                                                    : text.substr(static_cast<size_t>(first - 1),
                                                                  static_cast<size_t>(taken));
            // The empty part of an empty string may be the string itself or a new one.
            return apply(
                arg,
                "string_mid " + std::to_string(start) + " " +
                    (given ? std::to_string(count) : std::string("OMITTED")),
                expected,
                [=](StrDesc* s) { return string_mid(s, start, count, given ? GIVEN : OMITTED); },
                text.empty());
        }
        case Expression::CONCAT: {
            // Drawing a and b in separate statements fixes the order of decisions and runtime
            // calls. As two arguments of one call, their order would be unspecified.
            const Value a = expression(depth + 1);
            const Value b = expression(depth + 1);
            return concat(a, b);
        }
        case Expression::FUNCTION_CALL:
            return function_call();
    }
    // Reached only if kind held a value outside the enumerators.
    return variable_leaf();
}

Value StringModelInterpreter::Interpreter::variable_leaf() {
    // Any variable may be drawn, including one whose descriptor was freed; such a draw falls back
    // to a literal. A variable is returned as a non-temporary Value holding the variable's index.
    const size_t n = pick(static_cast<uint32_t>(variables.size()));
    if (variables[n].desc == nullptr) return literal_leaf();
    return {false, n};
}

Value StringModelInterpreter::Interpreter::literal_leaf() {
    const char* text = nullptr;
    int32_t length = 0;
    if (chance(160)) {
        const std::string_view literal = LITERALS[pick(std::size(LITERALS))];
        text = literal.data();
        length = static_cast<int32_t>(literal.size());
    } else {
        // A slice of the constant block is clamped so it never runs past the block's end. For
        // example, from = 8000 with a drawn length of 4096 gives 192 bytes.
        const uint32_t from = pick(LITERAL_BLOCK_BYTES);
        text = literal_block().data() + from;
        length = std::min<int32_t>(pick_length(), static_cast<int32_t>(LITERAL_BLOCK_BYTES - from));
    }
    // A negative length counts as empty.
    if (chance(8)) length = -1 - static_cast<int32_t>(pick(5));
    const std::string expected(text, static_cast<size_t>(std::max(length, 0)));
    // The note shows the length actually passed, so a negative one appears in the trace while the
    // expectation is empty.
    note("string_from_literal(" + shown(expected) + ", " + std::to_string(length) + ")");
    // The text stays in the literal's own bytes (Place::LITERAL), not at the pool's end, hence
    // FOREIGN_OR_REUSED.
    return push_temp(string_from_literal(text, length), Place::LITERAL, expected,
                     Allocation::FOREIGN_OR_REUSED);
}

Value StringModelInterpreter::Interpreter::c_string_leaf() {
    const char* text = C_STRINGS[pick(std::size(C_STRINGS))];
    // A null pointer is expected to give the empty string. The note prints "null" so the trace
    // tells it apart from "".
    const std::string expected = text == nullptr ? std::string() : std::string(text);
    note("string_from_cstring(" + (text == nullptr ? std::string("null") : shown(expected)) + ")");
    return push_temp(string_from_cstring(text), Place::LITERAL, expected,
                     Allocation::FOREIGN_OR_REUSED);
}

// A new temporary in the main pool, as a conversion to text would make.
Value StringModelInterpreter::Interpreter::main_temporary(int32_t length) {
    // The length is clamped to the room main_room reports before the text is drawn, so the note,
    // the allocation and the copy agree.
    length = std::min(length, main_room());
    const std::string text = pick_text(length);
    note("string_new(" + std::to_string(length) + ", TEMPORARY) filled with " + shown(text));
    // The new descriptor's bytes are filled afterwards with the drawn text, which becomes the
    // model.
    StrDesc* s = string_new(static_cast<uint32_t>(length), TEMPORARY);
    std::memcpy(s->text, text.data(), text.size());
    return push_temp(s, Place::MAIN_POOL, text, Allocation::FRESH);
}

Value StringModelInterpreter::Interpreter::conventional_temporary(int32_t length) {
    // This is the same as main_temporary, but it uses the data-segment budget and is recorded as
    // Place::DATA_SEGMENT.
    length = std::min(length, conventional_room());
    const std::string text = pick_text(length);
    note("string_new_conventional(" + std::to_string(length) + ", TEMPORARY) filled with " +
         shown(text));
    StrDesc* s = string_new_conventional(static_cast<uint32_t>(length), TEMPORARY);
    std::memcpy(s->text, text.data(), text.size());
    return push_temp(s, Place::DATA_SEGMENT, text, Allocation::FRESH);
}

// A fixed-length temporary over bytes of its own, like a field handed to an expression.
Value StringModelInterpreter::Interpreter::fixed_temporary() {
    const int32_t length = pick_length();
    const std::string text = pick_text(length);
    // The bytes are owned by a unique_ptr that push_temp moves into the TempString, so they live
    // as long as the temporary that points into them.
    auto bytes = std::make_unique<uint8_t[]>(text.size() + 1);
    std::memcpy(bytes.get(), text.data(), text.size());
    note("string_new_fixed(" + std::to_string(length) + ", TEMPORARY) over " + shown(text));
    StrDesc* s = string_new_fixed(bytes.get(), length, TEMPORARY);
    return push_temp(s, Place::FIXED, text, Allocation::FOREIGN_OR_REUSED, std::move(bytes));
}

// A function's way of returning a string: a new non-temporary string, filled (here with a
// copy of a variable, read only after the allocation that may have moved it), then handed
// to the caller by string_make_temporary.
Value StringModelInterpreter::Interpreter::fresh_copy() {
    const size_t n = pick(static_cast<uint32_t>(variables.size()));
    // A variable is copied only if it is live and its text fits the main room; otherwise a drawn
    // text of bounded length is used.
    const bool copy = variables[n].desc != nullptr &&
                      static_cast<int64_t>(variables[n].model.size()) <= main_room();
    const std::string text =
        copy ? variables[n].model : pick_text(std::min(pick_length(), main_room()));
    note("string_new(" + std::to_string(text.size()) + ", NOT_TEMPORARY) filled from " +
         (copy ? variables[n].name : shown(text)) + ", then string_make_temporary");
    StrDesc* s = string_new(static_cast<uint32_t>(text.size()), NOT_TEMPORARY);
    std::memcpy(s->text,
                copy ? variables[n].desc->text : reinterpret_cast<const uint8_t*>(text.data()),
                text.size());
    // The runtime must convert the string in place; a different descriptor is a failure.
    if (string_make_temporary(s) != s) fail("string_make_temporary returned another descriptor");
    return push_temp(s, Place::MAIN_POOL, text, Allocation::FRESH);
}

Value StringModelInterpreter::Interpreter::filled(Expression kind, int32_t count) {
    // The count is capped by the main room. A negative count is expected to give an empty string,
    // through the max with 0.
    count = std::min(count, main_room());
    const auto length = static_cast<size_t>(std::max(count, 0));
    if (kind == Expression::SPACES) {
        note("string_spaces(" + std::to_string(count) + ")");
        return push_temp(string_spaces(count), Place::MAIN_POOL, std::string(length, ' '),
                         Allocation::FRESH);
    }
    // These codes include values outside a byte. The model expects the low byte of each code: 256
    // + 'A' gives 'A', -1 gives 0xFF, and the int32 minimum gives 0x00.
    static constexpr int32_t CODES[] = {'*',       0,  255,
                                        256 + 'A', -1, std::numeric_limits<int32_t>::min()};
    const int32_t code =
        chance(128) ? static_cast<int32_t>(pick(256)) : CODES[pick(std::size(CODES))];
    note("string_repeat(" + std::to_string(count) + ", " + std::to_string(code) + ")");
    return push_temp(string_repeat(count, code), Place::MAIN_POOL,
                     std::string(length, static_cast<char>(code & 0xFF)), Allocation::FRESH);
}

Value StringModelInterpreter::Interpreter::one_byte() {
    static constexpr int32_t BAD_CODES[] = {-1, 256, 1000, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()};
    // Mostly a byte value is drawn, sometimes one of the out-of-range codes.
    const int32_t code =
        chance(32) ? BAD_CODES[pick(std::size(BAD_CODES))] : static_cast<int32_t>(pick(256));
    // A code outside 0..255 must raise an error, and the model then expects an empty string.
    const bool bad = code < 0 || code > 255;
    note("string_chr(" + std::to_string(code) + ")");
    StrDesc* s = string_chr(code);
    // This checks after the call that an error was raised exactly when bad is true.
    expect_error(bad, "string_chr(" + std::to_string(code) + ")");
    return push_temp(s, Place::MAIN_POOL,
                     bad ? std::string() : std::string(1, static_cast<char>(code)),
                     Allocation::FRESH);
}

// The pack functions whose bytes the model builds itself.
Value StringModelInterpreter::Interpreter::packed() {
    // One 64-bit pattern feeds every pack kind, and each kind truncates or reinterprets it.
    const uint64_t bits = pick_bits64();
    // Cases 0 to 6 are the fixed-width packs; 7 falls to the default branch, pack_bits.
    const uint32_t kind = pick(8);
    std::string expected;
    StrDesc* s = nullptr;
    std::string what;
    bool error = false;
    switch (kind) {
        case 0:
            what = "pack_byte";
            expected = little_endian(bits, 1);
            note(what);
            s = pack_byte(static_cast<uint8_t>(bits));
            break;
        case 1:
            what = "pack_int16";
            expected = little_endian(bits, 2);
            note(what);
            s = pack_int16(static_cast<int16_t>(bits));
            break;
        case 2:
            what = "pack_int32";
            expected = little_endian(bits, 4);
            note(what);
            s = pack_int32(static_cast<int32_t>(bits));
            break;
        case 3:
            what = "pack_int64";
            expected = little_endian(bits, 8);
            note(what);
            s = pack_int64(static_cast<int64_t>(bits));
            break;
        case 4: {
            float f = 0;
            const auto low = static_cast<uint32_t>(bits);
            // The float is the low 32 bits reinterpreted, so any pattern, NaN included, can reach
            // pack_float32. The expectation is its raw bytes, so the comparison is by bytes and
            // not by value.
            std::memcpy(&f, &low, sizeof f);
            what = "pack_float32";
            expected = bytes_of(f);
            note(what);
            s = pack_float32(f);
            break;
        }
        case 5: {
            double f = 0;
            std::memcpy(&f, &bits, sizeof f);
            what = "pack_float64";
            expected = bytes_of(f);
            note(what);
            s = pack_float64(f);
            break;
        }
        case 6: {
            // The long double comes from the signed pattern divided by 7. extended_bytes expects
            // its first 10 bytes in a zero-filled 32-byte string.
            const long double f = static_cast<long double>(static_cast<int64_t>(bits)) / 7;
            what = "pack_float80";
            expected = extended_bytes(f);
            note(what);
            s = pack_float80(f);
            break;
        }
        default: {
            // Widths 0, 65 and -4 fall outside 1..64 and must raise an error; the others are
            // valid.
            static constexpr int32_t WIDTHS[] = {0, 65, -4, 1, 3, 8, 12, 17, 32, 40, 63, 64};
            const int32_t width = WIDTHS[pick(std::size(WIDTHS))];
            error = width < 1 || width > 64;
            what = "pack_bits(" + std::to_string(width) + ")";
            // For example, width 12 masks the pattern with 0xFFF and expects (12 + 7) / 8 = 2
            // little-endian bytes.
            if (!error) expected = little_endian(bits & field_mask(width), (width + 7) / 8);
            note(what);
            s = pack_bits(static_cast<int64_t>(bits), width);
            break;
        }
    }
    // Only on an expected error does the expectation stay empty.
    expect_error(error, what);
    return push_temp(s, Place::MAIN_POOL, expected, Allocation::FRESH);
}

// Runs a string function of one argument and follows the lifetime rules: the argument
// comes back (changed in place only when it is a reusable temporary) when the result
// equals it or it may be reused; otherwise a new temporary comes back and a temporary
// argument has been freed.
Value StringModelInterpreter::Interpreter::apply(Value arg, const std::string& call,
                                                 const std::string& expected,
                                                 const std::function<StrDesc*(StrDesc*)>& function,
                                                 bool either_allowed) {
    // Only a temporary in the main pool may be changed in place by the runtime.
    const bool reusable = arg.temporary && place(arg) == Place::MAIN_POOL;
    const bool unchanged = expected == model(arg);
    // If the value does not change, or the argument is reusable, the argument itself must come
    // back.
    const bool same_expected = unchanged || reusable;
    StrDesc* a = desc(arg);
    // touched records that the call may have moved this temporary's text, so the next check
    // accepts a new offset.
    if (arg.temporary) temps[arg.index].touched = true;
    note(call + "(" + name(arg) + ")");
    StrDesc* result = function(a);
    if (result == a) {
        if (!same_expected && !either_allowed) {
            fail(call + " handed back " + name(arg) +
                 " though its value changes and it may not be changed in place");
        }
        // An argument that comes back takes the expected value in the model if it is a temporary.
        // A variable can only come back when its value is unchanged or either_allowed is set.
        if (arg.temporary) temps[arg.index].model = expected;
        check();
        return arg;
    }
    if (same_expected && !either_allowed) {
        fail(call + " made a new string instead of handing back " + name(arg));
    }
    // A new result is recorded as a fresh main-pool temporary. consume then records the temporary
    // argument as freed.
    const Value made = adopt(result, Place::MAIN_POOL, expected, Allocation::FRESH);
    consume(arg);
    check();
    return made;
}

Value StringModelInterpreter::Interpreter::left(Value arg, int32_t n) {
    const std::string& text = model(arg);
    // The cut is clamped to 0..size, as in RIGHT.
    const auto kept = static_cast<size_t>(std::clamp<int64_t>(n, 0, text.size()));
    return apply(arg, "string_left " + std::to_string(n), text.substr(0, kept),
                 [n](StrDesc* s) { return string_left(s, n); });
}

// a + b. An empty side gives the other side back (which may be a variable) and is left
// for the cleanup; otherwise both temporaries are consumed.
Value StringModelInterpreter::Interpreter::concat(Value a, Value b) {
    const int64_t total = static_cast<int64_t>(model(a).size() + model(b).size());
    // If the join would not fit the main room, both sides are first cut with string_left, to
    // lengths drawn by pick(64), to keep the pool within budget.
    if (total > main_room()) {
        a = left(a, static_cast<int32_t>(pick(64)));
        b = left(b, static_cast<int32_t>(pick(64)));
    }
    const std::string joined = model(a) + model(b);
    note("string_concat(" + name(a) + ", " + name(b) + ")");
    StrDesc* result = string_concat(desc(a), desc(b));
    // An empty right side is tested first, so when both sides are empty the left side is the one
    // expected back.
    if (model(b).empty()) {
        if (result != desc(a))
            fail("string_concat with an empty right side did not give back " + name(a));
        // The unused side is not freed by the call; as an orphan it is left for the statement
        // cleanup.
        orphan(b);
        check();
        return a;
    }
    if (model(a).empty()) {
        if (result != desc(b))
            fail("string_concat with an empty left side did not give back " + name(b));
        orphan(a);
        check();
        return b;
    }
    // With both sides non-empty, neither argument may be handed back.
    if (result == desc(a) || result == desc(b))
        fail("string_concat gave back one of its arguments");
    const Value made = adopt(result, Place::MAIN_POOL, joined, Allocation::FRESH);
    // Both arguments are recorded as consumed, since a new string replaced them.
    consume(a);
    consume(b);
    check();
    return made;
}

// A user function returning a string: it keeps the temporary count at entry as its mark,
// makes its result variable, runs a statement or three with their cleanups, and hands the
// variable to its caller with string_make_temporary.
Value StringModelInterpreter::Interpreter::function_call() {
    ++counters.function_calls;
    // The caller's mark and result variable are saved so that nested calls can restore them on
    // exit.
    const uint32_t saved_mark = routine_mark;
    const size_t saved_local = local_variable;
    // The function's mark is the temporary count at entry.
    routine_mark = temporary_mark();
    const size_t local = variables.size();
    // The name reflects the nesting depth: r1 for the outermost call, r2 inside it.
    const std::string local_name = "r" + std::to_string(function_depth + 1);
    note("function entry: " + local_name + " = string_new(0, NOT_TEMPORARY), mark " +
         std::to_string(routine_mark));
    // The result variable is appended at index local; while the body runs, local_variable lets its
    // statements assign to it.
    variables.push_back({local_name, Place::MAIN_POOL, string_new(0, NOT_TEMPORARY), ""});
    check();

    ++function_depth;
    local_variable = local;
    // The body runs one to three statements, each with its own cleanup.
    const uint32_t statements = 1 + pick(3);
    for (uint32_t n = 0; n < statements; ++n)
        statement();
    // The caller's state is restored before the exit, so the conversion below happens on the
    // caller's side.
    --function_depth;
    local_variable = saved_local;
    routine_mark = saved_mark;

    // The descriptor is read only after the body, because the body's statements may have replaced
    // it.
    StrDesc* result = variables[local].desc;
    note("function exit: string_make_temporary(" + local_name + ")");
    if (string_make_temporary(result) != result)
        fail("string_make_temporary returned another descriptor");
    // The model is moved out before pop_back removes the variable; nested calls have already
    // popped theirs, so it is the last entry. The text was not just allocated, hence
    // FOREIGN_OR_REUSED.
    std::string value = std::move(variables[local].model);
    variables.pop_back();
    return push_temp(result, Place::MAIN_POOL, std::move(value), Allocation::FOREIGN_OR_REUSED);
}
