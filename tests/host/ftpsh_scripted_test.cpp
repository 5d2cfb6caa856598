// ftpsh end to end against the scripted FTP server: the exact bytes a command line makes
// the module send, the protocol lines and messages ftpsh prints, its answers to dialogs
// and its exit status; and its copies: mget asking the file type once for all its files,
// cat of a stalled file, on a terminal the progress line and Ctrl-C stopping a download.
// Then, without a server's script, where connecting fails or is cancelled and where the
// user's own input is wrong: the FsError it names, what runs after a failure, Ctrl-C, the
// exit status; and the README's command table, which must be ftpsh's own. Last, the
// records of the dialogs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/ftpsh_process.h"
#include "tests/support/scripted_server.h"

namespace {

using ftpsh_test::Describe;
using ftpsh_test::Listener;
using ftpsh_test::Outcome;
using ftpsh_test::ProtocolLines;
using ftpsh_test::RunFtpsh;
using ftpsh_test::TempFile;
using tvtest::ReadFile;
using tvtest::ScriptedServer;

std::string Address(const std::string& credentials, const ScriptedServer& server) {
    return "ftp://" + credentials + "127.0.0.1:" + std::to_string(server.Port());
}

// The greeting, then one USER/PASS round per password with the server's reply to it.
void Logon(ScriptedServer& server, const std::string& user,
           const std::vector<std::pair<std::string, std::string>>& passwords) {
    server.Reply("220 scripted ready\r\n");
    for (const auto& [password, reply] : passwords) {
        server.Expect("USER " + user + "\r\n").Reply("331 Password required\r\n");
        server.Expect("PASS " + password + "\r\n").Reply(reply);
    }
}

// The initial transfer options that end every open.
void Options(ScriptedServer& server, const std::string& type = "A",
             const std::string& structure = "F") {
    server.Expect("TYPE " + type + "\r\n").Reply("200 Type set\r\n");
    server.Expect("STRU " + structure + "\r\n").Reply("200 Structure set\r\n");
}

// Logged on as bob with the password pw, the options set.
void Logon(ScriptedServer& server) {
    Logon(server, "bob", {{"pw", "230 Logged on\r\n"}});
    Options(server);
}

void Quit(ScriptedServer& server) { server.Expect("QUIT\r\n").Reply("221 Goodbye\r\n"); }

// A data command whose data connection the server opens to the announced PORT.
ScriptedServer& Transfer(ScriptedServer& server, const std::string& command) {
    server.ExpectLineStartingWith("PORT 127,0,0,1,").Reply("200 PORT command successful.\r\n");
    return server.Expect(command + "\r\n").Reply("150 Here it comes.\r\n").ConnectToPort();
}

// A transfer of `data` from the server, complete.
void Fetch(ScriptedServer& server, const std::string& command, const std::string& data) {
    Transfer(server, command).DataSend(data).DataClose().Reply("226 Transfer complete.\r\n");
}

// Starts the server's script, runs ftpsh to its end with a settings file holding
// `settings` and checks that ftpsh followed the script and ended with `exitCode`.
Outcome Play(ScriptedServer& server, int exitCode, const std::vector<std::string>& arguments,
             const std::string& settings = "") {
    server.Start();
    TempFile ini(settings);
    Outcome outcome = RunFtpsh(arguments, ini.SettingsEnvironment());
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(outcome.exitCode, exitCode) << Describe(outcome);
    return outcome;
}

TEST(Ftpsh, CommandsSendExactlyTheirLinesAndPrintWhatCameOfThem) {
    ScriptedServer server;
    Logon(server, "bob", {{"pw", "230 Logged on\r\n"}});
    // Without --host-type ftpsh has the module detect the remote system.
    server.Expect("SYST\r\n").Reply("215 UNIX Type: L8\r\n");
    Options(server);
    server.Expect("SYST\r\n").Reply("215 UNIX Type: L8\r\n");
    server.Expect("CWD my dir\r\n").Reply("250 Okay.\r\n");
    server.Expect("PWD\r\n").Reply("257 \"/my dir\" is the current directory\r\n");
    server.Expect("MKD new\r\n").Reply("257 \"/my dir/new\" created\r\n");
    server.Expect("RNFR a b\r\n").Reply("350 Ready for RNTO.\r\n");
    server.Expect("RNTO c\r\n").Reply("250 Rename successful.\r\n");
    server.Expect("DELE gone.txt\r\n").Reply("250 Deleted.\r\n");
    server.Expect("RMD full\r\n").Reply("550 Directory not empty.\r\n");
    // The failure ends the script; leaving still logs off.
    Quit(server);
    Outcome outcome = Play(
        server, 1, {"-c", "open " + Address("bob:pw@", server) +
                              "; quote SYST; system; cd \"my dir\"; pwd; pwd; mkdir new; rename \"a b\" c; "
                              "rm gone.txt; help; rmdir full; pwd"});
    // Without --show-protocol only the typed command's exchange is printed.
    EXPECT_EQ(ProtocolLines(outcome.out), (std::vector<std::string>{"--> SYST", "<-- 215 UNIX Type: L8"}));
    ftpsh_test::ExpectContains(outcome.out, {"Connected to 127.0.0.1 port " + std::to_string(server.Port()) +
                                " as bob (remote system UNIX).\n",
                            "Remote system: UNIX\n", "Changed the directory to my dir.\n",
                            "/my dir\n/my dir\n", "Made the directory new.\n",
                            "Renamed a b to c.\n", "Deleted gone.txt.\n",
                            "SupportPasv=1 in section FTP_Protocol"});
    EXPECT_EQ(outcome.err, "ftpsh: rmdir: error -13 (access denied)\n");
}

TEST(Ftpsh, ListingCommandsPrintEveryEntryAndTellWhatFailed) {
    // 70 files and a directory: more than one read of 64 entries. Heading lines carry no
    // entry; the server's control characters are shown, not sent to the terminal.
    const std::string line = "-rw-r--r--   1 bob  staff  10 Jan 12 12:34 ";
    std::string big = "total 71\r\n";
    std::string names;
    for (int i = 0; i < 70; ++i) {
        big += line + "file" + std::to_string(i) + "\r\n";
        names += "file" + std::to_string(i) + "\n";
    }
    big += "drwxr-xr-x   2 bob  staff  512 Jan 12  1995 my dir\r\n" + line + "odd\x1b[2Jname\r\n";
    names += "my dir/\nodd^[[2Jname\n";

    ScriptedServer server;
    Logon(server);
    Fetch(server, "LIST", big);
    Fetch(server, "LIST *.txt", line + "a.txt\r\n" + line + "b\rc.txt\r\n");
    Fetch(server, "LIST sub/*",
          line + "sub/file.c\r\ndrwxr-xr-x   2 bob  staff  512 Jan 12 12:34 sub/inner\r\n");
    // Nothing to list, then a refused data connection.
    server.ExpectLineStartingWith("PORT ").Reply("200 PORT command successful.\r\n")
        .Expect("LIST gone\r\n").Reply("550 No such file or directory.\r\n");
    server.ExpectLineStartingWith("PORT ").Reply("200 PORT command successful.\r\n")
        .Expect("LIST\r\n").Reply("425 Can't open data connection.\r\n");
    Quit(server);

    // The refused listing ends the script; nothing follows it.
    Outcome outcome = Play(server, 1, {"--host-type", "UNIX", "-c",
                                    "open " + Address("bob:pw@", server) +
                                        "; ls; dir *.txt; glob sub/*; ls gone; ls; ls"});
    EXPECT_EQ(outcome.out, "Connected to 127.0.0.1 port " + std::to_string(server.Port()) +
                               " as bob (remote system UNIX).\n" + names + line + "a.txt\n" +
                               line + "b^Mc.txt\nsub/file.c\nsub/inner/\n");
    EXPECT_EQ(outcome.err, "ftpsh: ls: error -158 (unexpected reply)\n");

    // A connection lost while attr asks about a name: the module gives 0 and leaves the
    // attribute record as it was, which ftpsh does not take for a plain file.
    ScriptedServer lost;
    Logon(lost);
    lost.Expect("PWD\r\n").Close();
    outcome = Play(lost, 1, {"--host-type", "UNIX", "-c", "open " + Address("bob:pw@", lost) + "; attr x"});
    EXPECT_EQ(outcome.err, "ftpsh: attr: the server did not tell what x is\n");
}

TEST(Ftpsh, ShownProtocolMasksThePasswordAndARefusedQuoteEndsTheScript) {
    ScriptedServer server;
    server.Reply("220-Welcome to the\r\n220 scripted server\r\n")
        .Expect("USER bob\r\n")
        .Reply("331 Password required\r\n")
        .Expect("PASS s3cret\r\n")
        .Reply("230 Logged on\r\n");
    Options(server);
    server.Expect("FEAT\r\n").Reply("500 FEAT \x1b[2Jnot\x07 understood\r\n");
    Quit(server);
    Outcome outcome = Play(server, 1, {"--show-protocol", "--host-type", "UNIX", "-c",
                                    "open " + Address("bob:s3cret@", server) + "; quote FEAT; close"});
    EXPECT_EQ(outcome.err, "ftpsh: quote: the server answered 500\n");
    // No close after the refusal; the server's control characters are shown.
    EXPECT_EQ(outcome.out, "<-- 220-Welcome to the\n<-- 220 scripted server\n--> USER bob\n"
                           "<-- 331 Password required\n--> PASS ******\n<-- 230 Logged on\n--> TYPE A\n"
                           "<-- 200 Type set\n--> STRU F\n<-- 200 Structure set\nConnected to 127.0.0.1 port " +
                               std::to_string(server.Port()) + " as bob (remote system UNIX).\n--> FEAT\n"
                               "<-- 500 FEAT ^[[2Jnot^G understood\n--> QUIT\n<-- 221 Goodbye\n");
}

TEST(Ftpsh, SavedOptionsAndCommandLineChooseTheInitialRepresentation) {
    const std::string fixedAsciiRecord =
        "[FTP_Protocol]\nFileType=1\nFileStructure=0\nDetermineFileType=0\n";
    // The settings, the command line's options, and the TYPE and STRU the open sends.
    const std::tuple<std::string, std::vector<std::string>, const char*, const char*> cases[] = {
        {fixedAsciiRecord, {}, "A", "R"},
        {fixedAsciiRecord, {"--binary", "--file-structure"}, "I", "F"},
        // A fixed type from the command line alone keeps the saved file structure default.
        {"", {"--binary"}, "I", "F"},
        {fixedAsciiRecord, {"--determine-type"}, "A", "F"},
    };
    for (const auto& [settings, options, type, structure] : cases) {
        SCOPED_TRACE(settings + " with " + std::to_string(options.size()) + " options");
        ScriptedServer server;
        Logon(server, "bob", {{"pw", "230 Logged on\r\n"}});
        Options(server, type, structure);
        Quit(server);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--host-type", "UNIX", "-c", "open " + Address("bob:pw@", server)});
        Play(server, 0, arguments, settings);
    }
}

TEST(Ftpsh, DialogsAreAnsweredFromTheScriptInOrderOrCancelled) {
    // Percent escapes in the address give the texts that are sent.
    ScriptedServer server;
    Logon(server, "bob@home",
          {{"wr:ng", "530 Login incorrect\r\n"},
           {"still wrong", "530 Login incorrect\r\n"},
           {"right", "230 Logged on\r\n"}});
    Options(server);
    Quit(server);
    // The file's answers come before those of the commands.
    TempFile answers("# first refusal\nUSER_PASSWORD 500=\"still wrong\" OK\n", "answers");
    Outcome outcome = Play(server, 0, {"--batch", "--host-type", "7", "--answers", answers.path(), "-c",
                                    "answer USER_PASSWORD 500=right OK; open " +
                                        Address("bob%40home:wr%3Ang@", server) + "; close"});
    const std::string answered = "[dialog USER_PASSWORD \"Password Required\" answered from the script]\n";
    EXPECT_EQ(outcome.out, answered + answered + "Connected to 127.0.0.1 port " + std::to_string(server.Port()) +
                               " as bob@home (remote system UNIX).\nClosed the connection to 127.0.0.1.\n");

    // No user name in the address: the server refuses the empty one and the module asks;
    // neither no answer nor one for a control the dialog lacks gives it a name, and help
    // does not run after the failure.
    for (const auto& [answer, told] : std::vector<std::pair<std::string, std::string>>{
             {"", "[dialog FTP_UN_DLG \"Username Required\" cancelled: no answer given]\n"},
             {"answer FTP_UN_DLG 999=bob OK; ",
              "[dialog FTP_UN_DLG \"Username Required\" answered from the script]\n"
              "ftpsh: step 1 of the answer to FTP_UN_DLG: no control 999; dialog cancelled\n"}}) {
        SCOPED_TRACE(answer);
        ScriptedServer refusing;
        refusing.Reply("220 scripted ready\r\n").Expect("USER \r\n").Reply("530 Not logged in\r\n");
        // The module leaves the failed connection attached; ftpsh releases it.
        Quit(refusing);
        outcome = Play(refusing, 1, {"--batch", "-c", answer + "open " + Address("", refusing) + "; help"});
        EXPECT_EQ(outcome.err, "ftpsh: open: error -150 (user name prompt cancelled)\n");
        EXPECT_EQ(outcome.out, told);
    }
}

TEST(Ftpsh, AtATerminalPromptsAreFormsAndPasswordsAreNotShown) {
    ScriptedServer server;
    Logon(server, "bob", {{"", "530 Login incorrect\r\n"}, {"Zq9-secret", "230 Logged on\r\n"}});
    Options(server);
    Quit(server);
    server.Start();

    TempFile settings;
    auto terminal = ftpsh_test::Terminal({"--host-type", "UNIX"}, settings.SettingsEnvironment());
    // Ctrl-C at the prompt drops the line being typed, and ftpsh stays.
    ASSERT_TRUE(terminal.Converse(
        {{"ftpsh> ", "open nowhere\x03"}, {"^C", ""}, {"ftpsh> ", "open " + Address("bob@", server) + "\r"},
         {"== Password Required ==", ""}, {"Please Enter Your User Password: ", "Zq9-secret\r"},
         {"Connected to 127.0.0.1", ""}, {"ftpsh 127.0.0.1> ", "quit\r"}}))
        << terminal.screen();
    EXPECT_EQ(terminal.Finish(5000).exitCode, 0) << terminal.screen();
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(terminal.screen().find("Zq9"), std::string::npos) << terminal.screen();
}

TEST(FtpshCopies, MgetAsksTheFileTypeOnceForAllItsFiles) {
    ScriptedServer server;
    Logon(server);
    const std::string line = "-rw-r--r--   1 u  g  4 Jan 12 12:34 ";
    Fetch(server, "LIST *.txt", line + "one.txt\r\n" + line + "two.txt\r\n");
    server.Expect("TYPE I\r\n").Reply("200 ok\r\n");
    // Text without a line end: the question, whose answer holds for two.txt too.
    Fetch(server, "RETR one.txt", "word");
    Fetch(server, "RETR two.txt", "a\nb");
    Quit(server);
    tvtest::TempFolder folder;
    Play(server, 0, {"--batch", "--host-type", "UNIX", "-c", "answer FTP_FILETYPE_DLG 601 602; open " +
                     Address("bob:pw@", server) + "; lcd " + folder.path() + "; mget *.txt"});
    EXPECT_EQ(ReadFile(folder / "one.txt") + ReadFile(folder / "two.txt"), "worda\r\nb");
}

// cat reads through the remote file handle, which never waits in the module: ftpsh bounds
// the silence itself by TimeoutSeconds, keeping what came before.
TEST(FtpshCopies, CatOfAStalledFileEndsAfterTheTimeOut) {
    ScriptedServer server;
    Logon(server);
    server.Expect("TYPE I\r\n").Reply("200 ok\r\n");
    Transfer(server, "RETR slow.txt").DataSend("first bytes").Pause(4000);
    server.Start();
    TempFile ini("[FTP_Protocol]\nTimeoutSeconds=1\n");
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = RunFtpsh({"--batch", "--host-type", "UNIX", "-c",
                                   "open " + Address("bob:pw@", server) + "; cat slow.txt"},
                                  ini.SettingsEnvironment());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);
    EXPECT_NE(outcome.out.find("first bytes"), std::string::npos) << Describe(outcome);
    EXPECT_NE(outcome.err.find("cat: error -60"), std::string::npos) << Describe(outcome);
}

