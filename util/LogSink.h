#pragma once
// Where an operation writes the lines of a log pane (the upload, server and client logs).
// A sink may be called from worker and connection threads; it must not wait for the window.
#include <string>

namespace quorvel {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void append(std::string line) = 0;
    virtual void clear() {}
};

}  // namespace quorvel
