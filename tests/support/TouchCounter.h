#pragma once
// A listener on a node behind everything else that counts the touches reaching it: what a
// widget lets through to the screen beneath.
#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/Node.h"

namespace testsupport {

class TouchCounter {
public:
    explicit TouchCounter(engine::Node* parent) {
        engine::Node* node = engine::Node::create();
        parent->addChild(node, -100);
        listener_ = engine::EventListenerTouchOneByOne::create();
        listener_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++began;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                                      node);
    }
    int began = 0;

private:
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener_;
};

}  // namespace testsupport