TEST(FtpshCopies, OnATerminalProgressIsShownAndCtrlCStopsTheDownload) {
    ScriptedServer server;
    Logon(server);
    // The listing tells the size; 20000 bytes come, then the server keeps the rest waiting.
    Fetch(server, "LIST big", "-rw-r--r--   1 u  g  40000 Jan 12 12:34 big\r\n");
    server.Expect("TYPE I\r\n").Reply("200 ok\r\n");
    Transfer(server, "RETR big").DataSend(std::string(20000, '\x01')).Pause(3000);
    server.Reply("426 Aborted\r\n");
    Quit(server);
    server.Start();
    tvtest::TempFolder folder;
    TempFile settings;
    auto terminal = ftpsh_test::Terminal({"--batch", "--host-type", "UNIX"}, settings.SettingsEnvironment());
    // Each line is typed at the prompt (the line editor drops what comes before it); the
    // Ctrl-C cancels the wait for the rest (or stops the copy at the host's turn), and
    // every byte that came is written.
    ASSERT_TRUE(terminal.Converse({{"ftpsh> ", "open " + Address("bob:pw@", server) + "\r"},
                                   {"> ", "lcd " + folder.path() + "\r"}, {"> ", "get big\r"},
                                   {"big  18432 bytes  46%", "\x03"}, {"; 20000 bytes of big written", ""},
                                   {"> ", "quit\r"}}))
        << terminal.screen();
    EXPECT_EQ(terminal.Finish(5000).exitCode, 0);
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(ReadFile(folder / "big"), std::string(20000, '\x01'));
}

