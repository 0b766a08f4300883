#pragma once
// What the user is told of a database file another program holds locked
// (db::EDatabaseError::IsLocked): the first sentence of every such box; the
// caller adds what to do.
#include <string>

namespace vxl {

inline std::string LockedDatabaseText(const std::string& File)
{
    return "The database " + File + " is locked by another program.";
}

}  // namespace vxl
