// ftpsh end to end where connecting fails or is cancelled, and where the user's own input
// is wrong: the FsError it names, what runs after a failure, Ctrl-C, the exit status.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/host/ftpsh_process.h"

namespace {

using ftpsh_test::Describe;
using ftpsh_test::Outcome;
using ftpsh_test::RunFtpsh;
using ftpsh_test::TempFile;

// A listening loopback socket and its port; with `fillers` > backlog the kernel's queue of
// unaccepted connections is full, so that it drops further requests and a connect to it
// blocks until it times out.
class Listener {
public:
    explicit Listener(int fillers) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < fillers; ++i) {
            fillers_.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            connect(fillers_.back(), reinterpret_cast<sockaddr*>(&address), length);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(fillers > 0 ? 100 : 0));
    }
    ~Listener() { Close(); }
    void Close() {
        for (int fd : fillers_) close(fd);
        fillers_.clear();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }
    std::string Address() const { return "ftp://bob:pw@127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(FtpshFailures, AFailedConnectIsNamedAndEndsAScriptFile) {
    // A port taken and given back, where nothing listens; the open from a script file.
    Listener closed(0);
    closed.Close();
    TempFile script("# connect to nobody\nopen " + closed.Address() + "\nhelp\n", "script");
    Outcome outcome = RunFtpsh({script.path()});
    EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);
    EXPECT_NE(outcome.err.find("open: error -61 (connection refused)"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out.find("Commands:"), std::string::npos) << "help ran after a failure";
}

TEST(FtpshFailures, CtrlCCancelsABlockingConnect) {
    Listener full(3);
    TempFile settings;
    ftpsh_test::Process ftpsh(ftpsh_test::FtpshPath(), {"-c", "open " + full.Address()},
                              settings.SettingsEnvironment());
    // The connect waits for an answer that never comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    auto pressed = std::chrono::steady_clock::now();
    ftpsh.Signal(SIGINT);
    Outcome outcome = ftpsh.Finish(10000);
    EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);
    EXPECT_NE(outcome.err.find("open: error -86 (cancelled)"), std::string::npos) << outcome.err;
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(3));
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
        {{"-c", "ls"}, 1, "ls: not connected"},
        {{"-c", "close"}, 1, "close: not connected"},
        {{"-c", "rename a"}, 1, "usage: rename OLD NEW"},
        {{"-c", "pwd x"}, 1, "usage: pwd"},
        {{"-c", "dir a b"}, 1, "usage: dir [PATTERN]"},
        {{"-c", "glob"}, 1, "usage: glob PATTERN"},
        {{"-c", "attr a b"}, 1, "usage: attr NAME"},
        {{"-c", "answer USER_PASSWORD"}, 1, "an answer names a dialog and at least one step"},
        {{"-c", "answer USER_PASSWORD \"500=x OK"}, 1, "a quote is not closed"},
        {{"-c", "protocol maybe"}, 1, "usage: protocol on|off"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.back());
        Outcome outcome = RunFtpsh(test.arguments);
        EXPECT_EQ(outcome.exitCode, test.exitCode) << Describe(outcome);
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
    }

    // A dialog answer left over is told of, and a quit ends a script at once.
    Outcome outcome = RunFtpsh({"-c", "answer FTP_UN_DLG 501=bob OK; quit; dir"});
    EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
    EXPECT_EQ(outcome.err, "ftpsh: 1 dialog answer(s) not used\n");
}

}  // namespace
