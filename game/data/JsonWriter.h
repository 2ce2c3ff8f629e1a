#pragma once
// Writer of the one JSON layout the game sends and stores: "{" and a line feed, one member
// per line indented by two spaces per depth as  "key" : value, members in ascending byte
// order of their keys separated by "," and a line feed, then a line feed and "}" with no
// final line feed. An object without members is written "{}".
#include <map>
#include <memory>
#include <string>

class JsonObject {
public:
    // Setting a key again replaces its value.
    JsonObject& SetInt(const std::string& key, long long value);
    JsonObject& SetString(const std::string& key, const std::string& value);
    JsonObject& SetBool(const std::string& key, bool value);
    JsonObject& SetObject(const std::string& key, JsonObject value);

    bool Empty() const { return members_.empty(); }
    size_t Size() const { return members_.size(); }

    std::string Write() const;
    void WriteTo(std::string& out, int depth) const;

private:
    struct Value {
        enum class Kind { Int, String, Bool, Object } kind = Kind::Int;
        long long number = 0;
        bool flag = false;
        std::string text;
        std::shared_ptr<const JsonObject> object;
    };
    // The member under key, emptied and of the given kind.
    Value& Replace(const std::string& key, Value::Kind kind);

    // std::string orders by char_traits<char>::lt, which compares as unsigned char: byte order.
    std::map<std::string, Value> members_;
};

// Appends value as a JSON string: quotes, with backspace, tab, line feed, form feed, carriage
// return, quote and backslash escaped and every other byte copied as it is.
void AppendJsonString(std::string& out, const std::string& value);
