/*
 * Runs one FTP control connection. run sends the greeting, reads lines through readLine and hands
 * each parsed command to dispatch. dispatch finds the verb in Table, checks login and calls the
 * member handler; an exception from a handler becomes that entry's failure reply, while
 * ConnectionLost unwinds to run and ends the session. Every reply goes through sendRaw, which
 * throws ConnectionLost when the write fails or times out. Calls into ServerEvents go through
 * offload. PORT, EPRT, PASV, EPSV or SPSV store a data-connection setup in data_, and transfer
 * consumes it for LIST, NLST, MLSD or RETR, each of which drops it afterwards.
 */
#include "ftp/server/Session.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <ctime>

#include "ftp/net/FileSend.h"
#include "ftp/server/FtpPath.h"

namespace quorvel::ftpserver {

namespace {

// The control connection is gone (or the server is stopping): the session ends.
struct ConnectionLost {};

// Counted per connection in context_.failedLogins, separately from the address-wide count in the
// address book. The third failed PASS on one connection closes it.
constexpr int kMaxPasswordAttempts = 3;
// The most bytes one ReadSome takes in; a command line may arrive over several reads, and the line
// reader joins them.
constexpr std::size_t kReadBlock = 4096;

// Each char is converted to unsigned char first, because std::toupper with a negative char value
// is undefined behaviour.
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

// The switch word keeps its "-" and ends at the first blank, and blanks before the path are
// skipped. "-la   /pub" gives "-la" and "/pub"; "-la" alone gives an empty path; "/pub" gives no
// switches.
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

// Runs f when the enclosing scope ends, including when an exception or ConnectionLost leaves the
// coroutine. The transfer handlers use it so the data setup is dropped on every path after the
// readiness check.
template <typename F>
struct ScopeExit {
    F f;
    ~ScopeExit() { f(); }
};
template <typename F>
ScopeExit(F) -> ScopeExit<F>;

// Every line, the last included, gets CRLF; an empty vector gives an empty string, so an empty
// listing sends no bytes over the data connection.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace

// data_ takes control_'s executor in the initializer, which requires control_ to be initialized
// first, i.e. declared earlier in the class. Endpoint errors are ignored. local_ is what PASV/EPSV
// listen on and check the family of, and clientAddress is what PORT/EPRT targets are compared
// with.
Session::Session(net::Tcp::socket control, const SessionShared& shared)
    : control_(std::move(control)), shared_(shared), data_(control_.get_executor()) {
    net::ErrorCode ignored;
    local_ = SocketAddress::From(control_.local_endpoint(ignored));
    context_.clientAddress = SocketAddress::From(control_.remote_endpoint(ignored));
}

// A function-local static, so it is built once, and C++ guarantees concurrent sessions wait for
// that first build. dispatch compares verbs with ==, so an entry matches only a verb spelled
// exactly as here. HELP lists the verbs in this order, and the fourth column is the reply code for
// a handler that throws.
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

// The loop ends when QUIT or a third failed password sets closing_, when readLine reports end of
// input or a timeout, or when ConnectionLost is thrown. Returning ends the session either way.
net::Task<void> Session::run() {
    try {
        co_await reply(ReplyCode::ServiceReady, Text::Greeting);
        LineReader::Line line;
        while (!closing_) {
            const bool more = co_await readLine(line);
            if (!more) break;
            // An overlong line gets 500 and is not dispatched, but the connection stays open and
            // reading continues.
            if (line.tooLong) {
                co_await reply(ReplyCode::SyntaxError, Text::LineTooLong);
                continue;
            }
            co_await dispatch(ParseCommand(line.text));
        }
    } catch (const ConnectionLost&) {
    }
}

// Reads until the line reader holds a complete line and then takes exactly one. Bytes after that
// line stay buffered for the next call, so several pipelined commands are served without new
// reads.
net::Task<bool> Session::readLine(LineReader::Line& line) {
    char block[kReadBlock];
    while (!reader_.hasLine()) {
        // Chosen again before each read, so the shorter loginTimeout applies until PASS succeeds
        // and idleTimeout from then on.
        const auto limit = context_.loggedIn ? shared_.options.idleTimeout : shared_.options.loginTimeout;
        bool timedOut = false;
        const auto n = co_await net::ReadSome(control_, block, sizeof block, limit, &timedOut);
        if (timedOut) {
            // The 421 goes out before the session ends. If even that write fails, sendRaw throws
            // ConnectionLost, which also ends run.
            co_await reply(ReplyCode::ServiceNotAvailable, Text::ClosingControl);
            co_return false;
        }
        // No value means the read failed; zero bytes means the client closed its side. Both end
        // the session quietly.
        if (!n || *n == 0) co_return false;
        reader_.feed(std::string_view(block, *n));
    }
    line = reader_.take();
    co_return true;
}

net::Task<void> Session::dispatch(Command command) {
    const auto& table = Table();
    const auto entry = std::find_if(table.begin(), table.end(),
                                   [&](const CommandSpec& s) { return s.verb == command.verb; });
    if (entry == table.end()) {
        co_await reply(ReplyCode::SyntaxError, Text::UnknownCommand);
        co_return;
    }
    // Commands marked LoggedIn never reach their handler before PASS succeeds.
    if (entry->access == Access::LoggedIn && !context_.loggedIn) {
        if (command.verb == "DELE")
            co_await reply(ReplyCode::ActionNotTaken, Text::DeleteBeforeLogin);
        else
            co_await reply(ReplyCode::NotLoggedIn, Text::NotLoggedIn);
        co_return;
    }
    std::string failure;
    try {
        // co_return inside the try means a handler that completes skips the failure reply below.
        co_await (this->*entry->run)(command);
        co_return;
    } catch (const ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // co_await is not allowed inside a catch handler, so the message is saved and sent here. A
    // RETR handler that throws "no such file" yields "550 no such file".
    co_await reply(entry->failureCode, failure);
}

net::Task<void> Session::sendRaw(std::string text) {
    const bool sent = co_await net::WriteAll(control_, text, shared_.options.replyTimeout);
    if (!sent) throw ConnectionLost{};
}

// FormatReply runs before this returns, so `text` only needs to live for the call; the finished
// string is handed to sendRaw's coroutine.
net::Task<void> Session::reply(ReplyCode code, std::string_view text) { return sendRaw(FormatReply(code, text)); }

std::string Session::resolve(std::string_view path) const { return ResolveFtpPath(context_.currentFolder, path); }

// Clears both, so context_.dataConnection, which handlers see, always matches whether data_ holds
// a setup.
void Session::dropDataConnection() {
    data_.clear();
    context_.dataConnection = false;
}

// Only checks that PORT/EPRT/PASV/EPSV/SPSV prepared something. Without a setup it answers 425 and
// the command does nothing else.
net::Task<bool> Session::requireDataConnection() {
    if (data_.ready()) co_return true;
    co_await reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
    co_return false;
}

net::Task<void> Session::transfer(ReplyCode preliminary, std::string_view text, Payload payload) {
    // An active connection is made before the preliminary reply (some clients only look for it
    // until that reply comes); a passive one is taken after it, whenever the client connects.
    const bool active = data_.active();
    if (!active) co_await reply(preliminary, text);
    net::Tcp::socket connection(control_.get_executor());
    // dataPort is read atomically at each transfer, because the server may change it while
    // sessions run.
    const auto outcome = co_await data_.open(local_, context_.clientAddress, shared_.dataPort.load(),
                                             shared_.options.dataTimeout, connection);
    // The setup is used at most once, so the flag is cleared before the outcome is known.
    context_.dataConnection = false;
    // A connection that comes from a host other than the client is reported with 504, not 425.
    if (outcome == DataChannel::Outcome::WrongAddress) {
        co_await reply(ReplyCode::NotImplementedForParameter, Text::SameAddressOnly);
        co_return;
    }
    if (outcome != DataChannel::Outcome::Connected) {
        co_await reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        co_return;
    }
    // For active mode the preliminary reply comes only after the connection exists, so a failed
    // connect gets 425 without a preceding 125/150.
    if (active) co_await reply(preliminary, text);
    bool complete = false;
    // A file is sent from payload.offset, which RETR takes from REST. Listings are sent as text
    // with WriteAll, and both use dataTimeout for stalls.
    if (payload.file)
        complete = co_await net::SendFile(connection, payload.file->fd(), payload.offset, shared_.options.dataTimeout);
    else
        complete = co_await net::WriteAll(connection, payload.text, shared_.options.dataTimeout);
    net::ErrorCode ignored;
    connection.close(ignored);
    // 226 only when every byte went out; a short or timed-out send gives 426.
    if (complete)
        co_await reply(ReplyCode::ClosingDataConnection, Text::ClosingData);
    else
        co_await reply(ReplyCode::TransferAborted, Text::DataClosedAbnormally);
}

// ---- login and session ----

net::Task<void> Session::user(const Command& command) {
    // Every USER logs the session out, even when its argument is empty, so a new USER mid-session
    // needs a new PASS.
    context_.loggedIn = false;
    context_.userKind = UserKind::Normal;  // anonymous login is off: every name is an ordinary one
    if (command.argument.empty()) {
        co_await reply(ReplyCode::NeedAccount, Text::NeedAccount);
        co_return;
    }
    context_.userName = command.argument;
    context_.userGiven = true;
    co_await reply(ReplyCode::UserNameOkay, Text::UserNameOkay);
}

net::Task<void> Session::pass(const Command& command) {
    // userGiven stays true after a failed PASS, so a client may retry PASS without repeating USER.
    if (!context_.userGiven) {
        co_await reply(ReplyCode::BadSequence, Text::LoginWithUserFirst);
        co_return;
    }
    // The address-book key is the client's host alone, so all connections from one address share
    // the failure count.
    const bool admitted =
        co_await offload([&] { return shared_.events.onUserLogin(context_, context_.userName, command.argument); });
    const std::string address = context_.clientAddress.host();
    if (admitted) {
        // Resets the address's failure count, so the next failed login from that address pauses
        // only once the base delay again.
        shared_.addresses.goodLogin(address);
        context_.loggedIn = true;
        context_.password = command.argument;
        context_.failedLogins = 0;
        co_await offload([&] { shared_.events.onAfterUserLogin(context_); });
        co_await reply(ReplyCode::UserLoggedIn, Text::UserLoggedIn);
        co_return;
    }
    context_.password.clear();
    // A pause that grows with the address's failures, without holding any thread.
    const int failures = std::min(shared_.addresses.failedLogin(address), kMaxFailedLoginPauses);
    co_await net::Pause(shared_.options.failedLoginDelay * failures);
    // Failures counted on this connection, not from the address. With kMaxPasswordAttempts 3, the
    // first two get 530 and the third gets 421 and closes.
    if (++context_.failedLogins >= kMaxPasswordAttempts) {
        co_await reply(ReplyCode::ServiceNotAvailable, Text::ClosingControl);
        closing_ = true;
        co_return;
    }
    co_await reply(ReplyCode::NotLoggedIn, Text::NotLoggedIn);
}

net::Task<void> Session::quit(const Command&) {
    co_await reply(ReplyCode::ClosingControlConnection, Text::Goodbye);
    // Set after the reply, so the goodbye is sent before run's loop sees closing_ and returns.
    closing_ = true;
}

net::Task<void> Session::noop(const Command&) { co_await reply(ReplyCode::CommandOkay, Text::NoopOkay); }

net::Task<void> Session::syst(const Command&) { co_await reply(ReplyCode::SystemType, Text::SystemType); }

net::Task<void> Session::feat(const Command&) {
    std::vector<std::string> lines;
    // Each feature line starts with a blank, as FEAT requires for lines inside its block.
    for (auto feature : Text::Features) lines.push_back(" " + std::string(feature));
    co_await sendRaw(FormatBlockReply(ReplyCode::SystemStatus, Text::FeatFirst, lines, Text::FeatLast));
}

net::Task<void> Session::help(const Command&) {
    std::vector<std::string> lines;
    std::string line;
    for (const auto& entry : Table()) {
        line += " " + std::string(entry.verb);
        // A line is cut only once it exceeds 60 characters, so it may run slightly longer. Aliases
        // such as XPWD and XCWD are listed like any verb.
        if (line.size() > 60) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    co_await sendRaw(FormatBlockReply(ReplyCode::HelpMessage, Text::HelpFirst, lines, Text::HelpLast));
}

// The option name is the text before the first blank, upper-cased; the value is everything after
// that blank, kept as sent.
net::Task<void> Session::opts(const Command& command) {
    const auto blank = command.argument.find(' ');
    const std::string option = Upper(std::string_view(command.argument).substr(0, blank));
    const std::string value = blank == std::string::npos ? "" : command.argument.substr(blank + 1);
    if (option == "UTF8" || option == "UTF-8") {
        co_await reply(ReplyCode::CommandOkay, Text::Utf8On);
        co_return;
    }
    if (option != "MLST") {
        co_await reply(ReplyCode::ParameterSyntaxError, Text::InvalidOpts);
        co_return;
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
        // A trailing ";" leaves an empty last segment, which matches no fact and ends the loop on
        // the next pass.
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    context_.mlstFacts = facts;
    std::string chosen;
    if (facts.size) chosen += "size;";
    if (facts.type) chosen += "type;";
    if (facts.modify) chosen += "modify;";
    co_await reply(ReplyCode::CommandOkay, "MLST OPTS " + chosen);
}

net::Task<void> Session::pwd(const Command&) {
    // 257 with the current folder in double quotes.
    co_await reply(ReplyCode::PathnameCreated, Quoted(context_.currentFolder) + std::string(Text::WorkingDirectorySuffix));
}

net::Task<void> Session::notImplemented(const Command& command) {
    co_await reply(ReplyCode::ActionNotTaken, Quoted(command.verb) + std::string(Text::NotImplementedSuffix));
}

// The data setup is consumed first, so a STOR/STOU/APPE without PORT/PASV gets 425 and one with a
// setup gets 550.
net::Task<void> Session::storeRefused(const Command& command) {
    const bool prepared = co_await requireDataConnection();
    if (!prepared) co_return;
    dropDataConnection();
    co_await notImplemented(command);
}

// Answers 257 without calling any handler, so no folder is made.
net::Task<void> Session::mkd(const Command&) { co_await reply(ReplyCode::PathnameCreated, Text::FileActionOkayCompleted); }

net::Task<void> Session::type(const Command& command) {
    // Matching is exact after upper-casing, so "a n" matches "A N" but "A  N" does not. "A T", "E"
    // and "L 16" get 504; anything else, an empty argument included, gets 501.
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
        co_await reply(ReplyCode::CommandOkay, "Type set to " + std::string(kind == TransferType::Ascii ? "A." : "I."));
        co_return;
    }
    if (argument == "E" || argument.starts_with("A ") || argument.starts_with("E ") || argument.starts_with("L "))
        co_await reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedType);
    else
        co_await reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
}

net::Task<void> Session::stru(const Command& command) {
    struct StructureCase {
        std::string_view argument;
        FileStructure structure;
    };
    static constexpr StructureCase kStructures[] = {
        {"F", FileStructure::File}, {"R", FileStructure::Record}, {"P", FileStructure::Page}};
    // Anything but F, R or P, an empty argument included, gets 504 and leaves the structure
    // unchanged.
    const std::string argument = Upper(command.argument);
    for (const auto& [name, structure] : kStructures) {
        if (argument != name) continue;
        context_.fileStructure = structure;
        co_await reply(ReplyCode::CommandOkay, "Structure set to " + argument + ".");
        co_return;
    }
    co_await reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedStructure);
}

net::Task<void> Session::mode(const Command& command) {
    const std::string argument = Upper(command.argument);
    if (argument == "S") {
        context_.transferMode = TransferMode::Stream;
        co_await reply(ReplyCode::CommandOkay, "Mode set to S.");
    } else if (argument == "Z" || argument == "B" || argument == "C") {
        // No compression here: every transfer runs in stream mode.
        co_await reply(ReplyCode::NotImplementedForParameter, Text::UnimplementedMode);
    } else {
        // An unknown or empty mode letter gets 501; Z, B and C are known but refused with 504.
        co_await reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
    }
}

net::Task<void> Session::rest(const Command& command) {
    std::uint64_t offset = 0;
    const auto& text = command.argument;
    // Any parse failure resets the offset to 0: "REST 100" gives 100, while "REST 10x", "REST -5"
    // and an empty argument give 0. The reply is 350 in every case.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
    if (error != std::errc{} || end != text.data() + text.size()) offset = 0;
    context_.restartOffset = offset;
    co_await reply(ReplyCode::FileActionPending, Text::RestPending);
}

net::Task<void> Session::abor(const Command&) {
    // Drops only the prepared setup; it does not interrupt a transfer, since commands run one at a
    // time.
    dropDataConnection();
    co_await reply(ReplyCode::ClosingDataConnection, Text::AborOkay);
}

net::Task<void> Session::allo(const Command&) { co_await reply(ReplyCode::CommandSuperfluous, Text::AlloIgnored); }

// ---- data connections ----

net::Task<void> Session::activeTarget(const SocketAddress& target, std::string_view okay) {
    // A refused PORT also drops an earlier setup: the next transfer has no data connection.
    dropDataConnection();
    // The unspecified address ("0,0,0,0,…", "|2|::|…|") names the client itself.
    SocketAddress resolved = target;
    // Only the port is taken from an unspecified address; the host becomes the control
    // connection's client.
    if (target.unspecified()) {
        resolved = context_.clientAddress;
        resolved.setPort(target.port());
    }
    // The data target must be the control client's host, so PORT cannot direct a transfer at a
    // third host.
    if (!resolved.sameHost(context_.clientAddress)) {
        co_await reply(ReplyCode::NotImplementedForParameter, Text::SameAddressOnly);
        co_return;
    }
    if (IsReservedPort(resolved.port())) {
        co_await reply(ReplyCode::NotImplementedForParameter, Text::ReservedPorts);
        co_return;
    }
    // Stored only after both checks pass, so a refused target leaves no setup behind.
    data_.setActive(resolved);
    context_.dataConnection = true;
    co_await reply(ReplyCode::CommandOkay, okay);
}

net::Task<void> Session::port(const Command& command) {
    if (epsvAll_) {
        co_await reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        co_return;
    }
    // A syntax error also drops the previous setup, matching what activeTarget does for a refused
    // address.
    const auto target = ParsePortArgument(command.argument);
    if (!target) {
        dropDataConnection();
        co_await reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
        co_return;
    }
    co_await activeTarget(*target, Text::PortOkay);
}

net::Task<void> Session::eprt(const Command& command) {
    if (epsvAll_) {
        co_await reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        co_return;
    }
    SocketAddress target;
    const auto parsed = ParseEprtArgument(command.argument, target);
    // UnknownProtocol gets 522; any other parse failure gets 501. Both drop the earlier setup.
    if (parsed != EprtParse::Ok) {
        dropDataConnection();
        if (parsed == EprtParse::UnknownProtocol)
            co_await reply(ReplyCode::ProtocolNotSupported, Text::ProtocolNotSupported);
        else
            co_await reply(ReplyCode::ParameterSyntaxError, Text::ParameterSyntax);
        co_return;
    }
    co_await activeTarget(target, Text::EprtOkay);
}

net::Task<bool> Session::openPassive(SocketAddress& listening) {
    // Cleared first, so a failed listen leaves the session without a setup that claims to be
    // ready.
    context_.dataConnection = false;
    if (!data_.listenPassive(local_, listening)) {
        co_await reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        co_return false;
    }
    context_.dataConnection = true;
    co_return true;
}

net::Task<void> Session::pasv(const Command&) {
    if (epsvAll_) {
        co_await reply(ReplyCode::BadSequence, Text::PassiveRefusedAfterEpsvAll);
        co_return;
    }
    if (local_.family() != AF_INET) {  // the reply can only carry an IPv4 address
        co_await reply(ReplyCode::CantOpenDataConnection, Text::CantOpenData);
        co_return;
    }
    SocketAddress listening;
    const bool opened = co_await openPassive(listening);
    if (!opened) co_return;
    // The host's dots become commas and the port is split into high and low bytes. Host a.b.c.d on
    // port 50000 becomes "(a,b,c,d,195,80)", because 195·256 + 80 = 50000.
    std::string host = listening.host();
    for (char& c : host)
        if (c == '.') c = ',';
    const auto port = listening.port();
    co_await reply(ReplyCode::EnteringPassiveMode, "Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," +
                                              std::to_string(port % 256) + ").");
}

net::Task<void> Session::epsv(const Command& command) {
    const std::string argument = Upper(command.argument);
    // EPSV ALL only sets the flag and opens nothing. From then on PORT, EPRT and PASV get 503 for
    // the rest of the session.
    if (argument == "ALL") {
        epsvAll_ = true;
        co_await reply(ReplyCode::CommandOkay, Text::EpsvAllOkay);
        co_return;
    }
    if (!argument.empty()) {
        // "1" means IPv4 and "2" means IPv6; any other argument maps to -1, matches no family and
        // gets 522.
        const int family = argument == "1" ? AF_INET : argument == "2" ? AF_INET6 : -1;
        if (family != local_.family()) {
            co_await reply(ReplyCode::ProtocolNotSupported, Text::ProtocolNotSupported);
            co_return;
        }
    }
    SocketAddress listening;
    const bool opened = co_await openPassive(listening);
    if (!opened) co_return;
    // Only the port goes into the reply, e.g. "(|||50000|)"; the client reuses the control
    // connection's host.
    co_await reply(ReplyCode::EnteringExtendedPassiveMode,
          "Entering Extended Passive Mode (|||" + std::to_string(listening.port()) + "|)");
}

net::Task<void> Session::spsv(const Command&) {
    SocketAddress listening;
    const bool opened = co_await openPassive(listening);
    if (!opened) co_return;
    // The reply text is the bare port number, e.g. "227 50000".
    co_await reply(ReplyCode::EnteringPassiveMode, std::to_string(listening.port()));
}

// ---- listing, size, download ----

net::Task<void> Session::list(const Command& command) {
    const bool prepared = co_await requireDataConnection();
    if (!prepared) co_return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    const bool nlst = command.verb == "NLST";
    // Named members, not a structured binding: this compiler destroys those twice in a coroutine.
    const ListArguments arguments = SplitSwitches(command.argument);
    const std::string& switches = arguments.switches;
    const std::string& path = arguments.path;
    Listing listing;
    // Only l, a and T are taken over from the client's switch word; other letters reach the
    // handler only through `switches`.
    static constexpr char kSwitches[] = {'l', 'a', 'T'};
    for (char letter : kSwitches)
        if (switches.find(letter) != std::string::npos) listing.addSwitch(letter);
    co_await offload([&] {
        // ResolveFolderPath produces the folder form the handler expects, ending in "/", even for
        // an empty path.
        shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, path), listing,
                                       command.verb, switches);
    });

