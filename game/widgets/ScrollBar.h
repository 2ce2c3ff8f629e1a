#pragma once
// A scroll bar that follows a vertical table view: a track as long as the table's visible
// area and a slider whose length shows how much of the content is visible and whose place
// shows which part. It reads the table every frame; the player can drag the slider or tap
// the track beside it to jump. Hidden while all the content fits.
//
// The bar's origin is the middle of the track: the track spans y from -vH/2 to +vH/2 and x
// from 0 to the bar width; the slider's y is its centre.
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"

enum SclBarDirection {
    SclBarVertical = 1,
};

class ScrollBar : public engine::Layer {
public:
    // Null when a picture is missing or the table is null. The table must outlive the bar.
    static ScrollBar* create(const char* trackFile, const char* sliderFile, engine::TableView* table,
                             SclBarDirection direction);
    bool myInit(engine::Scale9Sprite* track, engine::Scale9Sprite* slider, engine::TableView* table,
                SclBarDirection direction);

    void SetWidth(int width);
    void updateSlider();

    void update(float dt) override;
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);

    engine::Scale9Sprite* getTrack() const { return track_; }
    engine::Scale9Sprite* getSlider() const { return slider_; }
    bool isDragging() const { return dragging_; }

protected:
    ScrollBar();

private:
    void endTouch();
    bool isShownOnScreen() const;

    engine::TableView* tableView_ = nullptr;  // not owned
    engine::Scale9Sprite* track_ = nullptr;   // children
    engine::Scale9Sprite* slider_ = nullptr;
    SclBarDirection direction_ = SclBarVertical;
    engine::Size contentSize_;
    engine::Size viewSize_;
    bool dragging_ = false;
    engine::Vec2 touchStart_;
    engine::Vec2 sliderStart_;
    engine::Vec2 offsetStart_;
    float barWidth_ = 0.f;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener_;
    bool tableTouchWasEnabled_ = true;
    bool holdingTable_ = false;
};
