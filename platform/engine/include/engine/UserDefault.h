#pragma once
#include <memory>
#include <string>

namespace engine {

// Typed key-value settings kept in one file ("settings.json" in the writable path).
// Setters change memory and mark the store dirty; flush() writes the file crash-safely. The
// one who changes values flushes when the change is complete (the game's records do it as
// they save); the host flushes a dirty store when the game goes to the background, and
// destroyInstance() at the end. A value stored with another type
// than the one asked for reads as the default. A corrupt file reads as empty (defaults)
// and is kept aside as "settings.json.corrupt-<time>" instead of being overwritten.
//
// Values keep their JSON type in the file: booleans, integers, floats (written with a
// decimal point) and strings. An integer outside the range of int, or a float outside
// that of float, reads as the default. Whether a value makes sense (a level number in
// range...) is the caller's business. Non-finite floats are not stored (the key keeps its
// old value). Strings are written as UTF-8; a byte that is not valid UTF-8 is written as
// U+FFFD. A null key reads as the default and is never stored. Main thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();  // flushes first; the next getInstance() reloads the file

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.f);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);

    bool isDirty() const;
    // False when the file could not be written (the values stay in memory and the store
    // stays dirty), also when a corrupt file could not be moved aside.
    bool flush();

    std::string getFilePath() const;

    ~UserDefault();

private:
    UserDefault();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
