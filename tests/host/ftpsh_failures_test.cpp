// ftpsh end to end where connecting fails or is cancelled, and where the user's own input
// is wrong: the FsError it names, what runs after a failure, Ctrl-C, the exit status.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/host/ftpsh_process.h"

namespace {

using ftpsh_test::Outcome;
using ftpsh_test::Process;
using ftpsh_test::RunFtpsh;
using ftpsh_test::TempFile;

std::string Show(const Outcome& outcome) {
    return "exit " + std::to_string(outcome.exitCode) + "\n--- out:\n" + outcome.out +
           "--- err:\n" + outcome.err;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A loopback port where nothing listens: taken, then given back.
uint16_t ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    uint16_t port = PortOf(fd);
    close(fd);
    return port;
}

// A listener whose queue of unaccepted connections is full: the kernel drops further
// connection requests, so a connect to it blocks until it times out.
class FullListener {
public:
    FullListener() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 0);
        port_ = PortOf(listener_);
        for (int i = 0; i < 3; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in target = Loopback(port_);
            connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
            fillers_.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~FullListener() {
        for (int fd : fillers_) close(fd);
        close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(FtpshFailures, ConnectFailuresAreNamedAndEndTheScript) {
    const std::string refused = "ftp://bob:pw@127.0.0.1:" + std::to_string(ClosedPort());

    Outcome outcome = RunFtpsh({"-c", "open " + refused + "; help"});
    EXPECT_EQ(outcome.exitCode, 1) << Show(outcome);
    EXPECT_NE(outcome.err.find("open: error -61 (connection refused)"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out.find("Commands:"), std::string::npos) << "help ran after a failure";

    // The same from a script file.
    TempFile script("# connect to nobody\nopen " + refused + "\nhelp\n", "script");
    outcome = RunFtpsh({script.path()});
    EXPECT_EQ(outcome.exitCode, 1) << Show(outcome);
    EXPECT_NE(outcome.err.find("error -61 (connection refused)"), std::string::npos);
    EXPECT_EQ(outcome.out.find("Commands:"), std::string::npos);

    outcome = RunFtpsh({"-c", "open ftp://bob:pw@no-such-host.invalid"});
    EXPECT_EQ(outcome.exitCode, 1) << Show(outcome);
    EXPECT_NE(outcome.err.find("open: error -67 (host name does not resolve)"), std::string::npos)
        << outcome.err;
}

TEST(FtpshFailures, CtrlCCancelsABlockingConnect) {
    FullListener listener;
    TempFile settings;
    Process ftpsh(ftpsh_test::FtpshPath(),
                  {"-c", "open ftp://bob:pw@127.0.0.1:" + std::to_string(listener.port())},
                  settings.SettingsEnvironment());
    // The connect waits for an answer that never comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    auto pressed = std::chrono::steady_clock::now();
    ftpsh.Signal(SIGINT);
    Outcome outcome = ftpsh.Finish(10000);
    auto took = std::chrono::steady_clock::now() - pressed;
    EXPECT_EQ(outcome.exitCode, 1) << Show(outcome);
    EXPECT_NE(outcome.err.find("open: error -86 (cancelled)"), std::string::npos) << outcome.err;
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(FtpshFailures, CtrlCWhileWaitingForACommandDoesNotEndFtpsh) {
    TempFile settings;
    Process ftpsh(ftpsh_test::FtpshPath(), {}, settings.SettingsEnvironment());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ftpsh.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ftpsh.Signal(SIGINT);
    ftpsh.Write("help\n");
    EXPECT_TRUE(ftpsh.WaitForOutput("Commands:", 5000));
    ftpsh.Write("quit\n");
    Outcome outcome = ftpsh.Finish(5000);
    EXPECT_EQ(outcome.exitCode, 0) << Show(outcome);
    EXPECT_EQ(outcome.signal, 0);
}

TEST(FtpshFailures, MistakesInTheUsersInputAreRefusedBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--no-such-option"}, 2, "unknown option --no-such-option"},
        {{"-c"}, 2, "-c needs a value"},
        {{"--host-type", "BeOS"}, 2, "unknown host type BeOS"},
        {{"-c", "help", "ftp://host"}, 2, "-c takes the place of an address or a script"},
        {{"/no/such/script"}, 2, "cannot read the script /no/such/script"},
        {{"-c", "list"}, 1, "unknown command \"list\""},
        {{"-c", "open ftp://bob@host:99999"}, 1, "open: bad port \"99999\""},
        {{"-c", "open ftp://bob@host:0"}, 1, "open: bad port \"0\""},
        {{"-c", "open http://host"}, 1, "open: only ftp:// addresses can be opened"},
        {{"-c", "open ftp://bob%4@host"}, 1, "open: bad %-escape in the user name"},
        {{"-c", "open ftp://bob:a%0Db@host"}, 1, "open: the password holds a NUL, CR or LF"},
        {{"-c", "open ftp://host/pub/file"}, 1, "open: a path after the server is not supported"},
        {{"-c", "open ftp://" + std::string(256, 'h')}, 1, "longer than 255 characters"},
        {{"-c", "open ftp://" + std::string(320, 'u') + "@host"}, 1, "at most 319 characters"},
        {{"-c", "quote SYST"}, 1, "quote: not connected"},
        {{"-c", "cd /"}, 1, "cd: not connected"},
        {{"-c", "system"}, 1, "system: not connected"},
        {{"-c", "rename a"}, 1, "usage: rename OLD NEW"},
        {{"-c", "pwd x"}, 1, "usage: pwd"},
        {{"-c", "ls"}, 1, "ls: not connected"},
        {{"-c", "dir a b"}, 1, "usage: dir [PATTERN]"},
        {{"-c", "glob"}, 1, "usage: glob PATTERN"},
        {{"-c", "info"}, 1, "usage: info NAME..."},
        {{"-c", "attr a b"}, 1, "usage: attr NAME"},
        {{"-c", "close"}, 1, "close: not connected"},
        {{"-c", "answer USER_PASSWORD"}, 1, "an answer names a dialog and at least one step"},
        {{"-c", "answer USER_PASSWORD \"500=x OK"}, 1, "a quote is not closed"},
        {{"-c", "protocol maybe"}, 1, "usage: protocol on|off"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.back());
        Outcome outcome = RunFtpsh(test.arguments);
        EXPECT_EQ(outcome.exitCode, test.exitCode) << Show(outcome);
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
    }

    // A dialog answer left over is told of, and a quit ends a script at once.
    Outcome outcome = RunFtpsh({"-c", "answer FTP_UN_DLG 501=bob OK; quit; dir"});
    EXPECT_EQ(outcome.exitCode, 0) << Show(outcome);
    EXPECT_NE(outcome.err.find("1 dialog answer(s) not used"), std::string::npos) << outcome.err;
}

}  // namespace
