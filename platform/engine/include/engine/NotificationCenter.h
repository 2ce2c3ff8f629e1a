#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Ref;

// Synchronous named notifications. Observers are identified by their target; observers
// added or removed while a notification is being posted take effect for later posts only,
// and a removed observer is never called afterwards (not even later in the same post).
// A target observes a name at most once: adding it again for that name is ignored.
// Main thread only.
class NotificationCenter {
public:
    using Callback = std::function<void(Ref* object)>;

    static NotificationCenter* getInstance();

    // sender == nullptr: any object; otherwise only posts whose object is the sender.
    // The target is not retained.
    void addObserver(void* target, const std::string& name, Callback callback, Ref* sender = nullptr);
    void removeObserver(void* target, const std::string& name);
    int removeAllObservers(void* target);  // how many were removed
    void postNotification(const std::string& name, Ref* object = nullptr);
    int observerCount(const std::string& name) const;

private:
    struct Observer {
        void* target;
        std::string name;
        Callback callback;
        Ref* sender;
        bool removed;
        unsigned long serial;
    };
    void compact();

    std::vector<Observer> observers_;
    unsigned long nextSerial_ = 1;
    int posting_ = 0;
};

}  // namespace engine
