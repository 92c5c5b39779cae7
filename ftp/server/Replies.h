/*
 * Holds the reply codes and the fixed English texts that Session pairs when it answers a command.
 * It also holds the extension list FEAT sends and the declarations of the formatters that turn a
 * code and text into wire lines. Each enumerator's underlying int is the three-digit number
 * written on the wire, because FormatReply prints the value directly. The texts are string_view
 * constants with static storage, so they can be passed anywhere without lifetime concerns. Texts
 * that begin or end with a blank are joined to other text by the caller, as Session does with
 * NotImplementedSuffix and WorkingDirectorySuffix.
 */
#pragma once
// Reply codes and every fixed reply text of the FTP server, in one place, and the forms that
// single-line and multi-line replies take on the control connection.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::ftpserver {

// The first digit follows the FTP reply scheme: 1 preliminary, 2 completed, 3 more input needed, 4
// transient failure, 5 permanent failure. The failure codes in Session's command table are all 4xx
// or 5xx values from here.
enum class ReplyCode : int {
    DataConnectionAlreadyOpen = 125,
    FileStatusOkay = 150,
    CommandOkay = 200,
    CommandSuperfluous = 202,
    SystemStatus = 211,
    FileStatus = 213,
    HelpMessage = 214,
    SystemType = 215,
    // The enumerators need not be in numeric order, since each has an explicit value and only that
    // value is used.
    ZoneStatus = 210,
    ServiceReady = 220,
    ClosingControlConnection = 221,
    ClosingDataConnection = 226,
    EnteringPassiveMode = 227,
    EnteringExtendedPassiveMode = 229,
    UserLoggedIn = 230,
    FileActionOkay = 250,
    Md5Okay = 251,
    MultipleMd5Okay = 252,
    DateTimeChanged = 253,
    PathnameCreated = 257,
    UserNameOkay = 331,
    NeedAccount = 332,
    FileActionPending = 350,
    // Session sends 421 when a read times out and after the third failed password, and the
    // connection closes after both.
    ServiceNotAvailable = 421,
    CantOpenDataConnection = 425,
    TransferAborted = 426,
    FileActionNotTaken = 450,
    SyntaxError = 500,
    ParameterSyntaxError = 501,
    // 503 answers PASS without a prior USER, and PORT, EPRT or PASV once EPSV ALL has been given.
    BadSequence = 503,
    // Besides unsupported TYPE, STRU and MODE parameters, 504 also refuses a data address on
    // another host and a reserved data port.
    NotImplementedForParameter = 504,
    // 522 answers an unknown EPRT protocol and an EPSV family that differs from the control
    // connection's.
    ProtocolNotSupported = 522,
    NotLoggedIn = 530,
    ActionNotTaken = 550,
};

