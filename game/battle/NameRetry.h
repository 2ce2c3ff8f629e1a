#pragma once
// A new account is created with the name the game made up for it, and that name may already
// belong to somebody else: the server then refuses the login ("Username is already in use.",
// code 6). The lobby (for the player) and the robot (for its own account) log in again with
// another name, and keep the one that worked. Plain code: the names come from the caller.
#include <functional>
#include <string>

class NameRetry {
public:
    // Other generated names first, then the first name with a short number appended.
    static constexpr int kGeneratedTries = 4;
    static constexpr int kNumberedTries = 3;

    using DrawName = std::function<std::string()>;
    using Random = std::function<int()>;  // non-negative numbers; rand() when empty

    explicit NameRetry(DrawName draw = {}, Random random = {});

    // A login starts with this name; the tries start over.
    void Start(const std::string& name);
    // After a failed login: the name to log in with next, or "" when the failure is not about
    // the name or the tries are used up.
    std::string Next(int code, const std::string& message);
    // Names handed out by Next since Start.
    int tries() const { return tries_; }
    const std::string& firstName() const { return first_; }

    // The server's answer to a name that another account holds: code 6 when logging in
    // (a new account), code 3 with that message when renaming.
    static bool IsNameTaken(int code, const std::string& message);
    // name followed by number, cut first (at a UTF-8 boundary) so the whole stays within the
    // server's limit of 128 bytes.
    static std::string WithNumber(const std::string& name, int number);

private:
    DrawName draw_;
    Random random_;
    std::string first_;
    std::string last_;
    int tries_ = 0;
};
