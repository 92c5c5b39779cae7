#include "ftp/server/Session.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>

#include "ftp/server/FileSender.h"
#include "ftp/server/FtpPath.h"

namespace quorvel::ftpserver {

namespace {

// The control connection is gone (or the server is stopping): the session ends.
struct ConnectionLost {};

constexpr int kMaxPasswordAttempts = 3;
constexpr std::size_t kReadBlock = 4096;

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// LIST, NLST and STAT: a first word that begins with "-" is the switch word, the rest the path.
struct ListArguments {
    std::string switches, path;
};

ListArguments SplitSwitches(std::string_view argument) {
    ListArguments out;
    if (argument.empty() || argument.front() != '-') {
        out.path = std::string(argument);
        return out;
    }
    const auto blank = argument.find(' ');
    out.switches = std::string(argument.substr(0, blank));
    if (blank != std::string_view::npos) {
        std::string_view path = argument.substr(blank + 1);
        while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
        out.path = std::string(path);
    }
    return out;
}

template <typename F>
struct ScopeExit {
    F f;
    ~ScopeExit() { f(); }
};
template <typename F>
ScopeExit(F) -> ScopeExit<F>;

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace

Session::Session(UniqueFd control, const SessionShared& shared) : control_(std::move(control)), shared_(shared) {
    local_ = SocketAddress::LocalOf(control_.get());
    context_.clientAddress = SocketAddress::PeerOf(control_.get());
}

const std::vector<Session::CommandSpec>& Session::Table() {
    using R = ReplyCode;
    constexpr auto Anyone = Access::Anyone, LoggedIn = Access::LoggedIn;
    static const std::vector<CommandSpec> table = {
        {"USER", &Session::user, Anyone, R::BadSequence},
        {"PASS", &Session::pass, Anyone, R::BadSequence},
        {"QUIT", &Session::quit, Anyone, R::SyntaxError},
        {"NOOP", &Session::noop, Anyone, R::SyntaxError},
        {"SYST", &Session::syst, Anyone, R::SyntaxError},
        {"FEAT", &Session::feat, Anyone, R::SyntaxError},
        {"HELP", &Session::help, Anyone, R::SyntaxError},
        {"OPTS", &Session::opts, Anyone, R::SyntaxError},
        {"PWD", &Session::pwd, LoggedIn, R::SyntaxError},
        {"XPWD", &Session::pwd, LoggedIn, R::SyntaxError},
        {"CWD", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"CDUP", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"XCWD", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"XCUP", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"DELE", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"RMD", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"XRMD", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"RNFR", &Session::notImplemented, LoggedIn, R::ActionNotTaken},
        {"STOR", &Session::storeRefused, LoggedIn, R::ActionNotTaken},
        {"STOU", &Session::storeRefused, LoggedIn, R::ActionNotTaken},
        {"APPE", &Session::storeRefused, LoggedIn, R::ActionNotTaken},
        {"MKD", &Session::mkd, LoggedIn, R::ActionNotTaken},
        {"XMKD", &Session::mkd, LoggedIn, R::ActionNotTaken},
        {"TYPE", &Session::type, LoggedIn, R::SyntaxError},
        {"STRU", &Session::stru, LoggedIn, R::SyntaxError},
        {"MODE", &Session::mode, LoggedIn, R::SyntaxError},
        {"REST", &Session::rest, LoggedIn, R::SyntaxError},
        {"ABOR", &Session::abor, LoggedIn, R::SyntaxError},
        {"ALLO", &Session::allo, LoggedIn, R::SyntaxError},
        {"PORT", &Session::port, LoggedIn, R::SyntaxError},
        {"EPRT", &Session::eprt, LoggedIn, R::SyntaxError},
        {"PASV", &Session::pasv, LoggedIn, R::SyntaxError},
        {"EPSV", &Session::epsv, LoggedIn, R::SyntaxError},
        {"SPSV", &Session::spsv, LoggedIn, R::SyntaxError},
        {"LIST", &Session::list, LoggedIn, R::FileActionNotTaken},
        {"NLST", &Session::list, LoggedIn, R::FileActionNotTaken},
        {"MLSD", &Session::mlsd, LoggedIn, R::ActionNotTaken},
        {"STAT", &Session::stat, LoggedIn, R::FileActionNotTaken},
        {"MLST", &Session::mlst, LoggedIn, R::ActionNotTaken},
        {"SIZE", &Session::size, LoggedIn, R::ActionNotTaken},
        {"RETR", &Session::retr, LoggedIn, R::ActionNotTaken},
        {"MDTM", &Session::mdtm, LoggedIn, R::ActionNotTaken},
        {"MFMT", &Session::mfmt, LoggedIn, R::ActionNotTaken},
        {"MFCT", &Session::mfct, LoggedIn, R::ActionNotTaken},
        {"MFF", &Session::mff, LoggedIn, R::ActionNotTaken},
        {"SITE", &Session::site, LoggedIn, R::SyntaxError},
        {"XCRC", &Session::checksum, LoggedIn, R::ActionNotTaken},
        {"XMD5", &Session::checksum, LoggedIn, R::ActionNotTaken},
        {"XSHA1", &Session::checksum, LoggedIn, R::ActionNotTaken},
        {"MD5", &Session::md5, LoggedIn, R::NotImplementedForParameter},
        {"MMD5", &Session::mmd5, LoggedIn, R::NotImplementedForParameter},
    };
    return table;
}

void Session::run() {
    try {
        reply(ReplyCode::ServiceReady, Text::Greeting);
        LineReader::Line line;
        while (!closing_ && readLine(line)) {
            if (line.tooLong) {
                reply(ReplyCode::SyntaxError, Text::LineTooLong);
                continue;
            }
            dispatch(ParseCommand(line.text));
        }
    } catch (const ConnectionLost&) {
    }
}

bool Session::readLine(LineReader::Line& line) {
    char block[kReadBlock];
    while (!reader_.hasLine()) {
        const ssize_t n = ::recv(control_.get(), block, sizeof block, 0);
        if (n > 0) {
            reader_.feed(std::string_view(block, static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (WaitFor(control_.get(), POLLIN, shared_.stop, std::chrono::milliseconds(0)) != WaitResult::Ready)
            return false;
    }
    line = reader_.take();
    return true;
}

void Session::dispatch(const Command& command) {
    const auto& table = Table();
    const auto entry = std::find_if(table.begin(), table.end(),
                                   [&](const CommandSpec& s) { return s.verb == command.verb; });
    if (entry == table.end()) {
        reply(ReplyCode::SyntaxError, Text::UnknownCommand);
        return;
    }
    if (entry->access == Access::LoggedIn && !context_.loggedIn) {
        if (command.verb == "DELE")
            reply(ReplyCode::ActionNotTaken, Text::DeleteBeforeLogin);
        else
            reply(ReplyCode::NotLoggedIn, Text::NotLoggedIn);
        return;
    }
    try {
        (this->*entry->run)(command);
    } catch (const ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        reply(entry->failureCode, e.what());
    }
}

void Session::sendRaw(const std::string& text) {
    if (!SendAll(control_.get(), text, shared_.stop, shared_.options.replyTimeout)) throw ConnectionLost{};
}

void Session::reply(ReplyCode code, std::string_view text) { sendRaw(FormatReply(code, text)); }

std::string Session::resolve(std::string_view path) const { return ResolveFtpPath(context_.currentFolder, path); }

void Session::dropDataConnection() {
    data_.clear();
    context_.dataConnection = false;
}

bool Session::requireDataConnection() {
    if (data_.ready()) return true;
    reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
    return false;
}

template <typename Send>
void Session::transfer(ReplyCode preliminary, std::string_view text, Send send) {
    // An active connection is made before the preliminary reply (some clients only look for it
    // until that reply comes); a passive one is taken after it, whenever the client connects.
    const bool active = data_.active();
    if (!active) reply(preliminary, text);
    UniqueFd connection;
    const auto outcome = data_.open(local_, context_.clientAddress, shared_.dataPort.load(), shared_.stop,
                                    shared_.options.dataTimeout, connection);
    context_.dataConnection = false;
    if (outcome == DataChannel::Outcome::WrongAddress) {
        reply(ReplyCode::NotImplementedForParameter, Text::SameAddressOnly);
        return;
    }
    if (outcome != DataChannel::Outcome::Connected) {
        reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        return;
    }
    if (active) reply(preliminary, text);
    const bool complete = send(connection.get());
    connection.reset();
    if (complete)
        reply(ReplyCode::ClosingDataConnection, Text::ClosingData);
    else
        reply(ReplyCode::TransferAborted, Text::DataClosedAbnormally);
}

// ---- login and session ----

void Session::user(const Command& command) {
    context_.loggedIn = false;
    context_.userKind = UserKind::Normal;  // anonymous login is off: every name is an ordinary one
    if (command.argument.empty()) {
        reply(ReplyCode::NeedAccount, Text::NeedAccount);
        return;
    }
    context_.userName = command.argument;
    context_.userGiven = true;
    reply(ReplyCode::UserNameOkay, Text::UserNameOkay);
}

void Session::pass(const Command& command) {
    if (!context_.userGiven) {
        reply(ReplyCode::BadSequence, Text::LoginWithUserFirst);
        return;
    }
    if (shared_.events.onUserLogin(context_, context_.userName, command.argument)) {
        context_.loggedIn = true;
        context_.password = command.argument;
        context_.failedLogins = 0;
        shared_.events.onAfterUserLogin(context_);
        reply(ReplyCode::UserLoggedIn, Text::UserLoggedIn);
        return;
    }
    context_.password.clear();
    if (++context_.failedLogins >= kMaxPasswordAttempts) {
        reply(ReplyCode::ServiceNotAvailable, Text::ClosingControl);
        closing_ = true;
        return;
    }
    reply(ReplyCode::NotLoggedIn, Text::NotLoggedIn);
}

void Session::quit(const Command&) {
    reply(ReplyCode::ClosingControlConnection, Text::Goodbye);
    closing_ = true;
}

void Session::noop(const Command&) { reply(ReplyCode::CommandOkay, Text::NoopOkay); }

void Session::syst(const Command&) { reply(ReplyCode::SystemType, Text::SystemType); }

void Session::feat(const Command&) {
    std::vector<std::string> lines;
    for (auto feature : Text::Features) lines.push_back(" " + std::string(feature));
    sendRaw(FormatBlockReply(ReplyCode::SystemStatus, Text::FeatFirst, lines, Text::FeatLast));
}

void Session::help(const Command&) {
    std::vector<std::string> lines;
    std::string line;
    for (const auto& entry : Table()) {
        line += " " + std::string(entry.verb);
        if (line.size() > 60) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    sendRaw(FormatBlockReply(ReplyCode::HelpMessage, Text::HelpFirst, lines, Text::HelpLast));
}

void Session::opts(const Command& command) {
    const auto blank = command.argument.find(' ');
    const std::string option = Upper(std::string_view(command.argument).substr(0, blank));
    const std::string value = blank == std::string::npos ? "" : command.argument.substr(blank + 1);
    if (option == "UTF8" || option == "UTF-8") {
        reply(ReplyCode::CommandOkay, Text::Utf8On);
        return;
    }
    if (option != "MLST") {
        reply(ReplyCode::ParameterSyntaxError, Text::InvalidOpts);
        return;
    }
    // Only the facts this server offers can be chosen; unknown ones are passed over.
    MlstFacts facts{false, false, false};
    std::string_view rest = value;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        const std::string fact = Upper(rest.substr(0, semi));
        if (fact == "SIZE") facts.size = true;
        if (fact == "TYPE") facts.type = true;
        if (fact == "MODIFY") facts.modify = true;
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    context_.mlstFacts = facts;
    std::string chosen;
    if (facts.size) chosen += "size;";
    if (facts.type) chosen += "type;";
    if (facts.modify) chosen += "modify;";
    reply(ReplyCode::CommandOkay, "MLST OPTS " + chosen);
}

void Session::pwd(const Command&) {
    reply(ReplyCode::PathnameCreated, Quoted(context_.currentFolder) + std::string(Text::WorkingDirectorySuffix));
}

void Session::notImplemented(const Command& command) {
    reply(ReplyCode::ActionNotTaken, Quoted(command.verb) + std::string(Text::NotImplementedSuffix));
}

void Session::storeRefused(const Command& command) {
    if (!requireDataConnection()) return;
    dropDataConnection();
    notImplemented(command);
}

void Session::mkd(const Command&) { reply(ReplyCode::PathnameCreated, Text::FileActionOkayCompleted); }

void Session::type(const Command& command) {
    const std::string argument = Upper(command.argument);
    struct TypeCase {
        std::string_view argument;
        TransferType type;
    };
    static constexpr TypeCase kTypes[] = {
        {"A", TransferType::Ascii}, {"A N", TransferType::Ascii}, {"I", TransferType::Image},
        {"L 8", TransferType::Image}, {"L8", TransferType::Image},
    };
    for (const auto& [name, kind] : kTypes) {
        if (argument != name) continue;
        context_.transferType = kind;
        reply(ReplyCode::CommandOkay, "Type set to " + std::string(kind == TransferType::Ascii ? "A." : "I."));
        return;
    }
    if (argument == "E" || argument.starts_with("A ") || argument.starts_with("E ") || argument.starts_with("L "))
        reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedType);
    else
        reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
}

void Session::stru(const Command& command) {
    struct StructureCase {
        std::string_view argument;
        FileStructure structure;
    };
    static constexpr StructureCase kStructures[] = {
        {"F", FileStructure::File}, {"R", FileStructure::Record}, {"P", FileStructure::Page}};
    const std::string argument = Upper(command.argument);
    for (const auto& [name, structure] : kStructures) {
        if (argument != name) continue;
        context_.fileStructure = structure;
        reply(ReplyCode::CommandOkay, "Structure set to " + argument + ".");
        return;
    }
    reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedStructure);
}

void Session::mode(const Command& command) {
    const std::string argument = Upper(command.argument);
    if (argument == "S") {
        context_.transferMode = TransferMode::Stream;
        reply(ReplyCode::CommandOkay, "Mode set to S.");
    } else if (argument == "Z" || argument == "B" || argument == "C") {
        // No compression here: every transfer runs in stream mode.
        reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedMode);
    } else {
        reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
    }
}

void Session::rest(const Command& command) {
    std::uint64_t offset = 0;
    const auto& text = command.argument;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
    if (error != std::errc{} || end != text.data() + text.size()) offset = 0;
    context_.restartOffset = offset;
    reply(ReplyCode::FileActionPending, Text::RestPending);
}

void Session::abor(const Command&) {
    dropDataConnection();
    reply(ReplyCode::ClosingDataConnection, Text::AborOkay);
}

void Session::allo(const Command&) { reply(ReplyCode::CommandSuperfluous, Text::AlloIgnored); }

// ---- data connections ----

void Session::activeTarget(const SocketAddress& target, std::string_view okay) {
    // A refused PORT also drops an earlier setup: the next transfer has no data connection.
    dropDataConnection();
    if (!target.sameHost(context_.clientAddress)) {
        reply(ReplyCode::NotImplementedForParameter, Text::SameAddressOnly);
        return;
    }
    if (IsReservedPort(target.port())) {
        reply(ReplyCode::NotImplementedForParameter, Text::ReservedPorts);
        return;
    }
    data_.setActive(target);
    context_.dataConnection = true;
    reply(ReplyCode::CommandOkay, okay);
}

void Session::port(const Command& command) {
    if (epsvAll_) {
        reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        return;
    }
    const auto target = ParsePortArgument(command.argument);
    if (!target) {
        dropDataConnection();
        reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
        return;
    }
    activeTarget(*target, Text::PortOkay);
}

void Session::eprt(const Command& command) {
    if (epsvAll_) {
        reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        return;
    }
    SocketAddress target;
    const auto parsed = ParseEprtArgument(command.argument, target);
    if (parsed != EprtParse::Ok) {
        dropDataConnection();
        if (parsed == EprtParse::UnknownProtocol)
            reply(ReplyCode::ProtocolNotSupported, Text::ProtocolNotSupported);
        else
            reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
        return;
    }
    activeTarget(target, Text::EprtOkay);
}

bool Session::openPassive(SocketAddress& listening) {
    context_.dataConnection = false;
    if (!data_.listenPassive(local_, listening)) {
        reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        return false;
    }
    context_.dataConnection = true;
    return true;
}

void Session::pasv(const Command&) {
    if (epsvAll_) {
        reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        return;
    }
    if (local_.family() != AF_INET) {  // the reply can only carry an IPv4 address
        reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        return;
    }
    SocketAddress listening;
    if (!openPassive(listening)) return;
    std::string host = listening.host();
    for (char& c : host)
        if (c == '.') c = ',';
    const auto port = listening.port();
    reply(ReplyCode::EnteringPassiveMode, "Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," +
                                              std::to_string(port % 256) + ").");
}

void Session::epsv(const Command& command) {
    const std::string argument = Upper(command.argument);
    if (argument == "ALL") {
        epsvAll_ = true;
        reply(ReplyCode::CommandOkay, Text::EpsvAllOkay);
        return;
    }
    if (!argument.empty()) {
        const int family = argument == "1" ? AF_INET : argument == "2" ? AF_INET6 : -1;
        if (family != local_.family()) {
            reply(ReplyCode::ProtocolNotSupported, Text::ProtocolNotSupported);
            return;
        }
    }
    SocketAddress listening;
    if (!openPassive(listening)) return;
    reply(ReplyCode::EnteringExtendedPassiveMode,
          "Entering Extended Passive Mode (|||" + std::to_string(listening.port()) + "|)");
}

void Session::spsv(const Command&) {
    SocketAddress listening;
    if (!openPassive(listening)) return;
    reply(ReplyCode::EnteringPassiveMode, std::to_string(listening.port()));
}

// ---- listing, size, download ----

void Session::list(const Command& command) {
    if (!requireDataConnection()) return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    const bool nlst = command.verb == "NLST";
    const auto [switches, path] = SplitSwitches(command.argument);
    Listing listing;
    for (char letter : {'l', 'a', 'T'})
        if (switches.find(letter) != std::string::npos) listing.addSwitch(letter);
    shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, path), listing, command.verb,
                                   switches);

