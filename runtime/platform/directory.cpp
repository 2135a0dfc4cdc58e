// The classic wildcard patterns, the same on every system: the backends enumerate a whole
// directory and keep what matches here, so a pattern selects the same names everywhere.
#include "runtime/platform/directory.h"

namespace {

char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether name from n on matches pattern from p on. A "*" tries every split; a trailing
// ".*" also matches the end of the name, so that "*.*" and "NAME.*" take names without a
// point too.
bool matches_from(const std::string& pattern, size_t p, const std::string& name, size_t n) {
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size()) return true;
            for (size_t at = n; at <= name.size(); ++at) {
                if (matches_from(pattern, p, name, at)) return true;
            }
            return false;
        }
        if (n == name.size()) {
            return c == '.' && pattern.find_first_not_of('*', p + 1) == std::string::npos;
        }
        if (c != '?' && folded(c) != folded(name[n])) return false;
        ++p;
        ++n;
    }
    return n == name.size();
}

}  // namespace

bool platform_name_matches(const std::string& pattern, const std::string& name) {
    return matches_from(pattern, 0, name, 0);
}

bool platform_has_wildcards(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}
