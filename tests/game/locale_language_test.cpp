// Language selection and the process-wide holder of the selected table.
#include <gtest/gtest.h>

#include <string>

#include "engine/Application.h"
#include "game/locale/LocalizedString.h"
#include "locale_testutil.h"

namespace {

// The game's application object stands in the process while the game runs; the language
// selection asks it for the device language.
class LanguageApp : public engine::Application {
public:
    // No test runs this application, so the overrides do nothing; it is enough that the object
    // exists for Application::getInstance() to find it.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class Language : public locale_test::ResourceRoot {
protected:
    void SetUp() override {
        ResourceRoot::SetUp();
        // One table per code, each naming itself, in the folder the launch handler adds
        // before the language is chosen.
        for (const char* code : {"EN", "TC", "JP"})
            Write(std::string("Data/String") + code + ".txt", std::string("which=") + code + "\n");
        // Tables are looked up by bare file name, so without this path StringEN.txt in Data would
        // not be found.
        engine::FileUtils::getInstance()->addSearchPath("Data");
    }
    void TearDown() override {
        // The language is process-wide state, so it goes back to English for the tests that
        // follow.
        engine::Application::setCurrentLanguage(engine::LanguageType::ENGLISH);
        ResourceRoot::TearDown();
    }
};

struct DeviceCase {
    const char* name;
    engine::LanguageType language;
    int index;
    const char* code;
};

// Language is already a gtest fixture, so just the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DeviceLanguage : public Language, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceLanguage, SelectsTheTableAndFolderOfItsCode) {
    const DeviceCase& c = GetParam();
    // Has to exist before Create() asks for the device language; with no application the choice is
    // English.
    LanguageApp app;
    engine::Application::setCurrentLanguage(c.language);
    EXPECT_TRUE(LocalizedString::Create());
    ASSERT_NE(LocalizedString::Share(), nullptr);
    EXPECT_EQ(LocalizedString::Share()->GetLanguageIndex(), c.index);
    EXPECT_STREQ(LocalizedString::Share()->GetLanguageCode(), c.code);
    // The table names itself, so this shows that the right file was read and not just that the
    // index was right.
    EXPECT_STREQ(LocalizedString::Share()->GetString("which"), c.code);
}

// French, Korean and German have no table and fall back to index 0.
const DeviceCase kDevices[] = {
    {"English", engine::LanguageType::ENGLISH, 0, "EN"},
    {"Chinese", engine::LanguageType::CHINESE, 2, "TC"},
    {"Japanese", engine::LanguageType::JAPANESE, 3, "JP"},
    {"French", engine::LanguageType::FRENCH, 0, "EN"},
    {"Korean", engine::LanguageType::KOREAN, 0, "EN"},
    {"German", engine::LanguageType::GERMAN, 0, "EN"},
};

INSTANTIATE_TEST_SUITE_P(Devices, DeviceLanguage, ::testing::ValuesIn(kDevices),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Language, LanguageCodesFromTheHostSelectTheSameWay) {
    LanguageApp app;
    // Region, separator and encoding suffix do not matter: zh-TW and zh_CN both give 2, and
    // ja_JP.UTF-8 gives 3.
    for (auto [code, expected] : {std::pair{"ja_JP.UTF-8", 3}, {"zh-TW", 2}, {"zh_CN", 2}, {"fr_FR", 0}, {"", 0}}) {
        engine::Application::setCurrentLanguageCode(code);
        EXPECT_EQ(LocalizedString::DeviceLanguageIndex(), expected) << code;
    }
}

TEST_F(Language, IndexOneNamesTheTraditionalChineseFilesToo) {
    EXPECT_TRUE(LocalizedString::CreateForIndex(1));
    EXPECT_STREQ(LocalizedString::Share()->GetLanguageCode(), "TC");
    EXPECT_STREQ(LocalizedString::Share()->GetString("which"), "TC");
}

TEST_F(Language, OutOfRangeIndexCountsAsEnglish) {
    // Valid indexes run from 0 to 3, so 4 is the first one past the end.
    for (int index : {-1, 4, 1000}) {
        EXPECT_TRUE(LocalizedString::CreateForIndex(index));
        EXPECT_EQ(LocalizedString::Share()->GetLanguageIndex(), 0);
        EXPECT_STREQ(LocalizedString::Share()->GetString("which"), "EN");
    }
}

TEST_F(Language, MissingTableInstallsAHolderThatShowsKeys) {
    std::filesystem::remove(root_ / "Data/StringJP.txt");
    EXPECT_FALSE(LocalizedString::CreateForIndex(3));
    LocalizedString* strings = LocalizedString::Share();
    ASSERT_NE(strings, nullptr);
    EXPECT_FALSE(strings->HasTable());
    // The holder keeps the index and code that were asked for, even though no table was loaded.
    EXPECT_EQ(strings->GetLanguageIndex(), 3);
    EXPECT_STREQ(strings->GetLanguageCode(), "JP");
    EXPECT_STREQ(strings->GetString("bestmove"), "bestmove");
    EXPECT_STREQ(strings->GetString(nullptr), "");
}

TEST_F(Language, TableOutsideTheSearchPathsIsNotFound) {
    // The files stay on disk; with the search paths emptied they can no longer be reached by name.
    engine::FileUtils::getInstance()->setSearchPaths({});
    EXPECT_FALSE(LocalizedString::CreateForIndex(0));
    EXPECT_STREQ(LocalizedString::Share()->GetString("which"), "which");
}

TEST_F(Language, EachSelectionReplacesTheHolder) {
    ASSERT_TRUE(LocalizedString::CreateForIndex(0));
    EXPECT_STREQ(LocalizedString::Share()->GetString("which"), "EN");
    ASSERT_TRUE(LocalizedString::CreateForIndex(3));
    EXPECT_EQ(g_pLocalizedString, LocalizedString::Share());
    EXPECT_STREQ(LocalizedString::Share()->GetString("which"), "JP");
}

TEST_F(Language, NoApplicationMeansEnglish) {
    // Japanese is set on purpose: index 0 can then come only from the missing application, not
    // from the device language.
    engine::Application::setCurrentLanguage(engine::LanguageType::JAPANESE);
    ASSERT_EQ(engine::Application::getInstance(), nullptr);
    EXPECT_EQ(LocalizedString::DeviceLanguageIndex(), 0);
}

}  // namespace
