// ftpsh end to end where connecting fails or is cancelled, and where the user's own input
// is wrong: the FsError it names, what runs after a failure, Ctrl-C, the exit status. And
// the README's command table, which must be ftpsh's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/host/ftpsh_process.h"

namespace {

using ftpsh_test::Describe;
using ftpsh_test::Listener;
using ftpsh_test::Outcome;
using ftpsh_test::RunFtpsh;
using ftpsh_test::TempFile;

TEST(FtpshFailures, AFailedConnectIsNamedAndEndsAScriptFile) {
    // A port taken and given back, where nothing listens; the open from a script file.
    Listener closed;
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
        // Loopback addresses, so that a port or user part read wrongly connects nowhere else.
        {{"-c", "open ftp://bob@127.0.0.1:65536"}, 1, "open: bad port \"65536\""},
        // The last '@' ends the user part: "p@s/x" is the password, not part of the server.
        {{"-c", "open ftp://bob:p@s/x@127.0.0.1:0"}, 1, "open: bad port \"0\""},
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

// The rows ftpsh makes of its command table, the same and in the same order.
TEST(FtpshCommands, ReadmeTableIsTheCommandTable) {
    std::ifstream readme(FTPSH_README);
    std::string line, rows;
    for (bool table = false; std::getline(readme, line);) {
        if (line.rfind("| Command |", 0) == 0) table = true;
        else if (table && line.rfind("| `", 0) == 0) rows += line + "\n";
        else if (table && line.rfind("|-", 0) != 0) break;
    }
    Outcome outcome = RunFtpsh({"--commands-markdown"});
    EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
    EXPECT_EQ(rows, outcome.out) << "-: the README's command table, +: ftpsh's";
}

}  // namespace
