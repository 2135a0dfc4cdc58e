// Seeding the generator, with the seed prompt read through the line editor.
#include "runtime/input/random_seed.h"

#include <string_view>

#include "runtime/core/errors.h"
#include "runtime/input/line_input.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/random.h"
#include "runtime/strings/strings.h"

namespace {

constexpr std::string_view SEED_PROMPT = "Random-number seed (-32768 to 32767)? ";
constexpr uint32_t SIGNED_16_BIT = 16;

}  // namespace

void randomize_seed(double seed, int32_t kind) {
    if (error_pending()) return;
    if (kind == SEED_GIVEN) {
        random_reseed(random_seed_bits(seed), RandomRestart::KEEP_SEQUENCE);
        return;
    }
    if (kind == SEED_GIVEN_RESTART) {
        random_reseed(random_seed_bits(seed), RandomRestart::RESTART_SEQUENCE);
        return;
    }
    print_string(string_from_literal(SEED_PROMPT.data(), static_cast<int32_t>(SEED_PROMPT.size())),
                 WITHOUT_LINE_END);
    int16_t value = 0;
    input_variable_set(1, &value, SIGNED_16_BIT);
    input_line(1, 1);
    // An input statement that failed leaves the generator as it was.
    if (error_pending()) return;
    random_reseed(static_cast<uint16_t>(value), RandomRestart::KEEP_SEQUENCE);
}
