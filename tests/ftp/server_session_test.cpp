// Scripted sessions against the FTP server on loopback, with handlers that stand in for the
// file service: exact reply lines, data connections, bad input, stopping.
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "ftp/server/FtpServer.h"
#include "tests/ftp/server_RawClient.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSocket.h"
#include "util/Errors.h"
#include "util/FileAccess.h"

namespace quorvel::ftpserver {
namespace {

using test::RawFtp;

// Gives fixed answers for the file service, so each reply in the tests can be traced to one
// handler outcome. lastPath records the last path a handler received, which shows how the server
// resolved the client's text. logins is atomic because the server calls the handler while the test
// reads the count.
class FakeEvents : public ServerEvents {
public:
    explicit FakeEvents(std::string folder) : folder_(std::move(folder)) {}

    std::atomic<int> logins{0};
    std::string lastPath;

    bool onUserLogin(ClientContext&, const std::string& user, const std::string& password) override {
        // A throw here reaches the client as a 503 carrying the error text, not as the 530 of a
        // wrong password.
        if (user == "thrower") throw Error("login store unavailable");
        return user == "MyLogin" && password == "TeaKettles";
    }
    void onAfterUserLogin(ClientContext&) override { ++logins; }
    void onListDirectory(ClientContext&, const std::string& path, Listing& listing, const std::string&,
                         const std::string&) override {
        lastPath = path;
        // The two-line message comes back as a two-line reply: 450 for LIST and STAT, 550 for
        // MLSD.
        if (path == "/broken/") throw Error("System Error.  Code: 22.\nInvalid argument");
        ListingItem item;
        item.name = "a.zip";
        item.size = 3;
        item.blocks = 1;
        item.modified = EncodeDateTime({2009, 5, 3, 10, 15, 30, 0});
        item.ownerPermissions = item.groupPermissions = item.otherPermissions = "r--";
        listing.items.push_back(item);
    }
    std::optional<std::int64_t> onGetFileSize(ClientContext&, const std::string& name) override {
        lastPath = name;
        // Only "/a.zip" has a size. The server passes resolved paths, so "SIZE ../a.zip" also
        // arrives here as "/a.zip".
        if (name == "/a.zip") return 1025;
        return std::nullopt;
    }
    std::unique_ptr<FileStream> onRetrieveFile(ClientContext&, const std::string& name) override {
        lastPath = name;
        // A throw gives a 550 reply with the error's lines, and nullptr gives the 550 local-error
        // reply. Any other name opens that path under the temporary folder.
        if (name == "/fail") throw Error("first line\nsecond line");
        if (name == "/none") return nullptr;
        return std::make_unique<FileStream>(OpenForReading(folder_ + name).fd);
    }
    void onMLST(ClientContext&, const std::string& path, Listing& listing) override {
        ListingItem item;
        // The item's name is the resolved path itself, which is why MLST replies end in "/a.zip"
        // or "/".
        item.name = path;
        item.size = 1025;
        item.modified = EncodeDateTime({2009, 5, 3, 10, 15, 30, 0});
        listing.items.push_back(item);
    }
    std::vector<std::string> onStat(ClientContext& c) override {
        // The second line uses the logged-in user's name; the STAT test expects all four lines in
        // a 211 block.
        return {"Connected to here", "Logged in as " + c.userName, "third", "fourth"};
    }

private:
    std::string folder_;
};

class ServerSession : public ::testing::Test {
protected:
    void SetUp() override {
        // 1025 bytes of 'a' whose last 25 (offsets 1000 to 1024) become 'z', so a download
        // restarted at 1000 yields exactly the 25 'z' bytes.
        folder.write("a.zip", std::string(1025, 'a').replace(1000, 25, std::string(25, 'z')));
        ServerOptions options;
        options.dataTimeout = std::chrono::milliseconds(2000);
        options.replyTimeout = std::chrono::milliseconds(2000);
        server = std::make_unique<FtpServer>(events, options);
        // Control port 0 lets the system choose, and the tests read the chosen port through
        // server->port(). Data port 0 fixes no source port for active data connections.
        server->start(0, 0);
    }
    void TearDown() override { server->stop(); }

