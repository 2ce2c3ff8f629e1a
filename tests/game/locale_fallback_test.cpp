// The launch with an archive that does not open: the game goes on with the loose files, so
// the menus show their words in the font while the pictures inside the archive are missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "shell_harness.h"

namespace {

namespace fs = std::filesystem;

// Builds a small encrypted zip in memory and launches the game over a temporary folder whose
// archive has the wrong password, is damaged or is absent. The fixture fills that folder with the
// loose data and fonts, and the tests add the archive themselves. The first test opens the
// hand-made zip with the password it was made with, so a refusal in the launch test comes from the
// password and not from a badly built zip. The launch test then searches the driver's node tree
// for a label and a picture.
uint32_t CrcStep(uint32_t crc, uint8_t b) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}

// One stored entry under traditional PKWARE encryption with the given password.
std::string EncryptedZip(const std::string& name, const std::string& data, const std::string& password) {
    // The checksum covers the plain data, not the encrypted bytes, and goes into both headers as
    // well as the password check byte.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) crc = CrcStep(crc, c);
    crc ^= 0xFFFFFFFFu;
    uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
    auto update = [&](uint8_t p) {
        k0 = CrcStep(k0, p);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcStep(k2, static_cast<uint8_t>(k1 >> 24));
    };
    // The key byte comes from k2 before update() takes in the plain byte; a reader decrypts first
    // and updates with the result, so the order must stay.
    auto encrypt = [&](uint8_t p) {
        // Unsigned product: the 16-bit value would otherwise be promoted to int and overflow.
        const uint32_t t = static_cast<uint16_t>(k2 | 2);
        uint8_t c = p ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
        update(p);
        return static_cast<char>(c);
    };
    for (unsigned char c : password) update(c);
    std::string body;
    // Eleven filler bytes and the top byte of the checksum make the 12-byte encryption header,
    // whose last byte lets a reader refuse most wrong passwords. It counts as stored data: 300
    // bytes of content give a body of 312.
    for (int i = 0; i < 11; ++i) body += encrypt(static_cast<uint8_t>(17 * i + 3));
    body += encrypt(static_cast<uint8_t>(crc >> 24));
    for (unsigned char c : data) body += encrypt(c);

    std::string out;
    // Zip fields are little-endian whatever the host: u32(0x04034B50) appends 50 4B 03 04.
    auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(0x04034B50); u16(20); u16(1); u16(0); u16(0); u16(0x5821);
    u32(crc); u32(uint32_t(body.size())); u32(uint32_t(data.size())); u16(uint16_t(name.size())); u16(0);
    out += name + body;
    uint32_t central = uint32_t(out.size());
    u32(0x02014B50); u16(20); u16(20); u16(1); u16(0); u16(0); u16(0x5821);
    u32(crc); u32(uint32_t(body.size())); u32(uint32_t(data.size())); u16(uint16_t(name.size()));
    // The last zero is the offset of the local header, which is right because the entry starts the
    // file.
    u16(0); u16(0); u16(0); u16(0); u32(0); u32(0);
    out += name;
    uint32_t centralSize = uint32_t(out.size()) - central;
    u32(0x06054B50); u16(0); u16(0); u16(1); u16(1); u32(centralSize); u32(central); u16(0);
    return out;
}

void Walk(const nlohmann::json& node, const std::function<void(const nlohmann::json&)>& visit) {
    visit(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) Walk(child, visit);
}

class ArchiveFallback : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tintfeud-fallback-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        const fs::path shipped = fs::path(TINTFEUD_SOURCE_DIR) / "resources";
        fs::copy(shipped / "Data", root_ / "Data", fs::copy_options::recursive);
        fs::copy(shipped / "fonts", root_ / "fonts", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root_); }

    void WriteArchive(const std::string& bytes) {
        std::ofstream out(root_ / "Resources.zip", std::ios::binary);
        out << bytes;
    }

    fs::path root_;
};

TEST_F(ArchiveFallback, TheStandInArchiveOpensWithItsOwnPassword) {
    WriteArchive(EncryptedZip("cel_12.png", std::string(300, 'x'), "not the setting"));
    engine::FileUtils::destroyInstance();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(root_.string());
    EXPECT_FALSE(files->mountArchive("Resources.zip", build_settings::kArchivePassword, true));
    ASSERT_TRUE(files->mountArchive("Resources.zip", "not the setting", true));
    EXPECT_EQ(files->getStringFromFile("cel_12.png"), std::string(300, 'x'));
    engine::FileUtils::destroyInstance();
}

TEST_F(ArchiveFallback, WrongPasswordOrDamagedArchiveLeavesTheWordsShowing) {
    const std::vector<std::pair<const char*, std::string>> archives = {
        {"wrong password", EncryptedZip("cel_12.png", std::string(300, 'x'), "not the setting")},
        {"damaged", "PK\x03\x04 this is no archive"},
        {"missing", ""},
    };
    for (const auto& [what, bytes] : archives) {
        SCOPED_TRACE(what);
        // Clears the archive of the case before; without this the missing case would run on the
        // damaged file.
        fs::remove(root_ / "Resources.zip");
        if (!bytes.empty()) WriteArchive(bytes);
        shelltest::RunOptions options;
        options.resourceDir = root_.string() + "/";
        // Declared inside the loop, so one game ends before the next case swaps the archive and
        // before TearDown deletes the folder.
        shelltest::GameRun run(options);
        ASSERT_TRUE(run.ok());
        run.toMainMenu();
        ASSERT_NE(run.start(), nullptr);
        // This is the one entry of the encrypted zip, so finding it there would mean the archive
        // had been mounted.
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("cel_12.png"));
        bool sawButtonText = false;
        bool sawTitleArt = false;
        Walk(run.driver().tree(), [&](const nlohmann::json& n) {
            if (n.value("kind", "") == "Label" && n.value("text", "") == "Single Player")
                sawButtonText = n["size"][0].get<double>() > 0 && n["size"][1].get<double>() > 0;
            if (n.value("picture", "").find("logo.png") != std::string::npos) sawTitleArt = true;
        });
        EXPECT_TRUE(sawButtonText);
        EXPECT_TRUE(sawTitleArt);
    }
}

}  // namespace
