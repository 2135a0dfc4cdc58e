// The directory statements: deleting by pattern, renaming, changing, making and removing
// directories, and what a path names.
#include "runtime/core/errors.h"
#include "runtime/files/private/directory_names.h"
#include "runtime/files/shell.h"
#include "runtime/platform/directory.h"
#include "runtime/platform/file.h"
#include "runtime/strings/strings.h"

namespace {

void raise(ErrorCode error) {
    raise_error(static_cast<int32_t>(error));
}

// The error a refused deletion stands for.
ErrorCode deletion_error(FileFailure failure) {
    return failure == FileFailure::ACCESS_DENIED ? ERROR_FILE_ALREADY_OPEN : ERROR_FILE_NOT_FOUND;
}

// Deletes what pattern names. A name part without wildcards, or any name when literal,
// names one file exactly as written (never others that differ in case); a pattern
// deletes every file it matches, going on past refusals and reporting the first.
void delete_files(const std::string& pattern, bool literal) {
    const size_t name_start = directory_part_length(pattern);
    const std::string directory = pattern.substr(0, name_start);
    const std::string name = pattern.substr(name_start);
    if (literal || !platform_has_wildcards(name)) {
        const FileFailure failure = platform_file_delete(pattern);
        if (failure != FileFailure::NONE) raise(deletion_error(failure));
        return;
    }
    std::vector<DirectoryEntry> entries;
    platform_directory_entries(directory, name, &entries);
    bool deleted = false;
    ErrorCode first_refusal = 0;
    for (const DirectoryEntry& entry : entries) {
        if (entry.is_directory) continue;
        const FileFailure failure = platform_file_delete(directory + entry.name);
        if (failure == FileFailure::NONE) {
            deleted = true;
        } else if (first_refusal == 0) {
            first_refusal = deletion_error(failure);
        }
    }
    if (first_refusal != 0) {
        raise(first_refusal);
    } else if (!deleted) {
        raise(ERROR_FILE_NOT_FOUND);
    }
}

}  // namespace

size_t directory_part_length(const std::string& pattern) {
    const size_t separator = pattern.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string path_text(const StrDesc* path) {
    if (path == nullptr) return {};
    std::string text = string_copy_of(path);
    return text.substr(0, text.find('\0'));
}

void kill_files(const StrDesc* pattern) {
    if (error_pending()) return;
    delete_files(path_text(pattern), false);
}

void kill_file_named(const std::string& name) {
    if (error_pending()) return;
    delete_files(name.substr(0, name.find('\0')), true);
}

void rename_file(const StrDesc* old_name, const StrDesc* new_name) {
    if (error_pending()) return;
    switch (platform_rename(path_text(old_name), path_text(new_name))) {
        case DirectoryFailure::NONE:
            return;
        case DirectoryFailure::NOT_FOUND:
            raise(ERROR_FILE_NOT_FOUND);
            return;
        case DirectoryFailure::BAD_NAME:
            raise(ERROR_BAD_FILE_NAME);
            return;
        case DirectoryFailure::ACCESS_DENIED:
        case DirectoryFailure::EXISTS:
        case DirectoryFailure::NOT_EMPTY:
            raise(ERROR_PATH_FILE_ACCESS);
            return;
        default:
            raise(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
    }
}

void change_directory(const StrDesc* path) {
    if (error_pending()) return;
    if (platform_directory_change(path_text(path)) != DirectoryFailure::NONE)
        raise(ERROR_PATH_NOT_FOUND);
}

void make_directory(const StrDesc* path) {
    if (error_pending()) return;
    const DirectoryFailure failure = platform_directory_make(path_text(path));
    if (failure == DirectoryFailure::NONE) return;
    raise(failure == DirectoryFailure::EXISTS ? ERROR_PATH_FILE_ACCESS : ERROR_PATH_NOT_FOUND);
}

void remove_directory(const StrDesc* path) {
    if (error_pending()) return;
    const DirectoryFailure failure = platform_directory_remove(path_text(path));
    if (failure == DirectoryFailure::NONE) return;
    raise(failure == DirectoryFailure::NOT_EMPTY ? ERROR_PATH_FILE_ACCESS : ERROR_PATH_NOT_FOUND);
}

int32_t file_exists(const StrDesc* path) {
    if (error_pending()) return 0;
    return platform_path_kind(path_text(path)) == PathKind::FILE ? -1 : 0;
}

int32_t directory_exists(const StrDesc* path) {
    if (error_pending()) return 0;
    return platform_path_kind(path_text(path)) == PathKind::DIRECTORY ? -1 : 0;
}
