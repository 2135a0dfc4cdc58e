// libFuzzer entry: any bytes as a wildcard pattern and a name (split at the first zero
// byte), and the name as a listing cell.
//
// The pattern walk must agree with a plain table of every pattern and name position, the
// trailing ".*" rule included; a listing cell is upper-cased, 18 columns for a name that
// fits 12, and ends in the directory mark or six spaces.
#include <string>
#include <vector>

#include "runtime/files/private/directory_names.h"
#include "runtime/platform/directory.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// matches[i][j]: pattern from i matches name from j.
bool table_matches(const std::string& pattern, const std::string& name) {
    const size_t rows = pattern.size() + 1, columns = name.size() + 1;
    std::vector<char> matches(rows * columns, 0);
    const auto at = [&](size_t i, size_t j) -> char& { return matches[i * columns + j]; };
    at(pattern.size(), name.size()) = 1;
    for (size_t i = pattern.size(); i-- > 0;) {
        for (size_t j = columns; j-- > 0;) {
            const char c = pattern[i];
            if (c == '*') {
                at(i, j) = at(i + 1, j) || (j < name.size() && at(i, j + 1));
            } else if (j < name.size() && (c == '?' || folded(c) == folded(name[j]))) {
                at(i, j) = at(i + 1, j + 1);
            }
        }
    }
    return at(0, 0) != 0;
}

bool expected_match(const std::string& pattern, const std::string& name) {
    if (table_matches(pattern, name)) return true;
    const size_t point = pattern.find_last_of('.');
    return point != std::string::npos &&
           pattern.find_first_not_of('*', point + 1) == std::string::npos &&
           table_matches(pattern.substr(0, point), name);
}

[[noreturn]] void report(const char* what, const std::string& pattern, const std::string& name) {
    fuzz_fail("name pattern fault",
              std::string(what) + ": pattern \"" + pattern + "\", name \"" + name + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string{} : input.substr(split + 1);
    if (platform_name_matches(pattern, name) != expected_match(pattern, name))
        report("the walk and the table disagree", pattern, name);
    if (platform_has_wildcards(pattern) != (pattern.find_first_of("*?") != std::string::npos))
        report("wildcards found wrongly", pattern, name);

    for (const bool directory : {false, true}) {
        const std::string cell = listing_entry(name, directory);
        const std::string mark = directory ? "<DIR> " : "      ";
        if (cell.size() < 18 || cell.compare(cell.size() - 6, 6, mark) != 0)
            report("a cell without its mark", pattern, name);
        if (name.size() <= 12 && cell.size() != 18) report("a short name's cell", pattern, name);
        for (const char c : cell.substr(0, cell.size() - 6)) {
            if (c >= 'a' && c <= 'z') report("a lower-case letter in a cell", pattern, name);
        }
    }
    return 0;
}
