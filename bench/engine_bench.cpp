// Frame cost of the engine at 640 x 1136 headless: 400 tinted 64 x 64 sprites and 20 labels,
// updated and drawn by the engine, beside a floor of plain SDL drawing the same quads with
// SDL_RenderGeometry on the same kind of software target.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136;
constexpr int kSprites = 400, kLabels = 20;

std::string fontFile() {
    std::string game = std::string(TINTFEUD_SOURCE_DIR) + "/resources/fonts/MF_Yayuan.otf";
    if (std::filesystem::exists(game)) return game;
    return "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
}

engine::Color3B tint(int i) { return engine::Color3B(uint8_t(40 + i * 7 % 200), uint8_t(90 + i * 13 % 160), uint8_t(i * 29 % 255)); }

struct EngineScene {
    std::unique_ptr<engine::Host> host;
    std::vector<engine::Sprite*> sprites;

    explicit EngineScene(bool animate) {
        engine::HostOptions options;
        options.headless = true;
        options.width = kWidth;
        options.height = kHeight;
        options.drawEveryFrame = true;  // measure the drawing too
        host = std::make_unique<engine::Host>(options);
        std::string error;
        if (!host->init(&error)) return;
        auto* director = engine::Director::getInstance();
        director->getView()->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::SHOW_ALL);
        std::vector<unsigned char> white(64 * 64 * 4, 255);
        engine::Texture2D* texture = engine::Texture2D::createWithRGBA(white.data(), 64, 64, "white");
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(235, 235, 217, 255)));
        for (int i = 0; i < kSprites; ++i) {
            engine::Sprite* s = engine::Sprite::createWithTexture(texture);
            s->setColor(tint(i));
            s->setPosition(float(32 + (i % 20) * 30), float(40 + (i / 20) * 52));
            if (animate) s->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.f, 90.f)));
            scene->addChild(s);
            sprites.push_back(s);
        }
        for (int i = 0; i < kLabels; ++i) {
            engine::Label* l = engine::Label::createWithTTF("Level " + std::to_string(i + 1), fontFile(), 40);
            l->setTextColor(engine::Color4B(81, 93, 106, 255));
            l->setPosition(float(160 + (i % 2) * 320), float(80 + (i / 2) * 100));
            scene->addChild(l, 1);
        }
        director->runWithScene(scene);
        director->mainLoop();  // labels rasterised, pool drained
    }
    ~EngineScene() { host.reset(); }
};

void BM_EngineFrameEverythingMoves(benchmark::State& state) {
    EngineScene scene(true);
    auto* director = engine::Director::getInstance();
    for (auto _ : state) director->mainLoop();
    state.counters["rendered"] = director->lastFrameRendered() ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * (kSprites + kLabels));
}
BENCHMARK(BM_EngineFrameEverythingMoves)->Unit(benchmark::kMillisecond);

void BM_EngineFrameOneSpriteMoves(benchmark::State& state) {
    EngineScene scene(false);
    auto* director = engine::Director::getInstance();
    float x = 0.f;
    for (auto _ : state) {
        scene.sprites[0]->setPositionX(x += 0.5f);
        director->mainLoop();
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kLabels));
}
BENCHMARK(BM_EngineFrameOneSpriteMoves)->Unit(benchmark::kMillisecond);

// Nothing changes: the frame is skipped (what an idle menu costs).
void BM_EngineFrameIdle(benchmark::State& state) {
    EngineScene scene(false);
    auto* director = engine::Director::getInstance();
    for (auto _ : state) director->mainLoop();
    state.counters["rendered"] = director->lastFrameRendered() ? 1 : 0;
}
BENCHMARK(BM_EngineFrameIdle)->Unit(benchmark::kMicrosecond);

// The floor: the same quads straight through SDL. Argument 0: turning quads, one geometry
// call per texture run (as the first engine case); 1: upright quads as blits with colour
// modulation (as the second).
void BM_PlainSdlFloor(benchmark::State& state) {
    const bool upright = state.range(0) == 1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Surface* whiteSurface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(whiteSurface, nullptr, 0xFFFFFFFFu);
    SDL_Texture* white = SDL_CreateTextureFromSurface(renderer, whiteSurface);
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    SDL_Surface* textSurface = SDL_CreateRGBSurfaceWithFormat(0, 120, 50, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(textSurface, nullptr, 0x80FFFFFFu);
    SDL_Texture* text = SDL_CreateTextureFromSurface(renderer, textSurface);
    SDL_SetTextureBlendMode(text, SDL_BLENDMODE_BLEND);
    float angle = 0.f;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    auto quad = [&](float cx, float cy, float w, float h, float rad, SDL_Color c) {
        const float cs = std::cos(rad), sn = std::sin(rad);
        const float px[4] = {-w / 2, w / 2, w / 2, -w / 2}, py[4] = {-h / 2, -h / 2, h / 2, h / 2};
        const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
        int first = int(vertices.size());
        for (int k = 0; k < 4; ++k)
            vertices.push_back(SDL_Vertex{SDL_FPoint{cx + px[k] * cs + py[k] * sn, cy - (-px[k] * sn + py[k] * cs)}, c,
                                          SDL_FPoint{u[k], v[k]}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(first + k);
    };
    for (auto _ : state) {
        angle += 0.026f;
        SDL_SetRenderDrawColor(renderer, 235, 235, 217, 255);
        SDL_RenderClear(renderer);
        if (upright) {
            for (int i = 0; i < kSprites; ++i) {
                engine::Color3B t = tint(i);
                SDL_SetTextureColorMod(white, t.r, t.g, t.b);
                SDL_FRect dst{float((i % 20) * 30), float(kHeight - (40 + (i / 20) * 52) - 32), 64, 64};
                SDL_RenderCopyF(renderer, white, nullptr, &dst);
            }
            SDL_SetTextureColorMod(text, 81, 93, 106);
            for (int i = 0; i < kLabels; ++i) {
                SDL_FRect dst{float(100 + (i % 2) * 320), float(kHeight - (80 + (i / 2) * 100) - 25), 120, 50};
                SDL_RenderCopyF(renderer, text, nullptr, &dst);
            }
            SDL_RenderPresent(renderer);
            benchmark::DoNotOptimize(surface->pixels);
            continue;
        }
        vertices.clear();
        indices.clear();
        for (int i = 0; i < kSprites; ++i) {
            engine::Color3B t = tint(i);
            quad(float(32 + (i % 20) * 30), float(kHeight - (40 + (i / 20) * 52)), 64, 64, angle,
                 SDL_Color{t.r, t.g, t.b, 255});
        }
        SDL_RenderGeometry(renderer, white, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
        vertices.clear();
        indices.clear();
        for (int i = 0; i < kLabels; ++i)
            quad(float(160 + (i % 2) * 320), float(kHeight - (80 + (i / 2) * 100)), 120, 50, 0.f,
                 SDL_Color{81, 93, 106, 255});
        SDL_RenderGeometry(renderer, text, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kLabels));
    SDL_DestroyTexture(text);
    SDL_DestroyTexture(white);
    SDL_FreeSurface(textSurface);
    SDL_FreeSurface(whiteSurface);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_PlainSdlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
