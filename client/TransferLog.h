#pragma once
// The transfer log: every data transfer of the client connection written into the client log.
// For a file of 524288 bytes it reads: the file's name, "0.00 Kb/s", "0 / 524288 octets", one
// rate line and one count line per block ("65536/524288 octets"), and
// "Transfert Complete : " with the name.
#include <cstdint>
#include <string>

#include "client/ClientSession.h"
#include "ftp/FtpClient.h"
#include "util/LogSink.h"

namespace quorvel {

class TransferLog {
public:
    TransferLog(LogSink& log, TransferState& state) : log_(log), state_(state) {}

    void begin(std::int64_t maximum);  // a transfer starts
    void work(std::int64_t count);     // a block has arrived
    void end();                        // the transfer has ended

    FtpWorkEvents events();

private:
    LogSink& log_;
    TransferState& state_;
};

// Installs a transfer log as the connection's work events while it lives.
class TransferLogBinding {
public:
    TransferLogBinding(ClientSession& session, LogSink& log);
    ~TransferLogBinding();
    TransferLogBinding(const TransferLogBinding&) = delete;
    TransferLogBinding& operator=(const TransferLogBinding&) = delete;

private:
    ClientSession& session_;
    TransferLog log_;
};

// count / 1024 / seconds as "x.xx Kb/s".
std::string FormatRate(double kilobytesPerSecond);
// Seconds on the steady clock, the unit of TransferState::TransferStart.
double SteadySeconds();

}  // namespace quorvel
