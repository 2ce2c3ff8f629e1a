/*
 * Drives per-frame updates and keyed timers for nodes from a single update(dt) call. Entries live
 * in one list that must keep its indices while update() walks it. Changes made by callbacks are
 * therefore deferred: removals only mark an entry dead, additions wait in a second list, and both
 * are settled at the end of the pass.
 */
#include "engine/Scheduler.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Node.h"

namespace engine {

namespace {
// Lets a timer fire when summed float frame times fall just short of the due time, instead of one
// frame late.
constexpr double kTimeEpsilon = 1e-4;
}

struct Scheduler::Impl {
    struct Timer {
        // Not retained here, so a node must unschedule itself before it dies; Node's destructor
        // does this.
        Node* target = nullptr;
        std::string key;
        Callback callback;   // empty for per-frame update entries
        bool isUpdate = false;
        double interval = 0.0;
        // Runs after the first one: with 2 the callback runs three times, as the entry dies once
        // runs exceeds repeat.
        unsigned int repeat = 0;
        double delay = 0.0;
        double elapsed = 0.0;
        unsigned int runs = 0;
        // While set, the entry waits for delay; interval applies only afterwards.
        bool delayPending = false;
        bool paused = false;
        bool dead = false;
    };
    using TimerPtr = std::shared_ptr<Timer>;
    std::vector<TimerPtr> timers;   // per-frame updates first, then timers, each in scheduling order
    std::vector<TimerPtr> pending;  // scheduled during update()
    bool updating = false;

    void add(TimerPtr t) {
        if (updating) {
            pending.push_back(std::move(t));
            return;
        }
        if (t->isUpdate) {
            // The first entry that is not an update marks the end of the update group, so updates
            // run before timers.
            auto it = std::find_if(timers.begin(), timers.end(), [](const TimerPtr& x) { return !x->isUpdate; });
            timers.insert(it, std::move(t));
        } else {
            timers.push_back(std::move(t));
        }
    }

    template <class F>
    void forEachLive(F f) {
        // Covers pending too, so a callback can find, pause or cancel what was scheduled earlier
        // in the same pass.
        for (auto& t : timers)
            if (!t->dead) f(*t);
        for (auto& t : pending)
            if (!t->dead) f(*t);
    }

    void sweep() {
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const TimerPtr& t) { return t->dead; }),
                     timers.end());
    }
};

Scheduler::Scheduler() : impl_(new Impl) {}
Scheduler::~Scheduler() { delete impl_; }

void Scheduler::schedule(Callback callback, Node* target, float interval, unsigned int repeat, float delay,
                         bool paused, const std::string& key) {
    if (!target || !callback) return;
    unschedule(key, target);  // rescheduling a key replaces it
    auto t = std::make_shared<Impl::Timer>();
    t->target = target;
    t->key = key;
    t->callback = std::move(callback);
    t->interval = std::max(interval, 0.f);
    t->repeat = repeat;
    t->delay = std::max(delay, 0.f);
    t->delayPending = delay > 0.f;
    t->paused = paused;
    impl_->add(std::move(t));
}

void Scheduler::unschedule(const std::string& key, Node* target) {
    impl_->forEachLive([&](Impl::Timer& t) {
        if (!t.isUpdate && t.target == target && t.key == key) t.dead = true;
    });
    // During a pass the dead entries stay in place, and update() sweeps them when it ends.
    if (!impl_->updating) impl_->sweep();
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    impl_->forEachLive([&](Impl::Timer& t) {
        if (t.target == target) t.dead = true;
    });
    if (!impl_->updating) impl_->sweep();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    bool found = false;
    impl_->forEachLive([&](Impl::Timer& t) {
        if (!t.isUpdate && t.target == target && t.key == key) found = true;
    });
    return found;
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
    if (!target) return;
    bool exists = false;
    impl_->forEachLive([&](Impl::Timer& t) {
        if (t.isUpdate && t.target == target) exists = true;
    });
    // A repeated call changes nothing, not even the paused state of the existing entry.
    if (exists) return;
    auto t = std::make_shared<Impl::Timer>();
    t->target = target;
    t->isUpdate = true;
    t->paused = paused;
    impl_->add(std::move(t));
}

void Scheduler::unscheduleUpdate(Node* target) {
    impl_->forEachLive([&](Impl::Timer& t) {
        if (t.isUpdate && t.target == target) t.dead = true;
    });
    if (!impl_->updating) impl_->sweep();
}

void Scheduler::pauseTarget(Node* target) {
    impl_->forEachLive([&](Impl::Timer& t) {
        if (t.target == target) t.paused = true;
    });
}

void Scheduler::resumeTarget(Node* target) {
    impl_->forEachLive([&](Impl::Timer& t) {
        if (t.target == target) t.paused = false;
    });
}

void Scheduler::unscheduleAll() {
    impl_->forEachLive([](Impl::Timer& t) { t.dead = true; });
    if (!impl_->updating) {
        impl_->sweep();
        impl_->pending.clear();
    }
}

std::size_t Scheduler::timerCount() const {
    std::size_t n = 0;
    impl_->forEachLive([&](Impl::Timer& t) {
        // Paused entries are left out, while per-frame updates and pending entries count.
        if (!t.paused) ++n;
    });
    return n;
}

void Scheduler::update(float dt) {
    // A callback that calls update() again is ignored.
    if (impl_->updating) return;
    impl_->updating = true;
    const std::size_t count = impl_->timers.size();
    for (std::size_t i = 0; i < count; ++i) {
        Impl::TimerPtr t = impl_->timers[i];  // shared: stays valid if unscheduled inside its callback
        if (t->dead || t->paused) continue;
        // Keeps the node alive if its own callback removes the last other reference to it.
        RefPtr<Node> keepTarget(t->target);
        if (t->isUpdate) {
            t->target->update(dt);
            continue;
        }
        t->elapsed += dt;
        bool fire = false;
        // The callback receives the full time waited, including any overshoot, not the nominal
        // interval.
        double passed = t->elapsed;
        if (t->delayPending) {
            if (t->elapsed >= t->delay - kTimeEpsilon) {
                fire = true;
                t->delayPending = false;
                // The overshoot counts towards the first interval: a delay of 1.0 reached at 1.02
                // leaves 0.02.
                t->elapsed -= t->delay;
            }
        } else if (t->interval <= 0.0) {
            fire = true;
            t->elapsed = 0.0;
        } else if (t->elapsed >= t->interval - kTimeEpsilon) {
            fire = true;
            t->elapsed -= t->interval;
            // With interval 0.5, an elapsed time of 0.6 leaves 0.1, but 1.3 would leave 0.8 and is
            // reset to 0, so the timer fires once.
            if (t->elapsed >= t->interval) t->elapsed = 0.0;  // a long stall does not cause a burst
        }
        if (!fire) continue;
        // Firing within the tolerance can leave a tiny negative remainder.
        if (t->elapsed < 0.0) t->elapsed = 0.0;
        ++t->runs;
        // Marked before the call, so isScheduled() already reports false inside the last callback.
        if (t->repeat != kRepeatForever && t->runs > t->repeat) t->dead = true;
        auto callback = t->callback;
        callback(static_cast<float>(passed));
    }
    impl_->updating = false;
    impl_->sweep();
    std::vector<Impl::TimerPtr> pending;
    // updating is false by now, so add() puts these in the main list. They first run in the next
    // pass.
    pending.swap(impl_->pending);
    for (auto& t : pending)
        if (!t->dead) impl_->add(std::move(t));
}

}  // namespace engine
