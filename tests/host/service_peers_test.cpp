// Real FTP clients against the hosting service: curl, lftp and Python's ftplib, passive and
// active, IPv4 and IPv6; many clients at once; and quorvel-cli serve from outside.
#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

#include "tests/host/service_Support.h"
#include "tests/support/Process.h"
#include "tests/support/TestSocket.h"

namespace quorvel {
namespace {


std::string Content(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

using test::HasIPv6Loopback;

// The real clients here are Linux programs, which a Windows test program cannot start.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(peer) GTEST_SKIP() << peer << " is a Linux peer"
#else
#define SKIP_ON_WINDOWS(peer)
#endif

class ServicePeers : public test::HostedFolder {
protected:
    void SetUp() override {
        content = Content(300 * 1024 + 17);
        up.write("a.zip", content);
        up.write("sub/b.zip", "bee");
        HostedFolder::SetUp();
    }
    std::string content;
};

TEST_F(ServicePeers, Curl) {
    SKIP_ON_WINDOWS("curl");
    test::TempDir local;
    const std::string out = (local.path() / "out").string();
    struct Case {
        std::vector<std::string> options;
        std::string path;
        std::function<bool(const std::string&)> check;
    };
    const auto exact = [](std::string expected) { return [expected](const std::string& s) { return s == expected; }; };
    const std::vector<Case> cases{
        {{}, "/a.zip", exact(content)},
        {{"-P", "127.0.0.1"}, "/a.zip", exact(content)},                    // EPRT
        {{"-P", "127.0.0.1", "--disable-eprt"}, "/a.zip", exact(content)},  // PORT
        {{"--disable-epsv"}, "/a.zip", exact(content)},                     // PASV
        {{"-r", "1000-"}, "/a.zip", exact(content.substr(1000))},          // REST
        {{"--list-only"}, "/", exact("a.zip\nsub\n")},  // curl turns the ASCII line ends into its own
        {{}, "/", [](const std::string& s) { return s.find(" a.zip\n") != std::string::npos; }},
        {{"--ftp-method", "nocwd"}, "/sub/b.zip", exact("bee")},
    };
    for (const auto& [options, path, check] : cases) {
        std::vector<std::string> argv{"curl", "-s", "-S", "--max-time", "30", "-o", out};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(url(path));
        const auto r = test::Run(argv);
        EXPECT_EQ(r.exitCode, 0) << path << " " << r.err;
        EXPECT_TRUE(check(test::ReadFile(out))) << path;
    }

    // A missing file is an error for curl too.
    EXPECT_NE(test::Run({"curl", "-s", "--max-time", "30", "-o", "/dev/null", url("/missing.zip")}).exitCode, 0);
}

TEST_F(ServicePeers, CurlOverIPv6) {
    SKIP_ON_WINDOWS("curl");
    if (!HasIPv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    const auto r = test::Run({"curl", "-s", "-S", "--max-time", "30",
                        "ftp://MyLogin:TeaKettles@[::1]:" + std::to_string(port) + "/a.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == content);
    const auto active = test::Run({"curl", "-s", "-S", "--max-time", "30", "-P", "::1",
                             "ftp://MyLogin:TeaKettles@[::1]:" + std::to_string(port) + "/a.zip"});
    EXPECT_EQ(active.exitCode, 0) << active.err;
    EXPECT_TRUE(active.out == content);
}

TEST_F(ServicePeers, Lftp) {
    SKIP_ON_WINDOWS("lftp");
    for (const char* passive : {"on", "off"}) {
        test::TempDir local;
        // Listed over LIST: lftp 4.9 takes fact lines that begin with "size=" for another format.
        const std::string script = std::string("set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 10; ") +
                                   "set ftp:use-mlsd off; " +
                                   "set ftp:passive-mode " + passive + "; open -u MyLogin,TeaKettles -p " +
                                   std::to_string(port) + " 127.0.0.1; cls -1; get a.zip -o " + local.str() +
                                   "/a.zip; get sub/b.zip -o " + local.str() + "/b.zip";
        const auto r = test::Run({"lftp", "-c", script}, {}, std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, 0) << passive << " " << r.err;
        EXPECT_EQ(r.out, "a.zip\nsub/\n") << passive;
        EXPECT_TRUE(test::ReadFile(local.path() / "a.zip") == content) << passive;
        EXPECT_EQ(test::ReadFile(local.path() / "b.zip"), "bee") << passive;
    }
}

TEST_F(ServicePeers, PythonFtplib) {
    SKIP_ON_WINDOWS("Python's ftplib");
    const std::string script = R"(
import ftplib, hashlib, sys
host, port, family = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for passive in (True, False):
    f = ftplib.FTP()
    f.connect(host, port, timeout=20)
    f.login('MyLogin', 'TeaKettles')
    f.set_pasv(passive)
    lines = []
    f.retrlines('LIST', lines.append)
    print('LIST', len(lines), lines[0], lines[1].split()[-1])
    print('NLST', f.nlst())
    print('MLSD', sorted((n, facts['type'], facts.get('size')) for n, facts in f.mlsd()))
    print('SIZE', f.size('a.zip'))
    data = []
    f.retrbinary('RETR a.zip', data.append)
    print('RETR', hashlib.md5(b''.join(data)).hexdigest())
    data = []
    f.retrbinary('RETR a.zip', data.append, rest=1000)
    print('REST', len(b''.join(data)))
    f.quit()
)";
    const std::string md5 = [&] {
        test::TempDir t;
        t.write("x", content);
        const auto r = test::Run({"md5sum", (t.path() / "x").string()});
        return r.out.substr(0, 32);
    }();
    const std::string once = "LIST 3 total 301 a.zip\n"
                             "NLST ['a.zip', 'sub']\n"
                             "MLSD [('.', 'cdir', '0'), ('..', 'pdir', '0'), ('a.zip', 'file', '" +
                             std::to_string(content.size()) + "'), ('sub', 'dir', '0')]\n"
                             "SIZE " + std::to_string(content.size()) + "\n"
                             "RETR " + md5 + "\n"
                             "REST " + std::to_string(content.size() - 1000) + "\n";
    std::vector<std::string> hosts{"127.0.0.1"};
    if (HasIPv6Loopback()) hosts.push_back("::1");
    for (const auto& host : hosts) {
        const auto r = test::Run({test::kDebianPython, "-c", script, host, std::to_string(port), "x"}, {},
                           std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, 0) << host << " " << r.err;
        EXPECT_EQ(r.out, once + once) << host;
    }
}

TEST_F(ServicePeers, HundredClientsFetchTheSameArchive) {
    constexpr int kClients = 100;
    std::atomic<int> identical{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            try {
                test::RawFtp ftp("127.0.0.1", port);
                ftp.login();
                const auto t = Fetch(ftp, "RETR a.zip");
                if (t.final == "226 Closing data connection.\r\n" && t.data == content)
                    ++identical;
                else
                    failures[static_cast<std::size_t>(i)] = t.preliminary + t.final;
            } catch (const std::exception& e) {
                failures[static_cast<std::size_t>(i)] = e.what();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(identical, kClients);
    for (const auto& f : failures) EXPECT_EQ(f, "");
    EXPECT_EQ(log.lineCount(), static_cast<std::size_t>(kClients));  // one "Sombody Connect : " each
}

// quorvel-cli serve, from outside, as a dedicated server runs it.
class ServeCommand : public ::testing::Test {
protected:
    static int PortFrom(const std::string& output) {
        std::smatch m;
        return std::regex_search(output, m, std::regex("listening on port ([0-9]+)")) ? std::stoi(m[1]) : 0;
    }
    static std::string WaitForOutput(test::BackgroundProcess& p, const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            const std::string out = p.output();
            if (out.find(text) != std::string::npos) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return p.output();
    }
    test::TempDir up, secrets;
};

TEST_F(ServeCommand, ServesUntilTerminated) {
    SKIP_ON_WINDOWS("curl (and a stop by signal)");
    up.write("a.zip", "zipped");
    const auto passwordFile = secrets.write("password", "s3cret pass\r\nsecond line ignored\n");
    for (int signal : {SIGTERM, SIGINT}) {
        test::BackgroundProcess serve({QUORVEL_CLI_PATH, "serve", up.str(), "--port", "0", "--login", "host",
                                       "--password-file", passwordFile.string()});
        const std::string started = WaitForOutput(serve, "listening on port");
        const int port = PortFrom(started);
        ASSERT_NE(port, 0) << started;
        EXPECT_TRUE(std::regex_search(started, std::regex("^Server created : [0-9:]+\n")));

        const std::string where = "127.0.0.1:" + std::to_string(port) + "/a.zip";
        const auto fetched = test::Run({"curl", "-s", "-S", "--max-time", "30", "ftp://host:s3cret%20pass@" + where});
        EXPECT_EQ(fetched.exitCode, 0) << fetched.err;
        EXPECT_EQ(fetched.out, "zipped");
        EXPECT_NE(test::Run({"curl", "-s", "--max-time", "30", "ftp://MyLogin:TeaKettles@" + where}).exitCode, 0);
        EXPECT_NE(WaitForOutput(serve, "Sombody Connect : ").find("Sombody Connect : "), std::string::npos);

        EXPECT_EQ(serve.stop(signal), 0);
        const std::string out = serve.output();
        EXPECT_TRUE(std::regex_search(out, std::regex("\nServer Stopped : [0-9:]+\n$"))) << out;
        EXPECT_EQ(out.find("s3cret"), std::string::npos);  // the password is never printed
    }
}

TEST_F(ServeCommand, PortThatCannotBeOpened) {
    test::TestListener taken("0.0.0.0");
    const int port = taken.port();
    const auto r = test::Run({QUORVEL_CLI_PATH, "serve", up.str(), "--port", std::to_string(port)}, {},
                       std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Could not bind socket. Address and port are already in use.\n");

    // A port that is not a number is a wrong command line, refused before anything starts.
    const auto bad = test::Run({QUORVEL_CLI_PATH, "serve", up.str(), "--port", "abc"}, {}, std::chrono::seconds(20));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')),
              "quorvel-cli serve: --port needs a port number from 0 to 65535, not 'abc'");
}

}  // namespace
}  // namespace quorvel
