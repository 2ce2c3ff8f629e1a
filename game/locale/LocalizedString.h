#pragma once
// The texts of the selected language: one process-wide holder of one string table.
#include "engine/Application.h"

class xnExtstrMini;

// Folder and file code by language index: 0 "EN", 1 "TC", 2 "TC", 3 "JP".
extern const char* resourceLocalized[4];

class LocalizedString {
public:
    // The current holder; null before the first Create.
    static LocalizedString* Share();

    // Selects the language from the device and loads "String" + code + ".txt" through the
    // engine's file search. The holder is installed even when the table cannot be loaded;
    // true when it was loaded.
    static bool Create();

    // The same with a given language index (0 to 3; anything else counts as 0).
    static bool CreateForIndex(int languageIndex);

    // Language index the device language selects: Chinese 2, Japanese 3, any other 0.
    static int IndexForLanguage(engine::LanguageType language);
    static int DeviceLanguageIndex();

    // Deletes the current holder and its table (tests, shutdown).
    static void Destroy();

    // The text stored under key (case-insensitive), or key itself when it is missing or no
    // table is loaded. Valid until the holder is replaced or destroyed.
    const char* GetString(const char* key) const;

    int GetLanguageIndex() const { return m_nLanguage; }
    // resourceLocalized at the holder's index ("EN" while no language is set).
    const char* GetLanguageCode() const;
    bool HasTable() const { return m_pTable != nullptr; }

    ~LocalizedString();

private:
    LocalizedString() = default;
    LocalizedString(const LocalizedString&) = delete;
    LocalizedString& operator=(const LocalizedString&) = delete;

    int m_nLanguage = -1;
    xnExtstrMini* m_pTable = nullptr;
};

extern LocalizedString* g_pLocalizedString;

// The text of key in the selected language: key itself when it is missing or before any
// language is selected (null gives ""). Valid as long as GetString's answer.
const char* LocalizedText(const char* key);
