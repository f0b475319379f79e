#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wexo::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not end normally
    int signal = 0;     // the signal that ended it, 0 when none did
    std::string out;
    std::string err;
};

// Runs a program to its end with extra environment variables (a value of
// nullopt removes the variable) and the given standard input.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         const std::string& input = {});

// The folder of the running test program (where the project's programs are
// built too).
std::string ProgramDir();

}  // namespace wexo::test
