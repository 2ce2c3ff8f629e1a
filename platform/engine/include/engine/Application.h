#pragma once
#include <string>

namespace engine {

enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

// "zh", "zh_TW", "ja-JP", "fr"... → the language; unknown or empty codes are ENGLISH.
LanguageType languageFromCode(const std::string& code);
// ISO 639-1 code of a language ("en", "zh", "ja", ...).
const char* languageCode(LanguageType language);

// The game's application object. One exists at a time; the host calls its handlers.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    LanguageType getCurrentLanguage() const;
    std::string getCurrentLanguageCode() const;

    // Set by the host from --lang or the system locale (process-wide, also before an
    // application exists).
    static void setCurrentLanguage(LanguageType language);
    static void setCurrentLanguageCode(const std::string& code);
};

}  // namespace engine
