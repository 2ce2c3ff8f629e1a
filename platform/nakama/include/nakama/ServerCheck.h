#pragma once
// Deployment check for operators: runs the game's whole network path against a server and
// reports each step with its time and a final verdict.
#include <ostream>
#include <string>

namespace Nakama {

struct ServerCheckOptions {
    std::string host;
    int port = 7350;
    std::string serverKey;
    bool ssl = false;
    std::string caFile;         // extra trusted CA (PEM), optional
    int stepTimeoutMs = 45000;  // matchmaking waits one matchmaker interval (15 s by default)
    int requestTimeoutMs = 10000;
};

// Logs in two throwaway device accounts, writes and reads a storage object, matchmakes the two
// with the game's query, joins the match and exchanges one message. Prints one line per step
// and ends with "PASS" or "FAIL: <reason>". Returns 0 on success, 1 on failure.
int runServerCheck(const ServerCheckOptions& options, std::ostream& out);
int runServerCheck(const std::string& host, int port, const std::string& serverKey, bool ssl, std::ostream& out);

}  // namespace Nakama
