#pragma once
// The failure every part of the database layer raises: a text that says what
// went wrong (SQLite's own message where SQLite reported it) and, for SQLite
// failures, SQLite's result code.
#include "platform/rtl/exceptions.h"

namespace vxl::db {

class EDatabaseError : public rtl::Exception {
public:
    explicit EDatabaseError(const std::string& msg, int errorCode = 0)
        : rtl::Exception(msg), errorCode_(errorCode) {}
    // SQLite's extended result code, or 0 when the layer itself refused.
    int ErrorCode() const { return errorCode_; }
    // True when the database was locked by another connection or program
    // (SQLite's BUSY or LOCKED, with any extended code).
    bool IsLocked() const { return (errorCode_ & 0xFF) == 5 || (errorCode_ & 0xFF) == 6; }

private:
    int errorCode_;
};

}  // namespace vxl::db
