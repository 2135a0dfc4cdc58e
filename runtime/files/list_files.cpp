// The directory listing: the working directory, the matching entries in 18-column cells
// and the free bytes, printed through the text output engine.
#include "runtime/core/errors.h"
#include "runtime/files/private/directory_names.h"
#include "runtime/files/shell.h"
#include "runtime/platform/directory.h"
#include "runtime/platform/process.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/number_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t BASE_COLUMNS = 8;
constexpr size_t EXTENSION_CHARACTERS = 3;  // after the point
constexpr size_t NAME_COLUMNS = 12;
constexpr const char* DIRECTORY_MARK = "<DIR> ";
constexpr const char* FILE_MARK = "      ";
constexpr const char* FREE_BYTES_TEXT = " Bytes free";

std::string upper_cased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Prints the bytes of text, ending the line when asked.
void print_text(const std::string& text, LineEnd line_end) {
    StrDesc* s = string_new(static_cast<uint32_t>(text.size()), TEMPORARY);
    if (s == nullptr) return;
    if (!text.empty()) std::memcpy(s->text, text.data(), text.size());
    print_string(s, line_end);
    string_free(s);
}

}  // namespace

// The 18 columns of an entry: a name with at most 8 characters before its first point and
// at most 3 after it stands as base and extension in 8 + 4 columns; any other name as it
// is, padded to 12 columns when shorter; then the directory mark or 6 spaces.
std::string listing_entry(const std::string& name, bool is_directory) {
    const std::string upper = upper_cased(name);
    const size_t point = upper.find('.');
    std::string cell;
    if (point != std::string::npos && point <= BASE_COLUMNS &&
        upper.size() - point - 1 <= EXTENSION_CHARACTERS) {
        cell = upper.substr(0, point);
        cell.resize(BASE_COLUMNS, ' ');
        cell += upper.substr(point);
    } else {
        cell = upper;
    }
    if (cell.size() < NAME_COLUMNS) cell.resize(NAME_COLUMNS, ' ');
    return cell + (is_directory ? DIRECTORY_MARK : FILE_MARK);
}

void list_files(const StrDesc* pattern, Given pattern_given) {
    if (error_pending()) return;
    std::string wanted = pattern_given ? path_text(pattern) : std::string{};
    if (wanted.empty() || wanted.back() == '\\' || wanted.back() == '/') wanted += '*';
    const size_t name_start = directory_part_length(wanted);
    const std::string directory = wanted.substr(0, name_start);

    const std::string working = platform_short_path(platform_working_directory());
    if (working.empty()) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    print_text(upper_cased(working), WITH_LINE_END);

    std::vector<DirectoryEntry> entries;
    platform_directory_entries(directory, wanted.substr(name_start), &entries);
    if (entries.empty()) {
        raise_error(static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
        return;
    }
    // In name order as the listing shows the names, the directory's own entries first,
    // whatever order the system keeps.
    const auto rank = [](const std::string& name) {
        return name == "." ? 0 : name == ".." ? 1 : 2;
    };
    std::sort(entries.begin(), entries.end(),
              [&](const DirectoryEntry& a, const DirectoryEntry& b) {
                  const int ra = rank(a.name);
                  const int rb = rank(b.name);
                  if (ra != rb) return ra < rb;
                  const std::string ua = upper_cased(a.name);
                  const std::string ub = upper_cased(b.name);
                  return ua != ub ? ua < ub : a.name < b.name;
              });
    for (const DirectoryEntry& entry : entries) {
        const std::string& shown = entry.short_name.empty() ? entry.name : entry.short_name;
        const std::string cell = listing_entry(shown, entry.is_directory);
        StrDesc* s = string_new(static_cast<uint32_t>(cell.size()), TEMPORARY);
        if (s == nullptr) return;
        std::memcpy(s->text, cell.data(), cell.size());
        print_fit_check(s);
        print_string(s, WITHOUT_LINE_END);
        string_free(s);
    }

    int64_t free_bytes = platform_free_bytes(directory);
    if (free_bytes < 0) free_bytes = 0;
    if (cursor_column() != 1) print_text("", WITH_LINE_END);
    StrDesc* count = number_to_text_int64(free_bytes);
    print_string(count, WITHOUT_LINE_END);
    string_free(count);
    print_text(FREE_BYTES_TEXT, WITH_LINE_END);
}
