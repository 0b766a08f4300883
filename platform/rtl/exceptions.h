#pragma once
// Exceptions of the run-time library layer. Every failure the layer raises
// derives from Exception, which carries a message text.
#include <stdexcept>
#include <string>

namespace vxl::rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
    std::string Message() const { return what(); }
};

// A text that does not convert to the number or date asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened, read, written, renamed or created.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A stream read or write that could not be done in full.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vxl::rtl
