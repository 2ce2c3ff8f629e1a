/*
 * Holds the process-wide Application pointer and the current language, and converts between
 * LanguageType and language codes. Both directions search one table from the top, so its order
 * decides which code stands for a language. The language is a global, not a member, so it outlasts
 * the Application object.
 */
#include "engine/Application.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
Application* g_application = nullptr;
LanguageType g_language = LanguageType::ENGLISH;

struct LanguageName {
    const char* code;
    LanguageType language;
};
// Where a language has several codes, languageCode() returns the first: "nb", "no" and "nn" all
// read as NORWEGIAN, which is written back as "nb".
constexpr LanguageName kLanguages[] = {
    {"en", LanguageType::ENGLISH},    {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},     {"nb", LanguageType::NORWEGIAN},  {"no", LanguageType::NORWEGIAN},
    {"nn", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},
    {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
};
}  // namespace

LanguageType languageFromCode(const std::string& code) {
    // The primary subtag: "zh_TW.UTF-8" → "zh", "ja-JP" → "ja".
    std::string primary;
    for (char c : code) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        // tolower() is undefined for negative char values, hence the cast to unsigned char.
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The whole subtag must match: "deu" is not "de" and falls back to ENGLISH, as an empty code
    // does.
    for (const auto& l : kLanguages)
        if (primary == l.code) return l.language;
    return LanguageType::ENGLISH;
}

const char* languageCode(LanguageType language) {
    for (const auto& l : kLanguages)
        if (l.language == language) return l.code;
    return "en";
}

Application::Application() { g_application = this; }

Application::~Application() {
    // A newer Application may have taken the pointer; then it stays.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

LanguageType Application::getCurrentLanguage() const { return g_language; }

std::string Application::getCurrentLanguageCode() const { return languageCode(g_language); }

void Application::setCurrentLanguage(LanguageType language) { g_language = language; }

void Application::setCurrentLanguageCode(const std::string& code) { g_language = languageFromCode(code); }

}  // namespace engine
