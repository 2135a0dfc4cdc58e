// Memory-block statement sequences decoded from the input and run against the block model
// (tests/memblocks/block_model.h): new memory, named regions, variables in nested routine
// scopes, images and the write page; frees, fills of every pattern width, overlapping
// copies and accesses at the edges of every region and of the address space; routine
// exits and image frees. The model plays the checkpoint: each statement's memory-block
// error is read and cleared where the dialog would end the process, so the fuzzer runs on.
// AddressSanitizer watches the heap blocks the regions lie in; the model compares every
// live region, the arena around the named regions and the write page byte for byte.
#include <cstddef>
#include <cstdint>

#include "runtime/core/memory.h"
#include "runtime/memblocks/memblocks.h"
#include "runtime/screen/screen.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/memblocks/block_model.h"

namespace {

bool prepare() {
    fuzz_strings_prepare();
    lock_records_init();
    variable_memory_init();
    font_metrics_init();
    palettes_init();
    image_table_init();
    screen_init_first_mode();
    memblocks_init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    (void)prepared;
    const std::string failure = run_block_model(data, size);
    if (!failure.empty()) fuzz_fail("memblocks check failed", failure);
    return 0;
}
