#pragma once
// Holds TZ=UTC for the life of the object and puts the caller's zone back afterwards, so that
// times shown in the server's local time read the same on every machine.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quorvel::test {

class UtcTimeZone {
public:
    UtcTimeZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcTimeZone(const UtcTimeZone&) = delete;
    UtcTimeZone& operator=(const UtcTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace quorvel::test
