#pragma once
// The one exception type for errors that carry a number and a description
// (what COM errors were): raised where the suite's classes raise, caught by
// callers that show or log both.
#include <stdexcept>
#include <string>

namespace mrv::platform {

class ComError : public std::runtime_error {
public:
    ComError(long number, std::string description, std::string source = {})
        : std::runtime_error(description), number_(number), description_(std::move(description)),
          source_(std::move(source)) {}
    long number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& source() const noexcept { return source_; }

private:
    long number_;
    std::string description_;
    std::string source_;
};

} // namespace mrv::platform
