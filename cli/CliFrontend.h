#pragma once
// The CLI's stand-in for the window: messages are printed (guards on standard error),
// and a guard makes the command's exit status 1.
#include <iostream>

#include "util/Frontend.h"

namespace quorvel::cli {

class CliFrontend : public Frontend {
public:
    void showMessage(Notice kind, const std::string& text) override {
        if (kind == Notice::Guard) {
            guarded_ = true;
            std::cerr << text << std::endl;
        } else {
            std::cout << text << std::endl;
        }
    }
    bool guarded() const { return guarded_; }
    int exitStatus() const { return guarded_ ? 1 : 0; }

private:
    bool guarded_ = false;
};

}  // namespace quorvel::cli