    // LIST is always long; NLST is long only with "l", otherwise it sends bare names.
    const bool longForm = !nlst || listing.hasSwitch('l');
    std::string lines;
    if (longForm)
        lines = JoinLines(FormatLongListing(listing, std::time(nullptr)));
    else
        lines = JoinLines(FormatShortListing(listing));
    // Only NLST without any switch word uses the file-list wording of the 125 reply.
    const bool fileList = nlst && switches.empty();
    co_await transfer(ReplyCode::DataConnectionAlreadyOpen, fileList ? Text::OpeningFileList : Text::OpeningListing,
                      {.text = lines});
}

net::Task<void> Session::mlsd(const Command& command) {
    const bool prepared = co_await requireDataConnection();
    if (!prepared) co_return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    Listing listing;
    co_await offload([&] {
        // The MLSD argument is passed whole as the path, without switch splitting. The listing is
        // neither filtered nor sorted, so items go out in the order the handler added them.
        shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, command.argument),
                                       listing, "MLSD", "");
    });
    std::string lines;
    for (const auto& item : listing.items) lines += FormatFactLine(item, context_.mlstFacts) + "\r\n";
    co_await transfer(ReplyCode::DataConnectionAlreadyOpen, Text::AboutToOpenData, {.text = lines});
}

