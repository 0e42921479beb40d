#pragma once
// Finding a program the way a shell does: the first executable file of that name in the
// folders of PATH.

#include <string>

namespace foundation {

// The program's full path; empty when no folder of PATH holds it.
std::string findProgramOnPath(const std::string& program);

} // namespace foundation
