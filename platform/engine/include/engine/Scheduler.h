#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class Node;

// Timers and per-frame updates. Every entry belongs to a target node (not retained: a node
// unschedules itself when it is cleaned up or destroyed). Entries added while the scheduler
// runs start on the next frame; entries removed while it runs are not called again.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned int kRepeatForever = 0xFFFFFFFEu;

    Scheduler();
    ~Scheduler();

    // interval 0 runs every frame; repeat counts the runs after the first; delay is the
    // wait before the first run (the interval when delay is 0 is not added on top).
    void schedule(Callback callback, Node* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void unschedule(const std::string& key, Node* target);
    void unscheduleAllForTarget(Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;
    void scheduleUpdate(Node* target, bool paused);
    void unscheduleUpdate(Node* target);
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void unscheduleAll();
    std::size_t timerCount() const;

    void update(float dt);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
