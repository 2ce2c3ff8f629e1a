#pragma once
#include <memory>
#include <string>

namespace engine {

// Typed key-value settings kept in one file ("settings.json" in the writable path).
// Setters change memory and mark the store dirty; flush() writes the file crash-safely.
// The director flushes a dirty store at the end of every frame and when the game goes to
// the background, so a setter is on disk within a frame. A value stored with another type
// than the one asked for reads as the default. A corrupt file reads as empty (defaults)
// and is kept aside as "settings.json.corrupt-<time>" instead of being overwritten.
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
    bool flush();  // false when the file could not be written (the values stay in memory)

    std::string getFilePath() const;

    ~UserDefault();

private:
    UserDefault();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
