#pragma once
// The engine tests' fixture: the shared headless stage with a design of 640 x 1136 on a pixel
// surface of the chosen size, and a scratch folder that is the resource root (tests write
// their pictures there).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Automation.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Host.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Types.h"
#include "support/HeadlessStage.h"
#include "support/Taps.h"
#include "support/TouchCounter.h"

namespace engine {
inline std::ostream& operator<<(std::ostream& os, const Color4B& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vec2& v) { return os << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << " x " << s.height; }
inline std::ostream& operator<<(std::ostream& os, const Color3B& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
}  // namespace engine

namespace engine_test {

// The game's own font (Latin, kana and the common ideographs), shipped loose in resources/.
inline const char* kFont = TINTFEUD_SOURCE_DIR "/resources/fonts/MF_Yayuan.otf";

// A minimal PNG writer (RGBA, stored deflate blocks) so that tests make real picture files.
inline std::vector<unsigned char> encodePng(int w, int h, const std::vector<engine::Color4B>& pixels) {
    auto crc = [](const unsigned char* data, std::size_t n, uint32_t c = 0xFFFFFFFFu) {
        for (std::size_t i = 0; i < n; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c;
    };
    std::vector<unsigned char> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const engine::Color4B& c = pixels[size_t(y) * w + x];
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    for (std::size_t off = 0; off < raw.size() || off == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - off);
        bool last = off + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back((n >> 8) & 0xFF);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + off, raw.begin() + off + n);
        off += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t adler = (b << 16) | a;
    for (int i = 3; i >= 0; --i) z.push_back((adler >> (8 * i)) & 0xFF);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        uint32_t len = static_cast<uint32_t>(data.size());
        for (int i = 3; i >= 0; --i) png.push_back((len >> (8 * i)) & 0xFF);
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        uint32_t c = crc(body.data(), body.size()) ^ 0xFFFFFFFFu;
        for (int i = 3; i >= 0; --i) png.push_back((c >> (8 * i)) & 0xFF);
    };
    std::vector<unsigned char> ihdr;
    for (uint32_t v : {uint32_t(w), uint32_t(h)})
        for (int i = 3; i >= 0; --i) ihdr.push_back((v >> (8 * i)) & 0xFF);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

class Stage : public ::testing::Test {
protected:
    virtual int frameWidth() const { return 640; }
    virtual int frameHeight() const { return 1136; }

    void SetUp() override {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tintfeud-engine-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        testsupport::StageOptions options;
        options.windowWidth = frameWidth();
        options.windowHeight = frameHeight();
        options.designWidth = 640.f;
        options.designHeight = 1136.f;
        options.resourceRoot = dir_.string() + "/";
        options.writablePath = dir_.string() + "/data/";
        stage_ = std::make_unique<testsupport::HeadlessStage>(options);
        ASSERT_TRUE(stage_->ok()) << stage_->error();
    }

    void TearDown() override {
        stage_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static engine::EventDispatcher* input() { return director()->getEventDispatcher(); }
    engine::Scene* scene() const { return stage_->scene(); }
    engine::Automation& bot() { return stage_->bot(); }
    engine::Host& host() { return stage_->host(); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director()->mainLoop();
    }

    // A solid picture file in the resource root.
    void writePicture(const std::string& name, int w, int h, engine::Color4B color) {
        writePicture(name, w, h, [color](int, int) { return color; });
    }

    // A picture whose pixel (x, y) (from the top) is given by f.
    template <class F>
    void writePicture(const std::string& name, int w, int h, F f) {
        std::vector<engine::Color4B> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(f(x, y));
        std::vector<unsigned char> png = encodePng(w, h, pixels);
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ASSERT_TRUE(out.good());
    }

    // A fresh shot through the automation driver, read back as a texture.
    engine::RefPtr<engine::Texture2D> shot() {
        const std::string file = path("shot.png");
        std::string error;
        EXPECT_TRUE(bot().shot(file, &error)) << error;
        std::vector<unsigned char> bytes;
        engine::FileUtils::getInstance()->getData(file, bytes);
        return engine::RefPtr<engine::Texture2D>(engine::Texture2D::createWithImageData(bytes, "shot"));
    }

    // Pixel of a shot at a window pixel (rows from the top).
    static engine::Color4B at(const engine::RefPtr<engine::Texture2D>& picture, int x, int yFromTop) {
        return picture ? picture->getPixel(x, yFromTop) : engine::Color4B(0, 0, 0, 0);
    }
    // Pixel of a 1:1 shot at a design point (y up).
    static engine::Color4B atDesign(const engine::RefPtr<engine::Texture2D>& picture, float x, float y) {
        return picture ? picture->getPixel(int(x), picture->getPixelsHigh() - 1 - int(y)) : engine::Color4B(0, 0, 0, 0);
    }

    // RGBA of a design point in a fresh shot of a 1:1 stage.
    engine::Color4B pixelAt(float x, float y) {
        const engine::RefPtr<engine::Texture2D> picture = shot();
        if (!picture) ADD_FAILURE() << "the shot is not a picture";
        return atDesign(picture, x, y);
    }

    // A tap at the centre of a node on stage (a test failure when it is not to be seen).
    bool tap(const engine::Node* node) { return testsupport::TapNode(bot(), node); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<testsupport::HeadlessStage> stage_;
};

inline bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

}  // namespace engine_test

