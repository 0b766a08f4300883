#pragma once
// The running program's own file (what ParamStr(0) and Application.ExeName
// give under the Windows run-time library) and its folder.
#include <string>

namespace vxl::os {

// Full path of the program file, read from /proc/self/exe (symbolic links
// resolved). Empty when it cannot be read.
std::string ProgramFileName();

// Folder of the program file, ending in '/'. Empty when unknown.
std::string ProgramFileDir();

}  // namespace vxl::os
