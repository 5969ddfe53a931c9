#pragma once

#include <string>
#include <vector>

namespace vk {

// Whether `name` is an executable file in one of the folders of PATH.
bool ProgramExists(const std::string& name);

// Runs argv[0] (looked up in PATH) with the other words as its arguments and waits for it.
// Its standard output goes to `output` when given, else nowhere; its standard error is kept
// unless `quiet`. Returns the exit code, or -1 when it could not start or did not exit.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, bool quiet = false);

} // namespace vk
