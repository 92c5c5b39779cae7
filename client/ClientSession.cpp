/*
 * Owns the session's FTP engine and links it to the hosts remembered as needing passive mode.
 * applyRememberedPassive picks the starting mode before a connect, rememberPassiveIfNeeded records
 * the host after a transfer, and the destructor aborts and closes whatever is still open.
 */
#include "client/ClientSession.h"

#include "ftp/FtpClient.h"

namespace quorvel {

ClientSession::ClientSession() : ftp_(std::make_unique<FtpClient>()) {}

ClientSession::~ClientSession() {
    // As the window goes: a running transfer is aborted, then the connection is closed.
    try {
        // Each step is guarded on its own, so a failed abort still lets the disconnect run.
        if (transfer_.TransferInProgress) ftp_->abort();
    } catch (...) {
    }
    try {
        if (ftp_->connected()) ftp_->disconnect();
    } catch (...) {
    }
}

FtpClient& ClientSession::ftp() { return *ftp_; }

void ClientSession::applyRememberedPassive() {
    rememberedPassive_ = passiveHosts_.needed(ftp_->endpoint().host, ftp_->endpoint().port);
    ftp_->setStartPassive(rememberedPassive_);
}

void ClientSession::rememberPassiveIfNeeded() {
    // Stores a host at most once per connection: a host already remembered, or one that did not
    // need passive mode, is skipped.
    if (rememberedPassive_ || !ftp_->passiveNeeded()) return;
    rememberedPassive_ = passiveHosts_.remember(ftp_->endpoint().host, ftp_->endpoint().port);
}

}  // namespace quorvel
