/*
 * Turns the connection's work events into client-log lines while keeping the shared TransferState
 * current. begin stamps the start time and logs the name, a zero rate and a zero count. work logs
 * the running rate and count for each block. end logs completion and resets the state.
 * TransferLogBinding installs these events on the session's FTP connection for as long as it
 * lives.
 */
#include "client/TransferLog.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace quorvel {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string FormatRate(double kilobytesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f Kb/s", kilobytesPerSecond);
    return text;
}

void TransferLog::begin(std::int64_t maximum) {
    state_.TransferInProgress = true;
    state_.TransferStart = SteadySeconds();
    log_.append(state_.CurrentDownloadName);
    log_.append("0.00 Kb/s");
    if (state_.ExpectedSize < maximum) state_.ExpectedSize = maximum;  // a missing size (-1) shows as 0
    log_.append("0 / " + std::to_string(state_.ExpectedSize) + " octets");
}

void TransferLog::work(std::int64_t count) {
    // Whole milliseconds: a block that arrives within the first one gets no rate line.
    double elapsed = std::floor((SteadySeconds() - state_.TransferStart) * 1000.0) / 1000.0;
    // The rate is cumulative: all bytes so far over all time since begin. For example, 65536 bytes
    // after 0.5 s gives 64 / 0.5, shown as "128.00 Kb/s".
    if (elapsed > 0) log_.append(FormatRate(static_cast<double>(count) / 1024.0 / elapsed));
    log_.append(std::to_string(count) + "/" + std::to_string(state_.ExpectedSize) + " octets");
}

void TransferLog::end() {
    // With no name, no completion line is written, but the state is still reset so the next begin
    // starts clean.
    if (!state_.CurrentDownloadName.empty()) log_.append("Transfert Complete : " + state_.CurrentDownloadName);
    state_.ExpectedSize = 0;
    state_.TransferInProgress = false;
    state_.CurrentDownloadName.clear();
}

FtpWorkEvents TransferLog::events() {
    return {[this](std::int64_t maximum) { begin(maximum); }, [this](std::int64_t count) { work(count); },
            [this] { end(); }};
}

TransferLogBinding::TransferLogBinding(ClientSession& session, LogSink& log)
    : session_(session), log_(log, session.transfer()) {
    session_.ftp().setWorkEvents(log_.events());
}

// The installed lambdas point at this object's log, so they are cleared before it is destroyed.
TransferLogBinding::~TransferLogBinding() { session_.ftp().setWorkEvents({}); }

}  // namespace quorvel
