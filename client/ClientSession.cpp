#include "client/ClientSession.h"

#include "ftp/FtpClient.h"

namespace quorvel {

ClientSession::ClientSession() : ftp_(std::make_unique<FtpClient>()) {}

ClientSession::~ClientSession() {
    // As the window goes: a running transfer is aborted, then the connection is closed.
    try {
        if (transfer_.TransferInProgress) ftp_->Abort();
    } catch (...) {
    }
    try {
        if (ftp_->Connected()) ftp_->Disconnect();
    } catch (...) {
    }
}

FtpClient& ClientSession::ftp() { return *ftp_; }

void ClientSession::applyRememberedPassive() {
    rememberedPassive_ = passiveHosts_.needed(ftp_->Host, ftp_->Port);
    ftp_->startPassive = rememberedPassive_;
}

void ClientSession::rememberPassiveIfNeeded() {
    if (rememberedPassive_ || !ftp_->passiveNeeded()) return;
    rememberedPassive_ = passiveHosts_.remember(ftp_->Host, ftp_->Port);
}

}  // namespace quorvel
