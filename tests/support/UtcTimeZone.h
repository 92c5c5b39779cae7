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
        Set("UTC0");  // a zone named UTC, 0 hours from it, as both C runtimes read TZ
    }
    ~UtcTimeZone() { Set(saved_ ? saved_->c_str() : nullptr); }
    UtcTimeZone(const UtcTimeZone&) = delete;
    UtcTimeZone& operator=(const UtcTimeZone&) = delete;

private:
    // Sets TZ (or removes it, given null) and has the C runtime read it again.
    static void Set(const char* value) {
#ifdef _WIN32
        _putenv_s("TZ", value ? value : "");  // an empty value removes it
        _tzset();
#else
        if (value)
            setenv("TZ", value, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }

    std::optional<std::string> saved_;
};

}  // namespace quorvel::test
