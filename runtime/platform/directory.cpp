// The classic wildcard patterns, the same on every system: the backends enumerate a whole
// directory and keep what matches here, so a pattern selects the same names everywhere.
#include "runtime/platform/directory.h"

#include <string_view>

namespace {

char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether name matches pattern with '*' and '?': the classic walk that goes back only to
// the last star seen, so no pattern costs more than its length times the name's.
bool glob_matches(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string_view::npos;
    size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool platform_name_matches(const std::string& pattern, const std::string& name) {
    if (glob_matches(pattern, name)) return true;
    // A point followed by nothing but stars at the end also matches the end of a name, so
    // that "*.*" and "NAME.*" take names without a point too.
    const size_t last_point = pattern.find_last_of('.');
    if (last_point == std::string::npos ||
        pattern.find_first_not_of('*', last_point + 1) != std::string::npos) {
        return false;
    }
    return glob_matches(std::string_view(pattern).substr(0, last_point), name);
}

bool platform_has_wildcards(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}