TEST(FtpshFailures, AFailedConnectIsNamedAndEndsAScriptFile) {
    // A port taken and given back, where nothing listens; the open from a script file.
    Listener closed;
    closed.Close();
    TempFile script("# connect to nobody\nopen " + closed.Address() + "\nhelp\n", "script");
    Outcome outcome = RunFtpsh({script.path()});
    EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);
    EXPECT_EQ(outcome.err, "ftpsh: open: error -61 (connection refused)\n");
    EXPECT_EQ(outcome.out, "") << "help ran after a failure";
}

TEST(FtpshFailures, CtrlCCancelsABlockingConnect) {
    Listener full(3);
    TempFile settings;
    ftpsh_test::Process ftpsh(FTPSH_PROGRAM, {"-c", "open " + full.Address()},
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
    // The arguments, the exit status and what the error output tells.
    const std::tuple<std::vector<std::string>, int, std::string> cases[] = {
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
        {{"-c", "answer USER_PASSWORD"}, 1, "an answer names a dialog and at least one step"},
        {{"-c", "answer USER_PASSWORD \"500=x OK"}, 1, "a quote is not closed"},
        {{"-c", "protocol maybe"}, 1, "usage: protocol on|off"},
    };
    for (const auto& [arguments, exitCode, message] : cases) {
        SCOPED_TRACE(arguments.back());
        Outcome outcome = RunFtpsh(arguments);
        EXPECT_EQ(outcome.exitCode, exitCode) << Describe(outcome);
        EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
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

// Every dialog of the module as a person finds it before answering: one logon that meets
// each prompt (user name, password, account), the remote-system question, the protocol
// window, the file type question, the transfer options with a refused structure (whose
// message box only Windows has as a window) and the status, recorded by ftpsh
// --screenshots. Each record (title, controls with id, kind, text and state) must equal the
// one in tests/wine/dialogs/, on Linux through the POSIX stand-in and, under Wine, through
// the real Windows controls, so that the stand-in shows what Windows shows. Under Wine the
// pictures come too; TVFTP_DIALOG_PICTURES=DIR keeps them there (docs/dialogs/render.sh
// makes the README's pictures from them).
// The server refuses the first user name and the first password and asks for an account
// that it refuses too; SYST tells nothing; the file has no line end and no binary byte in
// it, so the module asks what it is. ftpsh, or ftpsh.exe under Wine, records each dialog in
// `records`; they must be those of tests/wine/dialogs, in the order the scenario meets them.
void PlayEveryDialog(bool windows, const std::string& records) {
    ScriptedServer server;
    server.Reply("220 scripted ready\r\n")
        .Expect("USER nobody\r\n").Reply("530 Unknown user\r\n")
        .Expect("USER u\r\n").Reply("331 Password required\r\n")
        .Expect("PASS wrong\r\n").Reply("530 Login incorrect\r\n")
        .Expect("USER u\r\n").Reply("331 Password required\r\n")
        .Expect("PASS pw\r\n").Reply("332 Account required\r\n")
        .Expect("ACCT \r\n").Reply("530 Account refused\r\n")
        .Expect("USER u\r\n").Reply("331 Password required\r\n")
        .Expect("PASS pw\r\n").Reply("332 Account required\r\n")
        .Expect("ACCT acc\r\n").Reply("230 Logged on\r\n")
        .Expect("SYST\r\n").Reply("500 Unknown command\r\n")
        .Expect("TYPE A\r\n").Reply("200 Type set\r\n")
        .Expect("STRU F\r\n").Reply("200 Structure set\r\n")
        .Expect("NOOP\r\n").Reply("200 NOOP ok\r\n")
        .Expect("TYPE I\r\n").Reply("200 ok\r\n")
        .ExpectLineStartingWith("PORT ").Reply("200 ok\r\n")
        .Expect("RETR line.txt\r\n").ConnectToPort().Reply("150 Opening\r\n")
        .DataSend("a single line without its end").DataClose().Reply("226 Done\r\n")
        .Expect("PWD\r\n").Reply("257 \"/\" is the current directory\r\n")
        .Expect("TYPE I\r\n").Reply("200 Type set\r\n")
        .Expect("STRU R\r\n").Reply("504 Structure not implemented\r\n")
        .Expect("QUIT\r\n").Reply("221 Goodbye\r\n");
    server.Start();
    tvtest::TempFolder local;
    const std::string drive = windows ? "Z:" : "";
    const std::vector<std::string> arguments = {
        "--batch", "--screenshots", drive + records, "-c",
        "answer FTP_UN_DLG 501=u OK; answer USER_PASSWORD 500=pw OK; "
        "answer FTP_CD_DLG 500=acc OK; answer AUTODETECT_DLG 808=UNIX OK; "
        "answer FTP_FILETYPE_DLG Binary Transfer; open ftp://nobody:wrong@127.0.0.1:" +
            std::to_string(server.Port()) + "; protocol on; quote NOOP; protocol off; lcd " +
            drive + local.path() + "; get line.txt; status; "
            "answer FTP_OPTIONS_DLG 407=off 401=on 404=on OK; options"};
    Outcome outcome =
        windows ? ftpsh_test::RunFtpshUnderWine(arguments) : ftpsh_test::RunFtpsh(arguments);
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);  // the refused structure
    // The message box is a window on Windows only (the POSIX platform hands its text to
    // ftpsh).
    std::vector<std::string> dialogs = {"FTP_UN_DLG",     "USER_PASSWORD",   "FTP_CD_DLG",
                                        "AUTODETECT_DLG", "PROTOCOL_WINDOW", "FTP_FILETYPE_DLG",
                                        "FTP_STATUS_DLG", "FTP_OPTIONS_DLG"};
    if (windows) dialogs.push_back("MESSAGEBOX");
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const std::string record = "/0" + std::to_string(i + 1) + "-" + dialogs[i] + ".txt";
        EXPECT_EQ(ReadFile(records + record),
                  ReadFile(std::string(FTPSH_DIALOG_RECORDS) + "/" + dialogs[i] + ".txt"))
            << dialogs[i] << "\n" << Describe(outcome);
    }
}

TEST(FtpshDialogs, EachDialogShowsTheControlsOfItsTemplate) {
    tvtest::TempFolder records;
    PlayEveryDialog(false, records.path());
}

// The same under Wine, with the x86_64 or the i686 ftpsh.exe that TVFTP_WINE_FTPSH names.
TEST(FtpshDialogsUnderWine, EachDialogShowsTheControlsOfItsTemplate) {
    if (auto skipped = ftpsh_test::WineSkipReason()) GTEST_SKIP() << *skipped;
    tvtest::TempFolder records;
    PlayEveryDialog(true, records.path());
    if (const char* keep = std::getenv("TVFTP_DIALOG_PICTURES")) {
        for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
            if (entry.path().extension() == ".bmp")
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" +
                                               entry.path().filename().string().substr(3),
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
