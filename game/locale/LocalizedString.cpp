#include "game/locale/LocalizedString.h"

#include <string>

#include "game/locale/xnExtstrMini.h"

const char* resourceLocalized[4] = {"EN", "TC", "TC", "JP"};

LocalizedString* g_pLocalizedString = nullptr;

LocalizedString* LocalizedString::Share() { return g_pLocalizedString; }

int LocalizedString::IndexForLanguage(engine::LanguageType language) {
    switch (language) {
        case engine::LanguageType::CHINESE: return 2;
        case engine::LanguageType::JAPANESE: return 3;
        default: return 0;
    }
}

int LocalizedString::DeviceLanguageIndex() {
    engine::Application* app = engine::Application::getInstance();
    if (app == nullptr) return 0;
    return IndexForLanguage(app->getCurrentLanguage());
}

bool LocalizedString::Create() { return CreateForIndex(DeviceLanguageIndex()); }

bool LocalizedString::CreateForIndex(int languageIndex) {
    if (languageIndex < 0 || languageIndex > 3) languageIndex = 0;
    std::string fileName = std::string("String") + resourceLocalized[languageIndex] + ".txt";
    Destroy();
    g_pLocalizedString = new LocalizedString();
    g_pLocalizedString->m_nLanguage = languageIndex;
    g_pLocalizedString->m_pTable = xnExtstrMini::Import(fileName.c_str());
    return g_pLocalizedString->m_pTable != nullptr;
}

void LocalizedString::Destroy() {
    delete g_pLocalizedString;
    g_pLocalizedString = nullptr;
}

const char* LocalizedString::GetString(const char* key) const {
    if (key == nullptr) return "";
    if (m_pTable == nullptr) return key;
    return m_pTable->GetString(key);
}

const char* LocalizedText(const char* key) {
    if (key == nullptr) return "";
    return g_pLocalizedString != nullptr ? g_pLocalizedString->GetString(key) : key;
}

const char* LocalizedString::GetLanguageCode() const {
    if (m_nLanguage < 0 || m_nLanguage > 3) return resourceLocalized[0];
    return resourceLocalized[m_nLanguage];
}

LocalizedString::~LocalizedString() {
    if (m_pTable != nullptr) m_pTable->Free();
}
