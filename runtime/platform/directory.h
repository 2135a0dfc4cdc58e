// Directories and names: listing a directory's entries, making and removing directories,
// renaming, the kind of thing a path names, the free space of a drive, and the classic
// wildcard patterns.
//
// Names end at their first zero byte; backslashes and slashes both separate directories.
// Failures come back as a DirectoryFailure so that the statements map them to run-time
// errors without knowing the system's own error numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Why a directory operation was refused.
enum class DirectoryFailure : uint8_t {
    NONE,
    NOT_FOUND,      // the name or a directory on its way does not exist
    EXISTS,         // the name to be made exists already
    NOT_EMPTY,      // the directory to be removed holds entries
    ACCESS_DENIED,  // permissions, write protection or sharing refused it
    BAD_NAME,       // a name the system cannot take: too long, or otherwise malformed
    OTHER,
};

// One entry of a directory.
struct DirectoryEntry {
    std::string name;
    std::string short_name;  // the 8.3 form the system keeps for a long name; empty if none
    bool is_directory;
};

// What a path names.
enum class PathKind : uint8_t { NOTHING, FILE, DIRECTORY };

// The entries of directory (empty: the working directory) whose names match pattern, in
// the system's order, the directory's own "." and ".." entries included; false when the
// directory cannot be read.
bool platform_directory_entries(const std::string& directory, const std::string& pattern,
                                std::vector<DirectoryEntry>* entries);

// Makes path the working directory.
DirectoryFailure platform_directory_change(const std::string& path);

// Makes the directory path.
DirectoryFailure platform_directory_make(const std::string& path);

// Removes the empty directory path.
DirectoryFailure platform_directory_remove(const std::string& path);

// Gives the file or directory old_name the name new_name.
DirectoryFailure platform_rename(const std::string& old_name, const std::string& new_name);

// path in the 8.3 form of each of its parts where the system keeps one; path itself where
// it keeps none, empty when the system cannot tell.
std::string platform_short_path(const std::string& path);

// What path names.
PathKind platform_path_kind(const std::string& path);

// The bytes the caller may still write on the drive holding directory (empty: the working
// directory); -1 when the system cannot tell.
int64_t platform_free_bytes(const std::string& directory);

// Whether name matches the classic pattern: '*' any run of characters, '?' any one, other
// characters themselves without regard to ASCII case; "*.*" matches every name, with or
// without a point.
bool platform_name_matches(const std::string& pattern, const std::string& name);

// Whether text holds a wildcard character.
bool platform_has_wildcards(const std::string& text);