namespace Text {
// Sent with 220 as soon as a connection is accepted, before any command is read.
inline constexpr std::string_view Greeting = "Indy FTP Server ready.";
inline constexpr std::string_view UnknownCommand = "Unknown Command";
inline constexpr std::string_view InvalidSiteCommand = "Invalid SITE command.";
inline constexpr std::string_view UnknownInternalError = "Unknown Internal Error";
// Sent with 500 when the line reader flags a line as too long; the session then keeps reading.
inline constexpr std::string_view LineTooLong = "Command line too long.";
inline constexpr std::string_view SystemType = "UNIX Type: L8";
inline constexpr std::string_view Goodbye = "Goodbye.";

// Answers USER with an empty argument (332); no user name is stored then, so a following PASS gets
// 503.
inline constexpr std::string_view NeedAccount = "Need account for login.";
inline constexpr std::string_view UserNameOkay = "User name okay, need password.";
inline constexpr std::string_view LoginWithUserFirst = "Login with USER first.";
inline constexpr std::string_view UserLoggedIn = "User logged in, proceed.";
inline constexpr std::string_view NotLoggedIn = "Not logged in.";
// Shared by the idle/login timeout and the third failed password, both with 421.
inline constexpr std::string_view ClosingControl = "Service not available, closing control connection.";

inline constexpr std::string_view CantOpenData = "Can't open data connection.";
// Used both when a PORT/EPRT host differs from the client's and when the data channel reports a
// connection from the wrong address.
inline constexpr std::string_view SameAddressOnly =
    "Data port can only be used by the same IP address used by the control connection.";
// Sent with 504 whenever IsReservedPort holds for the requested port.
inline constexpr std::string_view ReservedPorts = "PORT/EPRT Command disabled for reserved port range (1-1024).";
inline constexpr std::string_view PortOkay = "PORT Command successful.";
inline constexpr std::string_view EprtOkay = "EPRT Command successful.";
inline constexpr std::string_view EpsvAllOkay = "EPSV ALL Command successful.";
// The numbers 1 and 2 are the EPRT/EPSV network-protocol numbers for IPv4 and IPv6.
inline constexpr std::string_view ProtocolNotSupported = "Network protocol not supported, use (1,2)";
inline constexpr std::string_view ParameterSyntax = "Syntax error in parameters or arguments.";
inline constexpr std::string_view PassiveRefusedAfterEpsvAll = "Only EPSV may be used after EPSV ALL.";

// LIST, and NLST with a switch word, use OpeningListing; NLST without switches uses
// OpeningFileList.
inline constexpr std::string_view OpeningListing = "Opening ASCII mode data connection for /bin/ls.";
inline constexpr std::string_view OpeningFileList = "Opening ASCII mode data connection for file list.";
// Also serves as the first line of the 213 reply that STAT with a path sends over the control
// connection.
inline constexpr std::string_view AboutToOpenData = "File status okay; about to open data connection.";
inline constexpr std::string_view ClosingData = "Closing data connection.";
inline constexpr std::string_view DataClosedAbnormally = "Data connection closed abnormally.";
inline constexpr std::string_view LocalError = "Requested action aborted: local error in processing.";
// Sent with 350 after every REST, including one whose argument did not parse and was taken as 0.
inline constexpr std::string_view RestPending = "Requested file action pending further information.";
inline constexpr std::string_view FileActionOkayCompleted = "Requested file action okay, completed.";
// DELE before login is answered 550 with this text, not 530 with NotLoggedIn.
inline constexpr std::string_view DeleteBeforeLogin = "Requested file action not taken.";
// Appended after the quoted verb, so the leading blank separates them, e.g. "\"DELE\" Command not
// implemented."
inline constexpr std::string_view NotImplementedSuffix = " Command not implemented.";
inline constexpr std::string_view WorkingDirectorySuffix = " is working directory.";

// The last line of both STAT forms: the 211 block without argument and the 213 listing.
inline constexpr std::string_view EndOfStatus = "End of Status";
inline constexpr std::string_view MlstBegin = "Begin";
inline constexpr std::string_view MlstEnd = "End";
// FeatFirst and FeatLast frame the FEAT block, whose inner lines are the Features entries, each
// indented by one blank.
inline constexpr std::string_view FeatFirst = "Extensions supported:";
inline constexpr std::string_view FeatLast = "End of extentions.";

inline constexpr std::string_view UnimplementedMode = "Unimplemented mode.";
inline constexpr std::string_view UnimplementedType = "Unimplemented type.";
inline constexpr std::string_view UnimplementedStructure = "Unimplemented structure.";
inline constexpr std::string_view NoopOkay = "NOOP Command successful.";
inline constexpr std::string_view AborOkay = "ABOR Command successful.";
inline constexpr std::string_view AlloIgnored = "ALLO Command ignored.";
inline constexpr std::string_view Utf8On = "UTF8 mode on.";
inline constexpr std::string_view InvalidOpts = "Invalid OPTS command.";
inline constexpr std::string_view HelpFirst = "The following commands are recognized:";
inline constexpr std::string_view HelpLast = "Help complete.";
inline constexpr std::string_view SiteHelpFirst = "The following SITE commands are recognized:";

inline constexpr std::string_view DateTimeChanged = "Date/time changed okay.";
inline constexpr std::string_view ChmodOkay = "CHMOD command successful.";
inline constexpr std::string_view InvalidAttribute = " failed, invalid attribute.";
inline constexpr std::string_view ParametersErrorPrefix = "Error in parameters to ";
inline constexpr std::string_view SiteAttrib = "site attrib";
inline constexpr std::string_view AttribDonePrefix = " done, total ";
inline constexpr std::string_view AttribDoneSuffix = " attributes changed.";

// The extensions FEAT announces, in this order.
inline constexpr std::string_view Features[] = {
    "EPRT",
    "EPSV",
    "LIST -laT",
    "MDTM",
    "MDTM YYYYMMDDHHMMSS filename",
    "MFCT",
    "MFF Create;Modify;Windows.lastaccesstime;Win32.ea;",
    "MFMT",
    "MLSD",
    "MLST size*;Type*;Modify*;",
    "REST STREAM",
    "SITE ZONE;ATTRIB;UTIME",
    "SIZE",
    "SPSV",
    "STAT -laT",
    "TVFS",
    "UTF8",
    "XCRC \"filename\" SP EP",
    "XMD5 \"filename\" SP EP",
    "XSHA1 \"filename\" SP EP",
    "Compliance Level: 20020901 (IETF mlst-16)",
};
}  // namespace Text

// One reply line per line of `message`: "code-text" for all but the last, "code text" for it.
std::string FormatReply(ReplyCode code, std::string_view message);
// The lines form: each element becomes one reply line and is cleaned like the message form. An
// empty vector yields the single line "code ".
std::string FormatReply(ReplyCode code, const std::vector<std::string>& lines);
// A block whose inner lines carry no code: "code-first", then each inner line as given,
// then "code last" (FEAT, STAT without argument, MLST).
std::string FormatBlockReply(ReplyCode code, std::string_view first, const std::vector<std::string>& inner,
                             std::string_view last);

// A reply line never carries a line break or a NUL byte of its own, whatever a file name holds.
std::string CleanReplyLine(std::string_view line);

}  // namespace quorvel::ftpserver