net::Task<void> Session::stat(const Command& command) {
    // STAT with no argument or an empty one reports the server's own status rather than listing a
    // folder.
    if (!command.hasArgument || command.argument.empty()) {
        const std::vector<std::string> info = co_await offload([&] { return shared_.events.onStat(context_); });
        std::vector<std::string> inner;
        // Lines after the first are indented by six blanks; the handler's first line becomes the
        // "211-" line, left empty if the handler returns nothing.
        for (std::size_t i = 1; i < info.size(); ++i) inner.push_back("      " + info[i]);
        std::string first;
        if (!info.empty()) first = info.front();
        co_await sendRaw(FormatBlockReply(ReplyCode::SystemStatus, first, inner, Text::EndOfStatus));
        co_return;
    }
    // The switch word is split off but not used, and the handler gets empty switches. Dot entries
    // are therefore hidden, because FormatLongListing sees no "a".
    const ListArguments arguments = SplitSwitches(command.argument);
    const std::string& path = arguments.path;
    Listing listing;
    co_await offload([&] {
        shared_.events.onListDirectory(context_, ResolveFolderPath(context_.currentFolder, path), listing, "STAT", "");
    });
    std::vector<std::string> lines{std::string(Text::AboutToOpenData)};
    for (auto& line : FormatLongListing(listing, std::time(nullptr))) lines.push_back(std::move(line));
    lines.emplace_back(Text::EndOfStatus);
    // The listing goes back on the control connection as a 213 reply whose lines each carry the
    // code, not over a data connection.
    co_await sendRaw(FormatReply(ReplyCode::FileStatus, lines));
}

