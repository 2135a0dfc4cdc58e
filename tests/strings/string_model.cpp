/*
 * Implements the model interpreter's set-up, the decoding of decision bytes into counts, positions
 * and texts, the bookkeeping of variables and temporaries, the pool budgets and the checks, plus
 * the public wrapper that drives them. The constructor records the runtime's starting descriptor
 * count, temporary count, record top and pool placement. Each statement then draws decisions
 * through pick and its relatives, registers every returned temporary with adopt or push_temp, and
 * releases it with consume, consume_stolen or orphan. check compares every live descriptor with
 * its std::string copy and those baselines. finish frees the owned variables and checks that
 * everything is back where it started.
 */
#include "tests/strings/string_model.h"

#include "tests/strings/string_model_interpreter.h"

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

StringModelInterpreter::Interpreter::Interpreter(BookkeepingWalk walk_when) : walk(walk_when) {
    // Taken before any variable exists, so check can expect this count plus one per owned variable
    // plus one per live temporary.
    baseline_descriptors = descriptors_in_use();
    // finish puts the record top back to this value, and record_bytes_used measures from it.
    saved_record_top = data_segment.record_top;
    // All three start at the runtime's current temporary count: consume never lowers temp_count
    // below first_mark, and finish requires the count to be back at routine_mark.
    routine_mark = temporary_mark();
    temp_count = routine_mark;
    first_mark = routine_mark;
    // check compares the pool against these after every call to count growths and moves, then
    // updates them.
    seen_pool_base = main_pool.base;
    seen_pool_size = main_pool.size;

    // Each variable starts as an empty string, so its model starts as the empty text.
    for (size_t n = 0; n < MAIN_VARIABLES; ++n) {
        variables.push_back(
            {"M" + std::to_string(n), Place::MAIN_POOL, string_new(0, NOT_TEMPORARY), ""});
    }
    for (size_t n = 0; n < CONVENTIONAL_VARIABLES; ++n) {
        variables.push_back({"C" + std::to_string(n), Place::DATA_SEGMENT,
                             string_new_conventional(0, NOT_TEMPORARY), ""});
    }
    // The model holds FIXED_OUTSIDE_LENGTH zero bytes, and check_value compares the buffer's bytes
    // with it from the first check on.
    Variable outside{"F0", Place::FIXED, nullptr, std::string(FIXED_OUTSIDE_LENGTH, '\0')};
    outside.fixed_text = outside_buffer.data();
    outside.fixed_length = FIXED_OUTSIDE_LENGTH;
    outside.desc = string_new_fixed(outside.fixed_text, outside.fixed_length, NOT_TEMPORARY);
    variables.push_back(std::move(outside));

    Variable inside{"F1", Place::FIXED, nullptr, std::string(FIXED_IN_SEGMENT_LENGTH, '\0')};
    // F1's text lies inside the data segment at a fixed offset; the memset below makes those bytes
    // match the all-zero model, and in_data_segment makes check also verify its length/offset
    // record.
    inside.fixed_text = data_segment.base + FIXED_IN_SEGMENT_OFFSET;
    inside.fixed_length = FIXED_IN_SEGMENT_LENGTH;
    inside.in_data_segment = true;
    std::memset(inside.fixed_text, 0, FIXED_IN_SEGMENT_LENGTH);
    inside.desc = string_new_fixed(inside.fixed_text, inside.fixed_length, NOT_TEMPORARY);
    variables.push_back(std::move(inside));
    // finish frees only the variables below this index, so the shared strings appended next are
    // read and checked but never freed.
    owned_variables = variables.size();

    // The run's shared strings can be read like any variable.
    const std::pair<const char*, StrDesc*> shared[] = {
        {"shared_empty", shared_empty_string},
        {"shared_space", shared_space_string},
        {"unknown_opcode", unknown_opcode_text},
    };
    // A shared string that is null is skipped; otherwise its place follows in_conventional and its
    // model is a copy of its current text.
    for (const auto& [shared_name, s] : shared) {
        if (s == nullptr) continue;
        Variable v{shared_name, s->in_conventional ? Place::DATA_SEGMENT : Place::MAIN_POOL, s,
                   string_copy_of(s)};
        // Not owned, so check does not add it to the expected descriptor count: it already existed
        // when the baseline was taken.
        v.owned = false;
        variables.push_back(std::move(v));
    }
}

