// Every dialog of the module as a person finds it before answering: one logon that meets
// each prompt (user name, password, account), the remote-system question, the protocol
// window, the file type question, the transfer options with a refused structure (whose
// message box only Windows has as a window) and the status, recorded by ftpsh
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

namespace {

using ftpsh_test::Describe;
using ftpsh_test::Outcome;
using tvtest::ReadFile;
using tvtest::ScriptedServer;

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
