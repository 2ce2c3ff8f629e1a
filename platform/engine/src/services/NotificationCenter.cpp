#include "engine/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter* NotificationCenter::getInstance()
{
    static NotificationCenter instance;
    return &instance;
}

void NotificationCenter::addObserver(void* target, const std::string& name, Callback callback, Ref* sender)
{
    if (!callback)
        return;
    for (const auto& o : observers_)
        if (!o.removed && o.target == target && o.name == name)
            return;
    observers_.push_back(Observer{target, name, std::move(callback), sender, false, nextSerial_++});
}

void NotificationCenter::removeObserver(void* target, const std::string& name)
{
    for (auto& o : observers_)
        if (!o.removed && o.target == target && o.name == name)
            o.removed = true;
    compact();
}

int NotificationCenter::removeAllObservers(void* target)
{
    int removed = 0;
    for (auto& o : observers_) {
        if (!o.removed && o.target == target) {
            o.removed = true;
            ++removed;
        }
    }
    compact();
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object)
{
    // Observers added from here on have a later serial and wait for the next post. Entries
    // are only marked while posting, so indices stay valid even when callbacks add or remove.
    const unsigned long firstLater = nextSerial_;
    struct Depth {
        NotificationCenter& nc;
        explicit Depth(NotificationCenter& n) : nc(n) { ++nc.posting_; }
        ~Depth()
        {
            --nc.posting_;
            nc.compact();
        }
    } depth(*this);

    for (std::size_t i = 0; i < observers_.size(); ++i) {
        const Observer& o = observers_[i];
        if (o.removed || o.serial >= firstLater || o.name != name || (o.sender && o.sender != object))
            continue;
        // A copy: the callback may add observers, and the vector may move its elements.
        Callback callback = o.callback;
        callback(object);
    }
}

int NotificationCenter::observerCount(const std::string& name) const
{
    return static_cast<int>(std::count_if(observers_.begin(), observers_.end(),
                                          [&](const Observer& o) { return !o.removed && o.name == name; }));
}

void NotificationCenter::compact()
{
    if (posting_ > 0)
        return;
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](const Observer& o) { return o.removed; }),
                     observers_.end());
}

}  // namespace engine
