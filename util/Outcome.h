#pragma once
// The result of a step that can fail without ending the operation around it: success, or the
// system's own text for the failure together with the underlying cause.
#include <string>
#include <utility>

namespace quorvel {

class Outcome {
public:
    static Outcome Success() { return Outcome(); }
    static Outcome Failure(std::string message, std::string cause) {
        Outcome o;
        o.failed_ = true;
        o.message_ = std::move(message);
        o.cause_ = std::move(cause);
        return o;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }  // e.g. "Something is wrong !"
    const std::string& cause() const { return cause_; }      // the underlying error's text
    // "message: cause", or the one of them there is.
    std::string describe() const {
        if (cause_.empty()) return message_;
        if (message_.empty()) return cause_;
        return message_ + ": " + cause_;
    }

private:
    Outcome() = default;
    bool failed_ = false;
    std::string message_, cause_;
};

}  // namespace quorvel
