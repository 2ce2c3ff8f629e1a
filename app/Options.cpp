#include "Options.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

bool parseInt(const std::string& text, long minValue, long maxValue, long& out) {
    if (text.empty() || text.size() > 12) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < minValue || v > maxValue) return false;
    out = v;
    return true;
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool validLanguageCode(const std::string& code) {
    if (code.empty() || code.size() > 32) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != '@') return false;
    return true;
}

}  // namespace

bool parseSize(const std::string& text, int maxValue, int& width, int& height) {
    std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseInt(text.substr(0, x), 1, maxValue, w) || !parseInt(text.substr(x + 1), 1, maxValue, h)) return false;
    if (text[0] == '+' || text[x + 1] == '+') return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool parseHostPort(const std::string& text, std::string& host, std::optional<int>& port) {
    std::string h = text, p;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        h = text.substr(1, close - 1);
        std::string tail = text.substr(close + 1);
        if (!tail.empty()) {
            if (tail[0] != ':') return false;
            p = tail.substr(1);
            if (p.empty()) return false;
        }
        for (char c : h)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    } else {
        std::size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            h = text.substr(0, colon);
            p = text.substr(colon + 1);
            if (p.empty()) return false;
        }
        for (char c : h)
            if (!isHostChar(c)) return false;
    }
    if (h.empty() || h.size() > 253) return false;
    port.reset();
    if (!p.empty()) {
        long v = 0;
        if (!parseInt(p, 1, 65535, v) || p[0] == '+' || p[0] == '-') return false;
        port = static_cast<int>(v);
    }
    host = h;
    return true;
}

std::string usageText() {
    return "usage: tintfeud [options]\n"
           "  --headless             run without a display (software rendering)\n"
           "  --control              read automation commands on stdin, answer JSON lines on stdout\n"
           "  --window WxH           window size in pixels\n"
           "  --data-dir DIR         folder for settings and player data\n"
           "  --resources DIR        folder the game's pictures, sounds and texts are read from\n"
           "  --lang CODE            device language (en, zh, ja, fr, ...)\n"
           "  --seed N               fixed random seed instead of the clock\n"
           "  --server HOST[:PORT]   game server\n"
           "  --server-key KEY       game server key\n"
           "  --ssl                  use TLS to reach the game server\n"
           "  --ca-file FILE         extra trusted certificate authorities (PEM) for --ssl and\n"
           "                         --check-server, e.g. for a private server's own CA\n"
           "  --play-level N         open level N straight after the logo\n"
           "  --play-stage N         open stage N straight after the logo\n"
           "  --two-players          open a two-player board straight after the logo\n"
           "  --board WxH            open a board of that size straight after the logo\n"
           "  --check-server HOST[:PORT]  check that a game server answers, then leave\n"
           "  --player-id ID         game-service account id\n"
           "  --player-name NAME     game-service account name\n"
           "  --solve FILE           print the fewest moves for the board text in FILE, then leave\n"
           "  --report-first-frame   print on stderr when the first frame is shown (headless: the\n"
           "                         first screenshot), for start-up timing\n"
           "  --version              the game's version, then leave\n"
           "  --help                 this text\n";
}

bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i] ? argv[i] : "";
        std::string value;
        bool inlineValue = false;
        // --flag=value is accepted as well as --flag value.
        if (flag.rfind("--", 0) == 0) {
            std::size_t eq = flag.find('=');
            if (eq != std::string::npos) {
                value = flag.substr(eq + 1);
                flag = flag.substr(0, eq);
                inlineValue = true;
            }
        }
        auto needValue = [&](const char* what) -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc || !argv[i + 1]) {
                error = flag + " needs " + what;
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (inlineValue) {
                error = flag + " takes no value";
                return false;
            }
            return true;
        };
        long n = 0;
        if (flag == "--headless") {
            if (!noValue()) return false;
            o.headless = true;
        } else if (flag == "--control") {
            if (!noValue()) return false;
            o.control = true;
        } else if (flag == "--report-first-frame") {
            if (!noValue()) return false;
            o.reportFirstFrame = true;
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version") {
            if (!noValue()) return false;
            o.version = true;
        } else if (flag == "--window") {
            if (!needValue("a size WxH")) return false;
            if (!parseSize(value, 16384, o.windowWidth, o.windowHeight)) {
                error = "bad window size: " + value + " (expected WxH in pixels)";
                return false;
            }
        } else if (flag == "--data-dir") {
            if (!needValue("a folder")) return false;
            if (value.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = value;
        } else if (flag == "--resources") {
            if (!needValue("a folder")) return false;
            if (value.empty()) {
                error = "--resources needs a folder";
                return false;
            }
            o.resourceDir = value;
        } else if (flag == "--lang") {
            if (!needValue("a language code")) return false;
            if (!validLanguageCode(value)) {
                error = "bad language code: " + value;
                return false;
            }
            o.lang = value;
        } else if (flag == "--seed") {
            if (!needValue("a number")) return false;
            if (!parseInt(value, 0, UINT_MAX, n) || value[0] == '-' || value[0] == '+') {
                error = "bad seed: " + value + " (expected 0 to 4294967295)";
                return false;
            }
            o.seed = static_cast<unsigned int>(n);
        } else if (flag == "--server" || flag == "--check-server") {
            if (!needValue("HOST[:PORT]")) return false;
            std::string host;
            std::optional<int> port;
            if (!parseHostPort(value, host, port)) {
                error = "bad server address: " + value + " (expected HOST or HOST:PORT)";
                return false;
            }
            if (flag == "--server") {
                o.serverHost = host;
                o.serverPort = port;
            } else {
                o.checkServerHost = host;
                o.checkServerPort = port;
            }
        } else if (flag == "--server-key") {
            if (!needValue("a key")) return false;
            if (value.empty()) {
                error = "--server-key needs a key";
                return false;
            }
            o.serverKey = value;
        } else if (flag == "--ca-file") {
            if (!needValue("a file")) return false;
            if (value.empty()) {
                error = "--ca-file needs a file";
                return false;
            }
            o.caFile = value;
        } else if (flag == "--ssl") {
            if (!noValue()) return false;
            o.ssl = true;
        } else if (flag == "--play-level" || flag == "--play-stage") {
            if (!needValue("a number")) return false;
            if (!parseInt(value, -1000, 1000, n)) {
                error = "bad number for " + flag + ": " + value;
                return false;
            }
            (flag == "--play-level" ? o.playLevel : o.playStage) = static_cast<int>(n);
        } else if (flag == "--two-players") {
            if (!noValue()) return false;
            o.twoPlayers = true;
        } else if (flag == "--board") {
            if (!needValue("a size WxH")) return false;
            int w = 0, h = 0;
            if (!parseSize(value, 1000, w, h)) {
                error = "bad board size: " + value + " (expected WxH)";
                return false;
            }
            o.boardWidth = w;
            o.boardHeight = h;
        } else if (flag == "--player-id") {
            if (!needValue("an id")) return false;
            o.playerId = value;
        } else if (flag == "--player-name") {
            if (!needValue("a name")) return false;
            o.playerName = value;
        } else if (flag == "--solve") {
            if (!needValue("a board file")) return false;
            if (value.empty()) {
                error = "--solve needs a board file";
                return false;
            }
            o.solveFile = value;
        } else {
            error = "unknown option: " + flag;
            return false;
        }
    }
    out = o;
    return true;
}

ServerSettings serverSettingsFromOptions(const Options& options) {
    ServerSettings s = DefaultServerSettings();
    if (options.serverHost) s.host = *options.serverHost;
    if (options.serverPort) s.port = *options.serverPort;
    if (options.serverKey) s.key = *options.serverKey;
    s.ssl = options.ssl;
    if (options.caFile) s.caFile = *options.caFile;
    return s;
}

