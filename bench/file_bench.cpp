// The file statements beside bare system calls doing the same work in the same run:
//   line_input_from_file over a 50 MB text file of 80-byte lines, beside a bare getline
//     loop over the same file (target within 3 times);
//   put_to_file and get_from_file of 64 KB blocks over a 64 MB binary file, beside bare
//     write and read of the same blocks (target within 1.2 times);
//   100,000 random-access reads of 128-byte records (the rate is reported).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/files.h"
#include "runtime/files/streams.h"
#include "runtime/strings/strings.h"

namespace {

// 50 << 20 is 52,428,800 bytes, which at 80 bytes a line is exactly 655,360 lines;
// line_input_over_50_mb checks that count after each pass.
constexpr size_t TEXT_BYTES = 50u << 20;
constexpr size_t LINE_BYTES = 80;  // 78 characters, carriage return and line feed
constexpr size_t BLOCK_BYTES = 64u << 10;
// 1,024 blocks of 64 KB are written and then read back on each iteration, so the byte count
// reported is twice the file's 64 MB.
constexpr size_t BLOCK_COUNT = 1024;  // 64 MB
constexpr int32_t RECORD_BYTES = 128;
// These 10,000 records of 128 bytes make a 1,280,000-byte file, and random reads pick record
// numbers 1 to 10,000 from it.
constexpr int32_t RECORD_COUNT = 10000;
constexpr int32_t RECORD_READS = 100000;

// The process id in the name keeps two runs at once from writing the same scratch files.
std::string scratch_file(const char* name) {
    return std::string("/tmp/gravewick-file-bench-") + std::to_string(getpid()) + "-" + name;
}

const std::string text_path = scratch_file("lines.txt");
const std::string binary_path = scratch_file("blocks.dat");
const std::string records_path = scratch_file("records.dat");

// Every benchmark calls this, but the static flag lets the body run only for the first. The binary
// file is not made here because the block benchmarks recreate it on each iteration.
void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    files_ready();
    std::string line(LINE_BYTES - 2, 'x');
    line += "\r\n";
    std::FILE* text = std::fopen(text_path.c_str(), "wb");
    for (size_t written = 0; written < TEXT_BYTES; written += LINE_BYTES) {
        // The first character steps through a to z by line index, so line index 26 starts with 'a'
        // again.
        line[0] = static_cast<char>('a' + written / LINE_BYTES % 26);
        std::fwrite(line.data(), 1, line.size(), text);
    }
    std::fclose(text);
    std::vector<char> records(static_cast<size_t>(RECORD_BYTES) * RECORD_COUNT, 'r');
    std::FILE* file = std::fopen(records_path.c_str(), "wb");
    std::fwrite(records.data(), 1, records.size(), file);
    std::fclose(file);
}

// A positive record length is passed as GIVEN and 0 as OMITTED, which is how the text and binary
// files are opened. The name string is freed once open_file returns.
void open_number(const std::string& path, int32_t mode, int32_t n, int32_t record_length) {
    StrDesc* name = string_from_literal(path.data(), static_cast<int32_t>(path.size()));
    open_file(name, mode, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, n, record_length,
              record_length > 0 ? GIVEN : OMITTED);
    string_free(name);
}

