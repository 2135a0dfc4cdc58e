/*
 * Reads a whole file's bytes, and makes a file hold exactly given bytes, through standard streams
 * outside the runtime.
 */
#include "tests/files/files_fixture.h"

#include <fstream>
#include <iterator>

std::string FilesTest::contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FilesTest::write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
