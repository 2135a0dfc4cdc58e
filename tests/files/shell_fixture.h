// A fixture for the shell statements on every system: each statement form called with a
// command in a std::string, the temporary string freed after it.
#pragma once

#include <string>

#include "runtime/files/shell.h"
#include "tests/files/files_fixture.h"

class ShellTest : public FilesTest {
protected:
    int32_t function(const std::string& command) {
        StrDesc* text = temporary(command);
        const int32_t code = shell_function(text);
        string_free(text);
        return code;
    }
    int32_t function_hidden(const std::string& command) {
        StrDesc* text = temporary(command);
        const int32_t code = shell_function_hidden(text);
        string_free(text);
        return code;
    }
    void command(const std::string& command) {
        StrDesc* text = temporary(command);
        shell_command(text, GIVEN);
        string_free(text);
    }
    void hidden(const std::string& command, int32_t flags) {
        StrDesc* text = temporary(command);
        shell_hidden(text, flags);
        string_free(text);
    }
    void no_wait(const std::string& command, int32_t flags) {
        StrDesc* text = temporary(command);
        shell_no_wait(text, flags);
        string_free(text);
    }
};
