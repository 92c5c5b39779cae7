#pragma once
// The CLI's stand-in for the window: messages are printed (guards on standard error),
// and a guard makes the command's exit status 1.
#include <iostream>

#include "util/Frontend.h"

namespace quorvel::cli {

class CliFrontend : public Frontend {
public:
    // Information messages go to `info`: standard output unless a command keeps that for data.
    explicit CliFrontend(std::ostream& info = std::cout) : info_(info) {}

    void showMessage(Notice kind, const std::string& text) override {
        if (kind == Notice::Guard) {
            guarded_ = true;
            std::cerr << text << std::endl;
        } else {
            info_ << text << std::endl;
        }
    }
    bool guarded() const { return guarded_; }
    int exitStatus() const { return guarded_ ? 1 : 0; }

private:
    std::ostream& info_;
    bool guarded_ = false;
};

}  // namespace quorvel::cli