// ---------------------------------------------------------------------------------------
// Decisions
// ---------------------------------------------------------------------------------------

uint32_t StringModelInterpreter::Interpreter::pick(uint32_t n) {
    // Draws one byte for n up to 256, two up to 65536 and four beyond; n of 0 or 1 consumes no
    // byte. Example: n = 601 with bytes 0x12 and 0x34 gives 4660 % 601 = 453. Exhausted decisions
    // give 0.
    if (n <= 1) return 0;
    uint32_t value = decisions->next();
    if (n > 256) value = value << 8 | decisions->next();
    if (n > 65536) {
        value = value << 8 | decisions->next();
        value = value << 8 | decisions->next();
    }
    return value % n;
}

// True in about in_256 of 256 decisions; false once the decisions are used up.
bool StringModelInterpreter::Interpreter::chance(uint32_t in_256) {
    // With in_256 = 64 only bytes 192 to 255 pass. A used-up stream yields 0, which passes only
    // when in_256 is 256.
    return decisions->next() >= 256 - in_256;
}

// The first byte drawn becomes the most significant of the eight.
uint64_t StringModelInterpreter::Interpreter::pick_bits64() {
    uint64_t value = 0;
    for (int n = 0; n < 8; ++n)
        value = value << 8 | decisions->next();
    return value;
}

int32_t StringModelInterpreter::Interpreter::pick_length() {
    // Weights 4/10 for 0 to 8, 3/10 for 0 to 64, 2/10 for 0 to 600 and 1/10 up to TEXT_LENGTH_MAX;
    // exhausted decisions give length 0.
    switch (pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return static_cast<int32_t>(pick(9));
        case 4:
        case 5:
        case 6:
            return static_cast<int32_t>(pick(65));
        case 7:
        case 8:
            return static_cast<int32_t>(pick(601));
        default:
            return static_cast<int32_t>(pick(TEXT_LENGTH_MAX + 1));
    }
}

// A count for the runs of one byte, negative ones included.
int32_t StringModelInterpreter::Interpreter::pick_count() {
    // Three of eight cases are negative or zero, and exhausted decisions give -1; case 2 may also
    // give 0.
    switch (pick(8)) {
        case 0:
            return -1;
        case 1:
            return std::numeric_limits<int32_t>::min();
        case 2:
            return -static_cast<int32_t>(pick(100));
        default:
            return pick_length();
    }
}

// A position or length argument around a string of length bytes, with the extremes.
int32_t StringModelInterpreter::Interpreter::pick_position(int64_t length) {
    // Exhausted decisions give 0. In the default case, a length of 5 gives a value from 0 to 7, so
    // just past the end is reachable.
    switch (pick(13)) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return -1;
        case 4:
            return clamp32(length);
        case 5:
            return clamp32(length + 1);
        case 6:
            return clamp32(length - 1);
        case 7:
            return std::numeric_limits<int32_t>::min();
        case 8:
            return std::numeric_limits<int32_t>::max();
        case 9:
            return -static_cast<int32_t>(pick(10));
        default:
            return static_cast<int32_t>(pick(static_cast<uint32_t>(length) + 3));
    }
}

