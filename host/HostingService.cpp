// Placeholder so that everything links while this is being built; replaced by the real code.
#include "host/HostingService.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

struct HostingService::Impl {};
HostingService::HostingService(std::function<void(std::string)>) {}
HostingService::~HostingService() = default;
void HostingService::setLogin(std::string, std::string) {}
void HostingService::setUploadFolder(std::string) {}
void HostingService::start(std::uint16_t, std::uint16_t) { NotBuilt(); }
void HostingService::stop() {}
bool HostingService::active() const { return false; }
std::uint16_t HostingService::listeningPort() const { return 0; }
void StartServer(Workspace&, Frontend&, HostingService&) { NotBuilt(); }
void StopServer(Workspace&, HostingService&) {}
void ClearServerLog(Workspace& ws) { ws.Memo2.clear(); }
void ServerPortChanged(Workspace& ws) { ws.settings.serverPort = ws.Edit8; }
}  // namespace quorvel
