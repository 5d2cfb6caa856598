// Every dialog of the module as a person finds it before answering: one logon that meets
// each prompt (user name, password, account), the remote-system question and the file
// type question on the scripted server, and the protocol window, recorded by ftpsh
// --screenshots. Each record (title, controls with id, kind, text and state) must equal the
// one in tests/wine/dialogs/, on Linux through the POSIX stand-in and, under Wine, through
// the real Windows controls, so that the stand-in shows what Windows shows. Under Wine the
// pictures come too; TVFTP_DIALOG_PICTURES=DIR keeps them there (docs/dialogs/render.sh
// makes the README's pictures from them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/ftpsh_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

using ftpsh_test::Describe;
using ftpsh_test::Outcome;
using tvtest::ReadFile;
using tvtest::ScriptedServer;

// The dialogs in the order the scenario meets them.
const std::vector<std::string> kDialogs = {"FTP_UN_DLG", "USER_PASSWORD", "FTP_CD_DLG",
                                           "AUTODETECT_DLG", "PROTOCOL_WINDOW", "FTP_FILETYPE_DLG"};

// The server refuses the first user name and the first password and asks for an account
// that it refuses too; SYST tells nothing; the file has no line end and no binary byte in
// it, so the module asks what it is.
void PlayEveryDialog(ScriptedServer& server) {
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
        .Expect("QUIT\r\n").Reply("221 Goodbye\r\n");
    server.Start();
}

std::string Script(const ScriptedServer& server, const std::string& localFolder) {
    return "answer FTP_UN_DLG 501=u OK; answer USER_PASSWORD 500=pw OK; "
           "answer FTP_CD_DLG 500=acc OK; answer AUTODETECT_DLG 808=UNIX OK; "
           "answer FTP_FILETYPE_DLG Binary Transfer; "
           "open ftp://nobody:wrong@127.0.0.1:" + std::to_string(server.Port()) +
           "; protocol on; quote NOOP; protocol off; lcd " + localFolder + "; get line.txt";
}

void ExpectRecords(const Outcome& outcome, const std::string& folder) {
    int number = 0;
    for (const std::string& name : kDialogs) {
        ++number;
        const std::string prefix = (number < 10 ? "0" : "") + std::to_string(number) + "-";
        const std::string expected =
            ReadFile(std::string(FTPSH_DIALOG_RECORDS) + "/" + name + ".txt");
        EXPECT_EQ(ReadFile(folder + "/" + prefix + name + ".txt"), expected)
            << name << "\n" << Describe(outcome);
    }
}

TEST(FtpshDialogs, EachDialogShowsTheControlsOfItsTemplate) {
    ScriptedServer server;
    PlayEveryDialog(server);
    tvtest::TempFolder records, local;
    Outcome outcome = ftpsh_test::RunFtpsh(
        {"--screenshots", records.path(), "-c", Script(server, local.path())});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
    ExpectRecords(outcome, records.path());
}

// The same under Wine, with the x86_64 or the i686 ftpsh.exe that TVFTP_WINE_FTPSH names.
TEST(FtpshDialogsUnderWine, EachDialogShowsTheControlsOfItsTemplate) {
    const char* program = std::getenv("TVFTP_WINE_FTPSH");
    if (program == nullptr || program[0] == '\0') GTEST_SKIP() << "TVFTP_WINE_FTPSH is not set";
    if (auto skipped = ftpsh_test::WineSkipReason()) GTEST_SKIP() << *skipped;
    ScriptedServer server;
    PlayEveryDialog(server);
    tvtest::TempFolder records, local;
    Outcome outcome = ftpsh_test::RunFtpshUnderWine(
        program, {"--screenshots", "Z:" + records.path(), "-c",
                  Script(server, "Z:" + local.path())});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
    ExpectRecords(outcome, records.path());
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
