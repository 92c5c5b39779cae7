// What the child-process helpers share on every platform: ports on loopback.
#include "tests/support/Process.h"

#include <stdexcept>
#include <thread>

#include "tests/support/TestSocket.h"

namespace quorvel::test {

// Port 0 lets the system choose a free port. The listener closes at the end of this expression, so
// another process could take the port before the caller binds it.
int FreePort() { return TestListener("127.0.0.1", 0).port(); }

bool WaitForPort(int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            // A refused connection throws, and the loop waits 20 ms before trying again until the
            // deadline passes.
            TestSocket::Connect("127.0.0.1", port);
            return true;
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return false;
}

}  // namespace quorvel::test