    RawFtp connect() { return RawFtp("127.0.0.1", server->port()); }
    RawFtp loggedIn() {
        RawFtp ftp = connect();
        ftp.login();
        return ftp;
    }

    struct Step {
        std::string_view command, reply;
    };
    template <std::size_t N>
    void Script(RawFtp& ftp, const std::array<Step, N>& steps) {
        // The whole reply is compared, multi-line ones included, so an extra or missing line fails
        // the step.
        for (const auto& [command, reply] : steps) EXPECT_EQ(ftp.command(std::string(command)), reply) << command;
    }

    // Waits (bounded) until every connection thread has ended.
    bool AllConnectionsEnded() {
        // Polls at most 100 times at 50 ms, about 5 s in all, because the server ends connections
        // on its own schedule.
        for (int i = 0; i < 100 && server->connectionCount() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return server->connectionCount() == 0;
    }

    // Declared before events, which is built from folder.str(), and before server, which is built
    // with events. Members are destroyed in reverse order, so the server goes before the handlers
    // it calls and the folder they read.
    test::TempDir folder;
    FakeEvents events{folder.str()};
    std::unique_ptr<FtpServer> server;
};

TEST_F(ServerSession, BeforeLogin) {
    RawFtp ftp = connect();
    EXPECT_EQ(ftp.greeting(), "220 Indy FTP Server ready.\r\n");
    // NOOP and SYST are answered before login. PASS without a user named by USER gets 503, and
    // USER with no name gets 332. DELE gets 550 and unknown verbs such as AUTH get 500, where the
    // other commands get 530.
    static constexpr std::array kSteps{
        Step{"NOOP", "200 NOOP Command successful.\r\n"},
        Step{"SYST", "215 UNIX Type: L8\r\n"},
        Step{"PASS TeaKettles", "503 Login with USER first.\r\n"},
        Step{"USER", "332 Need account for login.\r\n"},
        Step{"PASS TeaKettles", "503 Login with USER first.\r\n"},
        Step{"PWD", "530 Not logged in.\r\n"},
        Step{"LIST", "530 Not logged in.\r\n"},
        Step{"NLST", "530 Not logged in.\r\n"},
        Step{"MLSD", "530 Not logged in.\r\n"},
        Step{"MLST a.zip", "530 Not logged in.\r\n"},
        Step{"STAT", "530 Not logged in.\r\n"},
        Step{"SIZE a.zip", "530 Not logged in.\r\n"},
        Step{"RETR a.zip", "530 Not logged in.\r\n"},
        Step{"PORT 127,0,0,1,40,1", "530 Not logged in.\r\n"},
        Step{"PASV", "530 Not logged in.\r\n"},
        Step{"MDTM a.zip", "530 Not logged in.\r\n"},
        Step{"MFMT 20090503101530 a.zip", "530 Not logged in.\r\n"},
        Step{"XCRC a.zip", "530 Not logged in.\r\n"},
        Step{"MD5 a.zip", "530 Not logged in.\r\n"},
        Step{"SITE ATTRIB +R a.zip", "530 Not logged in.\r\n"},
        Step{"CWD /", "530 Not logged in.\r\n"},
        Step{"DELE a.zip", "550 Requested file action not taken.\r\n"},
        Step{"FROB", "500 Unknown Command\r\n"},
        Step{"AUTH TLS", "500 Unknown Command\r\n"},
    };
    Script(ftp, kSteps);
    // No attempt reached a successful login, so the after-login handler never ran.
    EXPECT_EQ(events.logins, 0);
}

TEST_F(ServerSession, LoginAttempts) {
    RawFtp ftp = connect();
    ftp.greeting();
    // Failed passwords are counted per connection. The count starts again at the successful login,
    // so the earlier "PASS wrong" and the throwing check do not count. The third failure after it
    // (a, b, c) is answered with 421, and the server closes the connection.
    static constexpr std::array kSteps{
        Step{"USER MyLogin", "331 User name okay, need password.\r\n"},
        Step{"PASS wrong", "530 Not logged in.\r\n"},
        Step{"USER thrower", "331 User name okay, need password.\r\n"},
        Step{"PASS x", "503 login store unavailable\r\n"},  // an error inside the login check
        Step{"USER MyLogin", "331 User name okay, need password.\r\n"},
        Step{"PASS TeaKettles", "230 User logged in, proceed.\r\n"},
        Step{"PWD", "257 \"/\" is working directory.\r\n"},
        // A new USER logs the connection out; the failed count started again at the success.
        Step{"USER MyLogin", "331 User name okay, need password.\r\n"},
        Step{"PWD", "530 Not logged in.\r\n"},
        Step{"PASS a", "530 Not logged in.\r\n"},
        Step{"PASS b", "530 Not logged in.\r\n"},
        Step{"PASS c", "421 Service not available, closing control connection.\r\n"},
    };
    Script(ftp, kSteps);
    EXPECT_TRUE(ftp.closedByServer());
    EXPECT_EQ(events.logins, 1);

    // The failure count does not carry over to a new connection, so this login succeeds.
    RawFtp again = connect();  // a new connection starts with a count of 0
    again.login();
}

TEST_F(ServerSession, CommandsWithoutHandlers) {
    RawFtp ftp = loggedIn();
    // Verbs match without regard to case, as "cdup" shows. With no handler, CWD and the change,
    // delete and rename verbs answer 550, while MKD still answers 257. STOR, APPE and STOU fail on
    // the missing data connection. REST accepts even a non-number. OPTS MLST echoes the chosen
    // facts in a fixed order, size before type, and later MLST replies list only those.
    static constexpr std::array kSteps{
        Step{"XPWD", "257 \"/\" is working directory.\r\n"},
        Step{"CWD sub", "550 \"CWD\" Command not implemented.\r\n"},
        Step{"cdup", "550 \"CDUP\" Command not implemented.\r\n"},
        Step{"XCWD sub", "550 \"XCWD\" Command not implemented.\r\n"},
        Step{"XCUP", "550 \"XCUP\" Command not implemented.\r\n"},
        Step{"DELE a.zip", "550 \"DELE\" Command not implemented.\r\n"},
        Step{"RMD sub", "550 \"RMD\" Command not implemented.\r\n"},
        Step{"XRMD sub", "550 \"XRMD\" Command not implemented.\r\n"},
        Step{"RNFR a.zip", "550 \"RNFR\" Command not implemented.\r\n"},
        Step{"MKD new", "257 Requested file action okay, completed.\r\n"},
        Step{"XMKD new", "257 Requested file action okay, completed.\r\n"},
        Step{"STOR a.zip", "425 Can't open data connection.\r\n"},
        Step{"APPE a.zip", "425 Can't open data connection.\r\n"},
        Step{"STOU", "425 Can't open data connection.\r\n"},
        Step{"TYPE I", "200 Type set to I.\r\n"},
        Step{"TYPE A", "200 Type set to A.\r\n"},
        Step{"TYPE E", "504 Unimplemented type.\r\n"},
        Step{"MODE Z", "504 Unimplemented mode.\r\n"},
        Step{"MODE S", "200 Mode set to S.\r\n"},
        Step{"STRU R", "200 Structure set to R.\r\n"},
        Step{"STRU F", "200 Structure set to F.\r\n"},
        Step{"ALLO 100", "202 ALLO Command ignored.\r\n"},
        Step{"REST 1000", "350 Requested file action pending further information.\r\n"},
        Step{"REST x", "350 Requested file action pending further information.\r\n"},
        Step{"SITE FROB", "500 Invalid SITE command.\r\n"},
        Step{"OPTS UTF8 ON", "200 UTF8 mode on.\r\n"},
        Step{"OPTS MLST type;size;", "200 MLST OPTS size;type;\r\n"},
        Step{"MLST a.zip", "250-Begin\r\n  size=1025;type=file; /a.zip\r\n250 End\r\n"},
        Step{"OPTS MLST size;type;modify;", "200 MLST OPTS size;type;modify;\r\n"},
        Step{"MLST", "250-Begin\r\n  size=1025;type=file;modify=20090503101530; /\r\n250 End\r\n"},
        Step{"SIZE a.zip", "213 1025\r\n"},
        Step{"SIZE ../a.zip", "213 1025\r\n"},
        Step{"SIZE missing", "550 Requested action aborted: local error in processing.\r\n"},
        Step{"QUIT", "221 Goodbye.\r\n"},
    };
    Script(ftp, kSteps);
    // QUIT ends with the server closing the control connection.
    EXPECT_TRUE(ftp.closedByServer());
}

TEST_F(ServerSession, FeatAndStatBlocks) {
    RawFtp ftp = connect();
    ftp.greeting();
    // FEAT is answered before login, and each feature line keeps its leading blank.
    EXPECT_EQ(ftp.command("FEAT"),
              "211-Extensions supported:\r\n"
              " EPRT\r\n EPSV\r\n LIST -laT\r\n MDTM\r\n MDTM YYYYMMDDHHMMSS filename\r\n MFCT\r\n"
              " MFF Create;Modify;Windows.lastaccesstime;Win32.ea;\r\n MFMT\r\n MLSD\r\n"
              " MLST size*;Type*;Modify*;\r\n REST STREAM\r\n SITE ZONE;ATTRIB;UTIME\r\n SIZE\r\n SPSV\r\n"
              " STAT -laT\r\n TVFS\r\n UTF8\r\n XCRC \"filename\" SP EP\r\n XMD5 \"filename\" SP EP\r\n"
              " XSHA1 \"filename\" SP EP\r\n Compliance Level: 20020901 (IETF mlst-16)\r\n"
              "211 End of extentions.\r\n");
    ftp.command("USER MyLogin");
    ftp.command("PASS TeaKettles");
    // The lines after the first in the STAT block are indented by six blanks.
    EXPECT_EQ(ftp.command("STAT"),
              "211-Connected to here\r\n      Logged in as MyLogin\r\n      third\r\n      fourth\r\n"
              "211 End of Status\r\n");
}

TEST_F(ServerSession, StatWithPathAnswersOnControlConnection) {
    RawFtp ftp = loggedIn();
    // The switches are stripped and the path is resolved as a folder, so the handler sees "/sub/".
    // The listing comes back as a 213 block on the control connection, with no data connection
    // involved.
    const std::string reply = ftp.command("STAT -la sub");
    EXPECT_EQ(events.lastPath, "/sub/");
    ASSERT_EQ(reply.substr(0, 4), "213-");
    EXPECT_NE(reply.find("213-File status okay; about to open data connection.\r\n"), std::string::npos);
    EXPECT_NE(reply.find("213-total 1\r\n"), std::string::npos);
    EXPECT_NE(reply.find(" a.zip\r\n213 End of Status\r\n"), std::string::npos);
    // A handler error during STAT gives 450 with one line per message line.
    EXPECT_EQ(ftp.command("STAT /broken"), "450-System Error.  Code: 22.\r\n450 Invalid argument\r\n");
}

TEST_F(ServerSession, TransfersNeedDataConnection) {
    RawFtp ftp = loggedIn();
    static constexpr std::array kSteps{
        Step{"LIST", "425 Can't open data connection.\r\n"},
        Step{"NLST", "425 Can't open data connection.\r\n"},
        Step{"MLSD", "425 Can't open data connection.\r\n"},
        Step{"RETR a.zip", "425 Can't open data connection.\r\n"},
    };
    Script(ftp, kSteps);
    // The 425 comes before any handler runs, since lastPath keeps its initial empty value.
    EXPECT_EQ(events.lastPath, "");  // no handler was called
}

TEST_F(ServerSession, PassiveListingsAndDownload) {
    RawFtp ftp = loggedIn();
    struct Case {
        std::string_view command, preliminary, data;
    };
    // Each command gets a fresh EPSV data connection. Only a prefix of the data is compared,
    // because LIST output goes on after "total 1". NLST with a switch gets the same preliminary
    // reply as LIST.
    static constexpr std::array kCases{
        Case{"LIST", "125 Opening ASCII mode data connection for /bin/ls.\r\n", "total 1\r\n"},
        Case{"NLST", "125 Opening ASCII mode data connection for file list.\r\n", "a.zip\r\n"},
        Case{"NLST -a", "125 Opening ASCII mode data connection for /bin/ls.\r\n", "a.zip\r\n"},
        Case{"MLSD", "125 File status okay; about to open data connection.\r\n",
             "size=3;type=file;modify=20090503101530; a.zip\r\n"},
    };
    for (const auto& [command, preliminary, data] : kCases) {
        test::TestSocket channel = ftp.passive();
        EXPECT_EQ(ftp.command(std::string(command)), preliminary) << command;
        EXPECT_EQ(channel.readToEnd().substr(0, data.size()), data) << command;
        EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n") << command;
    }

    test::TestSocket channel = ftp.passive();
    // REST 1000 applies to the next RETR, which therefore sends bytes 1000 to 1024, the 25 'z'
    // bytes.
    EXPECT_EQ(ftp.command("REST 1000"), "350 Requested file action pending further information.\r\n");
    EXPECT_EQ(ftp.command("RETR a.zip"), "150 File status okay; about to open data connection.\r\n");
    EXPECT_EQ(channel.readToEnd(), std::string(25, 'z'));
    EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");

    // Assigning a new passive connection replaces the old socket. The previous RETR used up the
    // offset, so all 1025 bytes arrive.
    channel = ftp.passive();  // the restart offset went back to 0
    ftp.command("RETR a.zip");
    EXPECT_EQ(channel.readToEnd().size(), 1025u);
    EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
}

TEST_F(ServerSession, HandlerFailuresAndTheirCodes) {
    RawFtp ftp = loggedIn();
    test::TestSocket channel = ftp.passive();
    // The handler's two-line error becomes a 550 block.
    EXPECT_EQ(ftp.command("RETR fail"), "550-first line\r\n550 second line\r\n");
    // The failed RETR used up the data connection.
    EXPECT_EQ(ftp.command("RETR a.zip"), "425 Can't open data connection.\r\n");
    channel = ftp.passive();
    // A nullptr from the handler gives the generic local-error 550.
    EXPECT_EQ(ftp.command("RETR none"), "550 Requested action aborted: local error in processing.\r\n");
    channel = ftp.passive();
    // The same listing error is 450 for LIST but 550 for MLSD.
    EXPECT_EQ(ftp.command("LIST /broken"), "450-System Error.  Code: 22.\r\n450 Invalid argument\r\n");
    channel = ftp.passive();
    EXPECT_EQ(ftp.command("MLSD /broken"), "550-System Error.  Code: 22.\r\n550 Invalid argument\r\n");
}

TEST_F(ServerSession, ActiveConnectionsAreCheckedAndComeFromDataPort) {
    RawFtp ftp = loggedIn();
    // PORT's last two numbers give the port: 0,21 is 21 and 4,0 is 4 * 256 = 1024, both reserved.
    // An address other than the control connection's gets 504, for PORT and EPRT alike, including
    // an IPv6 EPRT on this IPv4 connection. Protocol 3 gets 522 and a malformed PORT gets 501.
    static constexpr std::array kSteps{
        Step{"PORT 127,0,0,1,0,21", "504 PORT/EPRT Command disabled for reserved port range (1-1024).\r\n"},
        Step{"PORT 127,0,0,1,4,0", "504 PORT/EPRT Command disabled for reserved port range (1-1024).\r\n"},
        Step{"PORT 10,1,2,3,40,1", "504 Data port can only be used by the same IP address used by the control "
                                   "connection.\r\n"},
        Step{"EPRT |1|127.0.0.1|1024|", "504 PORT/EPRT Command disabled for reserved port range (1-1024).\r\n"},
        Step{"EPRT |1|10.0.0.1|2000|", "504 Data port can only be used by the same IP address used by the control "
                                       "connection.\r\n"},
        Step{"EPRT |2|::1|2000|", "504 Data port can only be used by the same IP address used by the control "
                                  "connection.\r\n"},
        Step{"EPRT |3|x|2000|", "522 Network protocol not supported, use (1,2)\r\n"},
        Step{"PORT 1,2,3", "501 Syntax error in parameters or arguments.\r\n"},
    };
    Script(ftp, kSteps);

    // A refused PORT also drops an earlier PASV: nothing to transfer over.
    test::TestSocket unused = ftp.passive();
    // Port 80 is reserved, so this PORT is refused, and the LIST that follows shows the earlier
    // passive connection is gone too.
    ftp.command("PORT 127,0,0,1,0,80");
    EXPECT_EQ(ftp.command("LIST"), "425 Can't open data connection.\r\n");

    // The connection comes from the data port when it is free, from any port when it is taken.
    const int dataPort = test::FreePort();
    // The fixture's session stays logged in across this call.
    server->start(server->port(), static_cast<std::uint16_t>(dataPort));  // running: only the data port changes
    for (bool taken : {false, true}) {
        std::optional<test::TestListener> blocker;
        // In the second round a listener already holds dataPort, so the server must connect from
        // another source port instead of failing.
        if (taken) blocker.emplace("0.0.0.0", dataPort);
        test::TestListener listener("0.0.0.0");
        const int port = listener.port();
        EXPECT_EQ(ftp.command("EPRT |1|127.0.0.1|" + std::to_string(port) + "|"), "200 EPRT Command successful.\r\n");
        EXPECT_EQ(ftp.command("NLST"), "125 Opening ASCII mode data connection for file list.\r\n");
        test::TestSocket data = listener.accept();
        ASSERT_TRUE(data);
        // The source port equals dataPort exactly when it was free.
        EXPECT_EQ(data.peerPort() == dataPort, !taken);
        EXPECT_EQ(data.readToEnd(), "a.zip\r\n");
        EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
    }
}

TEST_F(ServerSession, PassiveConnectionFromAnotherAddressIsRefused) {
    RawFtp ftp = loggedIn();
    const std::string pasv = ftp.command("PASV");
    ASSERT_EQ(pasv.substr(0, 37), "227 Entering Passive Mode (127,0,0,1,");
    unsigned p1 = 0, p2 = 0;
    // The two port bytes are read back, and the data port is p1 * 256 + p2.
    ASSERT_EQ(std::sscanf(pasv.c_str(), "227 Entering Passive Mode (127,0,0,1,%u,%u).", &p1, &p2), 2);
    // Loopback answers on every 127.x address: this data connection comes from another one.
    test::TestSocket intruder = test::TestSocket::Connect("127.0.0.1", static_cast<int>(p1 * 256 + p2), "127.0.0.2");
    EXPECT_EQ(ftp.command("RETR a.zip"), "150 File status okay; about to open data connection.\r\n");
    EXPECT_EQ(ftp.reply(),
              "504 Data port can only be used by the same IP address used by the control connection.\r\n");
    EXPECT_EQ(intruder.readToEnd(), "");
}

TEST_F(ServerSession, OverLongLinesAndNulBytes) {
    RawFtp ftp = loggedIn();
    // One length is just over the limit and one is 1 MiB. Both get a single 500, and the
    // connection stays usable because the reader does not keep the over-long line.
    for (std::size_t size : {kMaxCommandLine + 1, std::size_t{1} << 20}) {
        ftp.sendRaw("SIZE " + std::string(size, 'x') + "\r\n");
        EXPECT_EQ(ftp.reply(), "500 Command line too long.\r\n");
        EXPECT_EQ(ftp.command("SIZE a.zip"), "213 1025\r\n");  // the connection goes on
    }
    // The explicit length of 15 keeps the NUL and the "/x" after it in the command.
    ftp.sendRaw(std::string("SIZE a.zip\0/x\r\n", 15));
    // The resolved path with its NUL is not "/a.zip", so the handler returns no size and the
    // server answers 550.
    EXPECT_EQ(ftp.reply(), "550 Requested action aborted: local error in processing.\r\n");
    EXPECT_EQ(events.lastPath, std::string("/a.zip\0/x", 9));  // handed on whole, never cut at the NUL
}

TEST_F(ServerSession, VanishingClientsEndTheirConnections) {
    // At 32 MiB the file is large enough that the transfer is still running when the client goes
    // away.
    const std::string big = folder.write("big.zip", std::string(32 << 20, 'b')).string();
    {
        RawFtp ftp = loggedIn();
        test::TestSocket channel = ftp.passive();
        ftp.command("RETR big.zip");
        char some[1000];
        // Receiving some bytes proves the transfer had started before both sockets close at the
        // end of the block.
        ASSERT_GT(channel.receive(some, sizeof some), 0);
    }  // both connections dropped mid-transfer
    {
        RawFtp ftp = connect();
        ftp.sendRaw("USER MyLo");  // half a command, then gone
    }
    // Both abandoned connections, one mid-transfer and one mid-line, must end on the server's side
    // within the bounded wait.
    EXPECT_TRUE(AllConnectionsEnded());
    RawFtp ftp = loggedIn();  // the server carries on
    EXPECT_EQ(ftp.command("SIZE a.zip"), "213 1025\r\n");
}

TEST_F(ServerSession, StopDuringTransfersEndsEveryConnection) {
#ifdef _WIN32
    // Under Wine the stop waits for ever for the sends stalled on unread connections: their
    // overlapped writes never complete once the sockets close. Whether Windows itself does the
    // same is not known here, so the case is left out rather than hang the run.
    GTEST_SKIP() << "under Wine, sends stalled on an unread connection keep the stop waiting";
#endif
    folder.write("big.zip", std::string(32 << 20, 'b'));
    std::vector<RawFtp> clients;
    std::vector<test::TestSocket> channels;
    // Each of five clients starts a 32 MiB download over a passive connection that nobody reads,
    // so stop has to break off stalled sends.
    for (int i = 0; i < 5; ++i) {
            clients.push_back(loggedIn());
        channels.push_back(clients.back().passive());
        // Nobody reads: the server's sends stall.
        EXPECT_EQ(clients.back().command("RETR big.zip"), "150 File status okay; about to open data connection.\r\n");
    }
    clients.push_back(connect());  // and one that never logs in
    const auto before = std::chrono::steady_clock::now();
    server->stop();
    // stop must return within 5 s despite the stalled sends. It must leave the server inactive
    // with no connections and close every control connection, the one never logged in included.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(server->active());
    EXPECT_EQ(server->connectionCount(), 0u);
    for (auto& client : clients) EXPECT_TRUE(client.closedByServer());

    // The same FtpServer object can be started again after stop and serves a new login.
    server->start(0, 0);  // and it starts again
    RawFtp ftp = loggedIn();
    EXPECT_EQ(ftp.command("SIZE a.zip"), "213 1025\r\n");
}

TEST_F(ServerSession, StartFailsOnPortInUse) {
    FakeEvents other{folder.str()};
    // A second server with its own handlers tries the port the fixture's running server holds.
    // start must throw the bind error text and leave this server inactive.
    FtpServer second(other);
    try {
        second.start(server->port(), 0);
        FAIL() << "the port was taken";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(second.active());
}

TEST_F(ServerSession, IPv6WhereAvailable) {
    if (!test::HasIPv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    RawFtp ftp("::1", server->port());
    ftp.login();
    EXPECT_EQ(ftp.command("PASV"), "425 Can't open data connection.\r\n");  // cannot carry an IPv6 address
    // Protocol 1 is IPv4, which this IPv6 control connection does not use, so the answer is 522.
    // ftp.passive() sends EPSV with no argument and gets a usable port.
    EXPECT_EQ(ftp.command("EPSV 1"), "522 Network protocol not supported, use (1,2)\r\n");
    test::TestSocket channel = ftp.passive();
    EXPECT_EQ(ftp.command("RETR a.zip"), "150 File status okay; about to open data connection.\r\n");
    EXPECT_EQ(channel.readToEnd().size(), 1025u);
    EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
}

}  // namespace
}  // namespace quorvel::ftpserver
