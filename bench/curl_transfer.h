// curl as the yardstick of the transfer benchmarks: one process per run, downloading one
// file, uploading one, or downloading many on one connection. Kept free of the platform
// header, as its source uses the system's process calls.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tvbench {

// What one curl run took, from its own timers where it has them.
struct CurlRun {
    double wallSeconds = 0;      // the whole process, start and logon included
    double transferSeconds = 0;  // the sum over its transfers of time_total - time_pretransfer
    // The sum of every transfer's time_total less the first one's time_pretransfer: the
    // files after the logon (a reused connection's transfer counts from its EPSV on).
    double afterLogonSeconds = 0;
    double cpuSeconds = 0;  // the process's user and system time
    // Transfers whose time_pretransfer was above half a second: curl 7.88 now and then
    // waits a whole second of its own before it connects a data connection.
    int stalls = 0;
    // afterLogonSeconds as it would have been without them: the transfers after the first
    // counted at the mean time_total of those that did not stall.
    double unstalledSeconds = 0;
};

// ftp://user:password@host:port/path, the user and password percent-encoded.
std::string CurlAddress(const std::string& host, uint16_t port, const std::string& user,
                        const std::string& password, const std::string& path);

// Runs curl once with each (address, local file) pair on one command line, `options` in
// front: the files are fetched one after the other on one connection. True when curl ended
// with status 0.
bool CurlDownloads(const std::vector<std::pair<std::string, std::string>>& files,
                   const std::vector<std::string>& options, CurlRun* run);

// Runs curl -T to send `localFile` to `address`. True when curl ended with status 0.
bool CurlUpload(const std::string& localFile, const std::string& address, CurlRun* run);

}  // namespace tvbench