void line_input_over_50_mb(benchmark::State& state) {
    set_up();
    StrDesc* line = string_new(0, NOT_TEMPORARY);
    for (auto _ : state) {
        open_number(text_path, FILE_MODE_INPUT, 1, 0);
        size_t lines = 0;
        // The loop counts lines until end of file instead of reading a fixed number, so a missing
        // or extra line changes the count against 655,360.
        while (eof_function(1) == 0) {
            line_input_from_file(1, line);
            ++lines;
        }
        close_file(1, GIVEN);
        if (pending_error != 0 || lines != TEXT_BYTES / LINE_BYTES) state.SkipWithError("lines");
    }
    string_free(line);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_BYTES));
}
BENCHMARK(line_input_over_50_mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void bare_getline_over_50_mb(benchmark::State& state) {
    set_up();
    char* buffer = nullptr;
    size_t capacity = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(text_path.c_str(), "rb");
        size_t lines = 0;
        // getline returns -1 at end of file, which ends the loop. Its buffer grows as needed, is
        // reused across lines and iterations, and is freed once after the loop.
        while (getline(&buffer, &capacity, file) > 0)
            ++lines;
        std::fclose(file);
        benchmark::DoNotOptimize(lines);
    }
    free(buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_BYTES));
}
BENCHMARK(bare_getline_over_50_mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void put_and_get_64_kb_blocks(benchmark::State& state) {
    set_up();
    std::vector<uint8_t> block(BLOCK_BYTES, 0x5A);
    for (auto _ : state) {
        // Removing the file first makes every iteration write into an empty file instead of over
        // the previous one.
        std::remove(binary_path.c_str());
        open_number(binary_path, FILE_MODE_BINARY, 2, 0);
        for (size_t i = 0; i < BLOCK_COUNT; ++i)
            put_to_file(2, 0, block.data(), BLOCK_BYTES, OMITTED);
        // Position 1 matches the bare loop's lseek to offset 0, so both read from the start.
        seek_statement(2, 1);
        for (size_t i = 0; i < BLOCK_COUNT; ++i)
            get_from_file(2, 0, block.data(), BLOCK_BYTES, OMITTED);
        close_file(2, GIVEN);
        if (pending_error != 0) state.SkipWithError("transfer");
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * 2 * BLOCK_BYTES * BLOCK_COUNT));
}
BENCHMARK(put_and_get_64_kb_blocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void bare_write_and_read_64_kb_blocks(benchmark::State& state) {
    set_up();
    std::vector<uint8_t> block(BLOCK_BYTES, 0x5A);
    for (auto _ : state) {
        std::remove(binary_path.c_str());
        // Raw unbuffered system calls do the same 1,024 writes and 1,024 reads as the statements
        // above, and a short transfer is reported as an error.
        const int fd = ::open(binary_path.c_str(), O_RDWR | O_CREAT, 0644);
        for (size_t i = 0; i < BLOCK_COUNT; ++i) {
            if (::write(fd, block.data(), BLOCK_BYTES) != static_cast<ssize_t>(BLOCK_BYTES))
                state.SkipWithError("write");
        }
        ::lseek(fd, 0, SEEK_SET);
        for (size_t i = 0; i < BLOCK_COUNT; ++i) {
            if (::read(fd, block.data(), BLOCK_BYTES) != static_cast<ssize_t>(BLOCK_BYTES))
                state.SkipWithError("read");
        }
        ::close(fd);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * 2 * BLOCK_BYTES * BLOCK_COUNT));
}
BENCHMARK(bare_write_and_read_64_kb_blocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void random_record_reads(benchmark::State& state) {
    set_up();
    // The fixed seed gives the same 100,000 record numbers on every run, and the remainder plus 1
    // puts them in 1 to 10,000.
    std::mt19937 random(128);
    std::vector<int32_t> order(RECORD_READS);
    for (int32_t& r : order)
        r = static_cast<int32_t>(random() % RECORD_COUNT) + 1;
    uint8_t record[RECORD_BYTES];
    // The file is opened once outside the timing loop, so only the reads are measured, unlike the
    // other file benchmarks, which open and close on each iteration.
    open_number(records_path, FILE_MODE_RANDOM, 3, RECORD_BYTES);
    for (auto _ : state) {
        for (int32_t r : order)
            get_from_file(3, r, record, RECORD_BYTES, GIVEN);
        benchmark::DoNotOptimize(record[0]);
    }
    close_file(3, GIVEN);
    if (pending_error != 0) state.SkipWithError("reads");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * RECORD_READS));
}
BENCHMARK(random_record_reads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// This main is written out in place of BENCHMARK_MAIN so that the three scratch files are removed
// after every benchmark has run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(text_path.c_str());
    std::remove(binary_path.c_str());
    std::remove(records_path.c_str());
    return 0;
}
