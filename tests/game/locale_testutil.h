#pragma once
// A scratch resource root for the string-table tests: real files in a fresh folder, and the
// engine's file search pointed at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/FileUtils.h"
#include "game/locale/LocalizedString.h"

namespace locale_test {

class ResourceRoot : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("tintfeud-locale-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        // Tests start with no language selected, whatever an earlier test in the process left.
        LocalizedString::Destroy();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setResourceRoot(root_.string());
    }

    void TearDown() override {
        LocalizedString::Destroy();
        engine::FileUtils::destroyInstance();
        std::filesystem::remove_all(root_);
    }

    void Write(const std::string& relative, const std::string& bytes) {
        std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path root_;
};

}  // namespace locale_test
