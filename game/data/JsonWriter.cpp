/*
 * Collects the members of a JSON object and turns them into text in one fixed layout. Each setter
 * gets a blank member from Replace, fills the one field its kind uses and returns the object, so
 * calls can be chained. Write starts WriteTo at depth 0, which calls itself for nested objects and
 * appends everything to the same string.
 */
#include "game/data/JsonWriter.h"

#include <cstdio>
#include <utility>

JsonObject::Value& JsonObject::Replace(const std::string& key, Value::Kind kind) {
    Value& v = members_[key];
    // A fresh Value drops what an earlier setter left, so a key changed from an object to a number
    // no longer holds the old object.
    v = Value{};
    v.kind = kind;
    return v;
}

JsonObject& JsonObject::SetInt(const std::string& key, long long value) {
    Replace(key, Value::Kind::Int).number = value;
    return *this;
}

JsonObject& JsonObject::SetString(const std::string& key, const std::string& value) {
    Replace(key, Value::Kind::String).text = value;
    return *this;
}

JsonObject& JsonObject::SetBool(const std::string& key, bool value) {
    Replace(key, Value::Kind::Bool).flag = value;
    return *this;
}

JsonObject& JsonObject::SetObject(const std::string& key, JsonObject value) {
    // Copies of the outer object share this nested one, which is safe to do because it is const
    // from here on.
    Replace(key, Value::Kind::Object).object = std::make_shared<const JsonObject>(std::move(value));
    return *this;
}

void AppendJsonString(std::string& out, const std::string& value) {
    out += '"';
    for (char c : value) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += c; break;
        }
    }
    out += '"';
}

void JsonObject::WriteTo(std::string& out, int depth) const {
    if (members_.empty()) {
        out += "{}";
        return;
    }
    const std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
    out += "{\n";
    bool first = true;
    for (const auto& [key, value] : members_) {
        if (!first) out += ",\n";
        first = false;
        out += indent;
        AppendJsonString(out, key);
        out += " : ";
        switch (value.kind) {
            case Value::Kind::Int: {
                // The longest long long takes 20 characters with its sign, 21 with the terminator.
                char buffer[24];
                std::snprintf(buffer, sizeof buffer, "%lld", value.number);
                out += buffer;
                break;
            }
            case Value::Kind::String: AppendJsonString(out, value.text); break;
            case Value::Kind::Bool: out += value.flag ? "true" : "false"; break;
            case Value::Kind::Object: value.object->WriteTo(out, depth + 1); break;
        }
    }
    out += '\n';
    // The closing brace stands one step left of the members: at depth 1 they have four spaces, the
    // brace two.
    out.append(static_cast<size_t>(2 * depth), ' ');
    out += '}';
}

std::string JsonObject::Write() const {
    std::string out;
    WriteTo(out, 0);
    return out;
}
