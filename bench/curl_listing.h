// The yardstick of the listing benchmark: curl fetching the same LIST from the same server.
// Kept free of the platform header, as its source uses the system's process calls.
#pragma once

#include <cstdint>
#include <string>

namespace tvbench {

// Where curl is, or "" when it is not installed.
std::string CurlPath();

// Runs curl once for ftp://user:password@host:port/folder/ (a directory address, which
// curl fetches with LIST; --list-only would make it NLST), its output thrown away. True
// when curl ended with status 0; *transferSeconds is then the part of its run that the
// listing itself took, from the moment curl was ready to transfer (logged on, in the
// folder, the data connection about to be set up) to its end.
bool CurlListsDirectory(const std::string& host, uint16_t port, const std::string& user,
                        const std::string& password, const std::string& folder,
                        double* transferSeconds);

}  // namespace tvbench