// Text of one of a few kinds, drawn from a small generator seeded by two decisions so
// that long texts cost the fuzzer only a few input bytes.
std::string StringModelInterpreter::Interpreter::pick_text(int32_t length) {
    // Style and seed cost three decision bytes in all, whatever the length; a negative length
    // yields an empty text.
    const uint32_t style = pick(6);
    uint32_t state = pick(65536) * 2654435761u + 1;
    std::string text(static_cast<size_t>(std::max(length, 0)), ' ');
    for (char& c : text) {
        // A linear congruential step; the shift drops the low bits, which cycle with short periods
        // in a power-of-two modulus.
        state = state * 1664525u + 1013904223u;
        const uint32_t r = state >> 8;
        switch (style) {
            case 0:
                c = static_cast<char>((r & 1 ? 'a' : 'A') + (r >> 1) % 26);
                break;
            case 1:
                c = (r % 4 == 0) ? static_cast<char>('a' + (r >> 2) % 26) : ' ';
                break;
            case 2:
                c = ' ';
                break;
            case 3:
                c = static_cast<char>(r & 0xFF);
                break;
            case 4:
                c = (r & 1) ? 'a' : 'b';
                break;
            default:
                // Picks among tab, space, A, z, b, Y and a NUL byte, so texts may hold embedded
                // zeros.
                c = "\t AzbY\0"[r % 7];
                break;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Values: a variable, or a temporary the model tracks from creation to its freeing
// ---------------------------------------------------------------------------------------

StrDesc* StringModelInterpreter::Interpreter::desc(Value v) const {
    // Entries of temps are never erased, only marked GONE, so a Value's index stays valid for the
    // whole run.
    return v.temporary ? temps[v.index].desc : variables[v.index].desc;
}

std::string& StringModelInterpreter::Interpreter::model(Value v) {
    return v.temporary ? temps[v.index].model : variables[v.index].model;
}

Place StringModelInterpreter::Interpreter::place(Value v) const {
    return v.temporary ? temps[v.index].place : variables[v.index].place;
}

const std::string& StringModelInterpreter::Interpreter::name(Value v) const {
    return v.temporary ? temps[v.index].name : variables[v.index].name;
}

// Registers a temporary a call just returned, names it t1, t2 and so on, and appends that name to
// the call's trace line; it does not run check, so a caller can adopt a result before checking.
Value StringModelInterpreter::Interpreter::adopt(StrDesc* s, Place where, std::string value,
                                                 Allocation allocation,
                                                 std::unique_ptr<uint8_t[]> fixed_text) {
    TempString t;
    t.name = "t" + std::to_string(++temps_made);
    if (!trace.empty()) trace.back() += " -> " + t.name;
    // A new temporary goes on the list at the count found before the call; arguments the
    // call freed lie below it.
    if (s->temp_index != temp_count) {
        fail(t.name + " went on the temporary list at entry " + std::to_string(s->temp_index) +
             ", expected " + std::to_string(temp_count));
    }
    t.slot = temp_count++;
    // A freshly allocated text must end the pool's used area. Example: text at offset 100 with
    // length 10 needs used 110 in the data segment, or 110 plus MAIN_POOL_SLACK in the main pool.
    if (allocation == Allocation::FRESH) {
        const bool main = where == Place::MAIN_POOL;
        const size_t end =
            static_cast<size_t>(s->text - (main ? main_pool.base : data_segment.base)) +
            static_cast<size_t>(s->length) + (main ? MAIN_POOL_SLACK : 0);
        const size_t used = main ? main_pool.used : conventional_used;
        if (used != end) {
            fail(t.name + " is not at the end of its pool with its slack: used is " +
                 std::to_string(used) + ", expected " + std::to_string(end));
        }
    }
    t.place = where;
    t.desc = s;
    t.model = std::move(value);
    t.fixed_text = std::move(fixed_text);
    temps.push_back(std::move(t));
    return {true, temps.size() - 1};
}

Value StringModelInterpreter::Interpreter::push_temp(StrDesc* s, Place where, std::string value,
                                                     Allocation allocation,
                                                     std::unique_ptr<uint8_t[]> fixed_text) {
    // Adopts and then runs the full check right away, for a result that needs no other call before
    // it is checked.
    const Value v = adopt(s, where, std::move(value), allocation, std::move(fixed_text));
    check();
    return v;
}

// The runtime has freed the temporary v (a call consumed it): its entry becomes a hole
// and the count drops over the holes at the top.
void StringModelInterpreter::Interpreter::consume(Value v) {
    // Variables are not on the temporary list, so nothing changes for them.
    if (!v.temporary) return;
    temps[v.index].life = Life::GONE;
    auto alive = [this](uint32_t slot) {
        return std::any_of(temps.begin(), temps.end(), [slot](const TempString& t) {
            return t.life != Life::GONE && t.slot == slot;
        });
    };
    // Example: slots 3, 4 and 5 live with temp_count 6; consuming slot 4 leaves 6, since 5 is
    // alive; consuming 5 then drops the count past 5 and the hole at 4 to 4, stopping at live slot
    // 3.
    while (temp_count > first_mark && !alive(temp_count - 1))
        --temp_count;
}

// An assignment took over the temporary v's text: its entry becomes a hole and the count
// drops by one only when it was the top entry.
void StringModelInterpreter::Interpreter::consume_stolen(Value v) {
    // Unlike consume it skips no holes below: with slot 3 already gone and slot 4 stolen from the
    // top, the count falls to 4, not 3.
    temps[v.index].life = Life::GONE;
    if (temps[v.index].slot == temp_count - 1) --temp_count;
}

// The program let go of v without it being freed: only the statement cleanup frees it.
void StringModelInterpreter::Interpreter::orphan(Value v) {
    // Only HELD becomes ORPHAN; an orphan is still counted as live by check and the budgets until
    // consumed.
    if (v.temporary && temps[v.index].life == Life::HELD) temps[v.index].life = Life::ORPHAN;
}

// ---------------------------------------------------------------------------------------
// Budgets
// ---------------------------------------------------------------------------------------

int64_t StringModelInterpreter::Interpreter::main_live() const {
    // Counts only model bytes of existing variables and of temporaries not GONE, orphans included;
    // pool slack is not counted.
    int64_t bytes = 0;
    for (const Variable& v : variables) {
        if (v.desc != nullptr && v.place == Place::MAIN_POOL) bytes += v.model.size();
    }
    for (const TempString& t : temps) {
        if (t.life != Life::GONE && t.place == Place::MAIN_POOL) bytes += t.model.size();
    }
    return bytes;
}

int64_t StringModelInterpreter::Interpreter::conventional_live() const {
    int64_t bytes = 0;
    for (const Variable& v : variables) {
        if (v.desc != nullptr && v.place == Place::DATA_SEGMENT) bytes += v.model.size();
    }
    for (const TempString& t : temps) {
        if (t.life != Life::GONE && t.place == Place::DATA_SEGMENT) bytes += t.model.size();
    }
    return bytes;
}

// How long a new main-pool string may be.
int32_t StringModelInterpreter::Interpreter::main_room() const {
    // Example: with live bytes already above MAIN_LIVE_MAX the room is 0, never negative.
    return static_cast<int32_t>(
        std::clamp<int64_t>(MAIN_LIVE_MAX - main_live(), 0, MAIN_STRING_MAX));
}

// How many more bytes of text the data segment may be asked for.
int32_t StringModelInterpreter::Interpreter::conventional_room() const {
    const int64_t live = conventional_live();
    // The space from the first text offset up to the records, less the live text. Example: record
    // top 5000, first offset 200 and 1000 live bytes give 3800.
    const int64_t to_records =
        static_cast<int64_t>(data_segment.record_top) - CONVENTIONAL_FIRST_OFFSET - live;
    const int64_t room = std::min(to_records - CONVENTIONAL_SAFETY, CONVENTIONAL_LIVE_MAX - live);
    return static_cast<int32_t>(std::clamp<int64_t>(room, 0, TEXT_LENGTH_MAX));
}

uint32_t StringModelInterpreter::Interpreter::record_bytes_used() const {
    // Records grow downward from the saved top, so the difference is the bytes they now take.
    return saved_record_top - data_segment.record_top;
}

// ---------------------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------------------

void StringModelInterpreter::Interpreter::note(std::string line) {
    // Every noted call counts as a runtime call; nested function calls indent the trace by two
    // spaces per level.
    ++counters.runtime_calls;
    trace.push_back(std::string(static_cast<size_t>(function_depth) * 2, ' ') + std::move(line));
}

void StringModelInterpreter::Interpreter::check(bool statement_end) {
    // A call that raises an error goes through expect_error, which clears it, so any error left
    // here was raised unexpectedly.
    if (pending_error != 0) {
        fail("error " + std::to_string(pending_error) +
             " is pending after a call that raises none");
    }
    // The runtime's own walk always runs at statement end, and after every call only when asked
    // to.
    if (statement_end || walk == BookkeepingWalk::AFTER_EVERY_CALL) {
        const std::string bookkeeping = string_state_problem();
        if (!bookkeeping.empty()) fail("the runtime's bookkeeping walk: " + bookkeeping);
    }

    seen_descriptors.clear();
    // Counted up below: owned variables that still have a descriptor and every temporary not GONE.
    uint32_t expected_descriptors = baseline_descriptors;
    uint32_t live_temporaries = 0;
    bool main_moved = false;
    bool conventional_moved = false;
    for (Variable& v : variables) {
        if (v.desc == nullptr) continue;
        seen_descriptors.push_back(v.desc);
        if (v.owned) ++expected_descriptors;
        check_value(v.name, v.place, v.desc, v.model, false);
        if (v.in_data_segment) {
            const uint8_t* record = reinterpret_cast<const uint8_t*>(v.desc->record);
            if (record == nullptr) fail(v.name + " has no length/offset record");
            // The record holds two little-endian 16-bit values. Example: bytes 05 00 10 00 read as
            // length 5 at offset 16.
            const uint32_t length = record[0] | record[1] << 8;
            const uint32_t offset = record[2] | record[3] << 8;
            if (length != static_cast<uint32_t>(v.fixed_length) ||
                offset != FIXED_IN_SEGMENT_OFFSET) {
                fail(v.name + "'s record holds length " + std::to_string(length) + " at offset " +
                     std::to_string(offset));
            }
        }
        // Runs for every variable so each last_offset is current at the next check.
        track_move(v.name, v.place, v.desc, v.last_offset, v.touched, main_moved,
                   conventional_moved);
    }
    for (TempString& t : temps) {
        if (t.life == Life::GONE) continue;
        seen_descriptors.push_back(t.desc);
        ++expected_descriptors;
        ++live_temporaries;
        check_value(t.name, t.place, t.desc, t.model, true);
        // A temporary's list entry must stay the slot adopt recorded.
        if (t.desc->temp_index != t.slot) fail(t.name + " moved on the temporary list");
        track_move(t.name, t.place, t.desc, t.last_offset, t.touched, main_moved,
                   conventional_moved);
    }

    // After sorting, any descriptor held twice sits next to its copy.
    std::sort(seen_descriptors.begin(), seen_descriptors.end());
    if (std::adjacent_find(seen_descriptors.begin(), seen_descriptors.end()) !=
        seen_descriptors.end()) {
        fail("two strings the model holds share one descriptor");
    }
    if (temporary_mark() != temp_count) {
        fail("the temporary count is " + std::to_string(temporary_mark()) + ", expected " +
             std::to_string(temp_count));
    }
    uint32_t listed = 0;
    // Entry 0 is skipped, matching check_value's rule that no temporary sits at index 0.
    for (uint32_t n = 1; n < temporary_list.count; ++n) {
        if (temporary_list.entries[n] != STRING_LIST_HOLE) ++listed;
    }
    if (listed != live_temporaries) {
        fail(std::to_string(listed) + " strings on the temporary list, but " +
             std::to_string(live_temporaries) +
             " temporaries are alive (one consumed was not freed, or one was freed too early)");
    }
    if (descriptors_in_use() != expected_descriptors) {
        fail(std::to_string(descriptors_in_use()) + " descriptors in use, expected " +
             std::to_string(expected_descriptors) + " (a leak or a double free)");
    }

    // At most one compaction per pool is counted for each check, however many strings moved.
    if (main_moved) ++counters.main_compactions;
    if (conventional_moved) ++counters.conventional_compactions;
    // A larger pool is counted as a growth and a smaller one fails; a new base is counted apart,
    // and both are remembered for the next check.
    if (main_pool.size != seen_pool_size) {
        if (main_pool.size < seen_pool_size) fail("the main pool shrank");
        ++counters.main_pool_growths;
    }
    if (main_pool.base != seen_pool_base) ++counters.main_pool_moves;
    seen_pool_size = main_pool.size;
    seen_pool_base = main_pool.base;
}

void StringModelInterpreter::Interpreter::check_value(const std::string& value_name, Place where,
                                                      const StrDesc* d, const std::string& expected,
                                                      bool temporary) {
    // The memcmp is skipped for length 0, and a negative length is reported against an empty view.
    if (d->length < 0 || static_cast<size_t>(d->length) != expected.size() ||
        (d->length != 0 && std::memcmp(d->text, expected.data(), expected.size()) != 0)) {
        fail(value_name + " " +
             difference(d->length < 0 ? std::string_view{} : string_view_of(d), expected));
    }
    if (temporary) {
        // A temporary must be flagged, sit between 1 and the list count, and have its list entry
        // point back at it.
        if (!d->temporary || d->temp_index == 0 || d->temp_index >= temporary_list.count ||
            temporary_list.entries[d->temp_index] != d) {
            fail(value_name + " is no longer on the temporary list");
        }
    } else if (d->temporary || d->temp_index != 0) {
        fail(value_name + " is a variable but on the temporary list");
    }
    // Data-segment variables carry a length/offset record and temporaries none; a fixed string
    // counts as not in the data segment even when its text lies there, as F1's does.
    const bool kind_holds =
        where == Place::MAIN_POOL      ? !d->in_conventional && !d->fixed && !d->read_only
        : where == Place::DATA_SEGMENT ? d->in_conventional && !d->fixed && !d->read_only &&
                                             (d->record == nullptr) == temporary
        : where == Place::LITERAL ? d->read_only && !d->in_conventional
                                  : d->fixed && !d->in_conventional;
    if (!kind_holds) fail(value_name + "'s descriptor flags do not match where its text lives");
}

// Packing moves texts down and growth keeps their offsets, so a text that no call wrote
// can only have moved down; one that moved up was overwritten or misplaced.
void StringModelInterpreter::Interpreter::track_move(const std::string& value_name, Place where,
                                                     const StrDesc* d, size_t& last_offset,
                                                     bool& touched, bool& main_moved,
                                                     bool& conventional_moved) {
    // Fixed and literal texts are not in a pool that packs, so only pool texts are tracked.
    if (where != Place::MAIN_POOL && where != Place::DATA_SEGMENT) return;
    const uint8_t* base = where == Place::MAIN_POOL ? main_pool.base : data_segment.base;
    const auto offset = static_cast<size_t>(d->text - base);
    // A true touched excuses any move and is cleared below, so it covers one check only. Example:
    // last offset 200 and now 120 counts as packing; now 260 fails.
    if (!touched && offset != last_offset) {
        if (offset > last_offset) {
            fail(value_name + "'s text moved up from offset " + std::to_string(last_offset) +
                 " to " + std::to_string(offset) + " though no call wrote it");
        }
        (where == Place::MAIN_POOL ? main_moved : conventional_moved) = true;
    }
    last_offset = offset;
    touched = false;
}

// Checks the pending error a call left (error 5 or none) and clears it, as the statement
// checkpoint would after showing it.
void StringModelInterpreter::Interpreter::expect_error(bool expected, const std::string& what) {
    // Only error 5 or no error is ever expected.
    const ErrorCode wanted = expected ? ERROR_ILLEGAL_FUNCTION_CALL : 0;
    if (pending_error != wanted) {
        fail(what + " left error " + std::to_string(pending_error) + " pending, expected " +
             std::to_string(wanted));
    }
    if (expected) ++counters.expected_errors;
    pending_error = 0;
    // The checkpoint request is cleared with the error, so a handled error does not trigger the
    // runtime's statement checkpoint.
    checkpoint_requested.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------
// StringModelInterpreter
// ---------------------------------------------------------------------------------------

StringModelInterpreter::StringModelInterpreter(BookkeepingWalk walk)
    : interpreter_(std::make_unique<Interpreter>(walk)) {}

StringModelInterpreter::~StringModelInterpreter() {
    // After a mismatch the runtime state is left as it is, and a finished model is not freed
    // twice.
    if (!interpreter_->finished && interpreter_->problem.empty()) finish();
}

std::string StringModelInterpreter::run_statement(DecisionBytes& decisions) {
    Interpreter& in = *interpreter_;
    // After a mismatch or finish every call returns the same text without running anything.
    if (!in.problem.empty() || in.finished) return in.problem;
    in.decisions = &decisions;
    in.trace.clear();
    try {
        in.statement();
        // Counts only statements that finished, so the failing one is reported as this count plus
        // one.
        ++in.counters.statements;
    } catch (const Mismatch& mismatch) {
        in.problem = "statement " + std::to_string(in.counters.statements + 1) + ": " +
                     mismatch.what + "\nits calls:";
        // Only the last TRACE_LINES_SHOWN calls are listed, after a line of dots when earlier ones
        // were cut.
        const size_t first =
            in.trace.size() > TRACE_LINES_SHOWN ? in.trace.size() - TRACE_LINES_SHOWN : 0;
        if (first != 0) in.problem += "\n  ...";
        for (size_t n = first; n < in.trace.size(); ++n)
            in.problem += "\n  " + in.trace[n];
    }
    return in.problem;
}

std::string StringModelInterpreter::finish() {
    Interpreter& in = *interpreter_;
    if (!in.problem.empty() || in.finished) return in.problem;
    // Set before the frees, so the destructor does not call finish again even when this check
    // fails.
    in.finished = true;
    in.trace.clear();
    try {
        // Frees the owned variables in reverse order of creation, from F1 down to M0; shared
        // strings above owned_variables stay and are still checked.
        for (size_t n = in.owned_variables; n-- > 0;) {
            Variable& v = in.variables[n];
            if (v.desc == nullptr) continue;
            in.note("string_free(" + v.name + ")");
            string_free(v.desc);
            v.desc = nullptr;
        }
        // Restored before the check, as a routine's exit would, so records taken during the run
        // count as released.
        data_segment.record_top = in.saved_record_top;
        in.check(true);
        // Temporaries left live or orphaned keep the count above the mark and fail here.
        if (temporary_mark() != in.routine_mark)
            fail("the temporary count is not back to its mark");
    } catch (const Mismatch& mismatch) {
        in.problem = "at the end: " + mismatch.what;
    }
    return in.problem;
}

std::string StringModelInterpreter::check_now() {
    try {
        // A mismatch found here is only returned, not stored in problem, so later statements still
        // run.
        interpreter_->check(true);
    } catch (const Mismatch& mismatch) {
        return mismatch.what;
    }
    return {};
}

StrDesc* StringModelInterpreter::variable_descriptor(size_t n) const {
    // Indices include the shared strings after the owned ones; at throws for any index past the
    // end.
    return interpreter_->variables.at(n).desc;
}

size_t StringModelInterpreter::variable_count() const {
    return interpreter_->variables.size();
}

const ModelCounters& StringModelInterpreter::counters() const {
    return interpreter_->counters;
}