    const bool longForm = !nlst || listing.hasSwitch('l');
    const std::string lines = JoinLines(longForm ? FormatLongListing(listing, std::time(nullptr))
                                                 : FormatShortListing(listing));
    const bool fileList = nlst && switches.empty();
    transfer(ReplyCode::DataConnectionAlreadyOpen, fileList ? Text::OpeningFileList : Text::OpeningListing,
             [&](int socket) { return SendAll(socket, lines, shared_.stop, shared_.options.dataTimeout); });
}

void Session::mlsd(const Command& command) {
    if (!requireDataConnection()) return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    Listing listing;
    shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, command.argument), listing,
                                   "MLSD", "");
    std::string lines;
    for (const auto& item : listing.items) lines += FormatFactLine(item, context_.mlstFacts) + "\r\n";
    transfer(ReplyCode::DataConnectionAlreadyOpen, Text::AboutToOpenData,
             [&](int socket) { return SendAll(socket, lines, shared_.stop, shared_.options.dataTimeout); });
}

void Session::stat(const Command& command) {
    if (!command.hasArgument || command.argument.empty()) {
        std::vector<std::string> info;
        shared_.events.onStat(context_, info);
        std::vector<std::string> inner;
        for (std::size_t i = 1; i < info.size(); ++i) inner.push_back("      " + info[i]);
        sendRaw(FormatBlockReply(ReplyCode::SystemStatus, info.empty() ? std::string() : info.front(), inner,
                                 Text::EndOfStatus));
        return;
    }
    const auto [switches, path] = SplitSwitches(command.argument);
    Listing listing;
    shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, path), listing, "STAT", "");
    std::vector<std::string> lines{std::string(Text::AboutToOpenData)};
    for (auto& line : FormatLongListing(listing, std::time(nullptr))) lines.push_back(std::move(line));
    lines.emplace_back(Text::EndOfStatus);
    sendRaw(FormatReply(ReplyCode::FileStatus, lines));
}