net::Task<void> Session::mlst(const Command& command) {
    Listing listing;
    // resolve, not ResolveFolderPath, so the path is passed as an entry name with no trailing "/"
    // added.
    const std::string path = resolve(command.argument);
    co_await offload([&] { shared_.events.onMLST(context_, path, listing); });
    std::vector<std::string> inner;
    for (const auto& item : listing.items) inner.push_back("  " + FormatFactLine(item, context_.mlstFacts));
    co_await sendRaw(FormatBlockReply(ReplyCode::FileActionOkay, Text::MlstBegin, inner, Text::MlstEnd));
}

net::Task<void> Session::size(const Command& command) {
    const std::string name = resolve(command.argument);
    const auto size = co_await offload([&] { return shared_.events.onGetFileSize(context_, name); });
    // A missing file and a negative size both give 550.
    if (!size || *size < 0)
        co_await reply(ReplyCode::ActionNotTaken, Text::LocalError);
    else
        co_await reply(ReplyCode::FileStatus, std::to_string(*size));
}

net::Task<void> Session::retr(const Command& command) {
    const bool prepared = co_await requireDataConnection();
    if (!prepared) co_return;
    const ScopeExit drop{[this] { dropDataConnection(); }};

    const std::string name = resolve(command.argument);
    const std::unique_ptr<FileStream> stream =
        co_await offload([&] { return shared_.events.onRetrieveFile(context_, name); });
    // No stream means the file is unavailable: 550, and the REST offset stays set for the next
    // RETR.
    if (!stream) {
        co_await reply(ReplyCode::ActionNotTaken, Text::LocalError);
        co_return;
    }
    // The offset is used once and reset to 0 here, so a later RETR starts from the beginning
    // unless REST is sent again.
    const std::uint64_t offset = std::exchange(context_.restartOffset, 0);
    co_await transfer(ReplyCode::FileStatusOkay, Text::AboutToOpenData, {.file = stream.get(), .offset = offset});
}

}  // namespace quorvel::ftpserver
