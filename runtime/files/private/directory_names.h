// What the directory statements and the listing share about names.
#pragma once

#include <cstddef>
#include <string>

struct StrDesc;

// The length of pattern's directory part: up to and including its last slash or
// backslash; 0 when it has none.
size_t directory_part_length(const std::string& pattern);

// The path as the system sees it: up to its first zero byte; empty for none.
std::string path_text(const StrDesc* path);

// The 18 columns list_files prints for an entry.
std::string listing_entry(const std::string& name, bool is_directory);
