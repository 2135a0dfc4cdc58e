// Files through which a test and the program it started in a child process talk: the
// test writes cues into a scratch directory, the program answers in files beside them.
#pragma once

#include <functional>
#include <string>

// Whether a file (or directory) exists at path.
bool file_exists(const std::string& path);

// The whole content of the file at path; empty when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the file at path with content in one step: a reader never sees half of it.
void write_file(const std::string& path, const std::string& content);

// Reads the file at path until holds(content) or timeout_ms has passed; returns whether
// it held, with the last content read in *content when content is not null.
bool wait_for_file(const std::string& path, const std::function<bool(const std::string&)>& holds,
                   int timeout_ms, std::string* content = nullptr);