void Session::mlst(const Command& command) {
    Listing listing;
    const std::string path = resolve(command.argument);
    shared_.events.onMLST(context_, path, listing);
    std::vector<std::string> inner;
    for (const auto& item : listing.items) inner.push_back("  " + FormatFactLine(item, context_.mlstFacts));
    sendRaw(FormatBlockReply(ReplyCode::FileActionOkay, Text::MlstBegin, inner, Text::MlstEnd));
}

void Session::size(const Command& command) {
    std::int64_t size = -1;
    shared_.events.onGetFileSize(context_, resolve(command.argument), size);
    if (size < 0)
        reply(ReplyCode::ActionNotTaken, Text::LocalError);
    else
        reply(ReplyCode::FileStatus, std::to_string(size));
}

void Session::retr(const Command& command) {
    if (!requireDataConnection()) return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    std::unique_ptr<FileStream> stream;
    shared_.events.onRetrieveFile(context_, resolve(command.argument), stream);
    if (!stream) {
        reply(ReplyCode::ActionNotTaken, Text::LocalError);
        return;
    }
    const std::uint64_t offset = std::exchange(context_.restartOffset, 0);
    transfer(ReplyCode::FileStatusOkay, Text::AboutToOpenData, [&](int socket) {
        return SendFileFrom(socket, stream->fd(), offset, shared_.stop, shared_.options.dataTimeout);
    });
}

}  // namespace quorvel::ftpserver
