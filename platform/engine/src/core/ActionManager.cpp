/*
 * Keeps the running actions of each node and steps them once per frame. An action is retained when
 * added, started on its target, stepped by update() until isDone(), then stopped and released;
 * removal by hand ends it the same way. Callbacks run inside step() and may add, remove or pause
 * anything here, so update() works on snapshots and looks entries up again after each step. Nodes
 * are held as plain pointers, so a node's actions must be removed before the node is destroyed.
 */
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/Actions.h"
#include "engine/Node.h"

namespace engine {

struct ActionManager::Impl {
    // An entry lives while its target has at least one action; removing the last one also drops
    // the paused state.
    struct Entry {
        Node* target = nullptr;
        std::vector<Action*> actions;  // retained
        bool paused = false;
    };
    std::vector<Node*> order;  // targets in the order they got their first action
    std::unordered_map<const Node*, Entry> entries;

    Entry* find(const Node* target) {
        auto it = entries.find(target);
        return it == entries.end() ? nullptr : &it->second;
    }

    void eraseEntryIfEmpty(const Node* target) {
        auto it = entries.find(target);
        if (it == entries.end() || !it->second.actions.empty()) return;
        entries.erase(it);
        order.erase(std::remove(order.begin(), order.end(), target), order.end());
    }

    // The target is copied first because e may be gone after eraseEntryIfEmpty(). stop() and
    // release() come last, when the lists are consistent again.
    void removeAt(Entry* e, std::size_t index) {
        Action* a = e->actions[index];
        const Node* target = e->target;
        e->actions.erase(e->actions.begin() + static_cast<std::ptrdiff_t>(index));
        eraseEntryIfEmpty(target);
        a->stop();
        a->release();
    }
};

ActionManager::ActionManager() : impl_(new Impl) {}

ActionManager::~ActionManager() {
    removeAll();
    delete impl_;
}

// The paused argument counts for a target's first action; later ones share the state the entry
// already has. An action already in the list is neither restarted nor retained again.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Impl::Entry* e = impl_->find(target);
    if (!e) {
        e = &impl_->entries[target];
        e->target = target;
        e->paused = paused;
        impl_->order.push_back(target);
    }
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) return;
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // Looked up by the original target, since stop() clears the current one.
    Impl::Entry* e = impl_->find(action->getOriginalTarget());
    if (!e) return;
    auto it = std::find(e->actions.begin(), e->actions.end(), action);
    if (it != e->actions.end()) impl_->removeAt(e, static_cast<std::size_t>(it - e->actions.begin()));
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Impl::Entry* e = impl_->find(target);
    if (!e) return;
    std::vector<Action*> actions;
    // The list is emptied before the first stop(), so code run from there finds the target without
    // actions.
    actions.swap(e->actions);
    impl_->eraseEntryIfEmpty(target);
    for (Action* a : actions) {
        a->stop();
        a->release();
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Impl::Entry* e = impl_->find(target);
    if (!e) return;
    for (std::size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i]->getTag() == tag) {
            impl_->removeAt(e, i);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Impl::Entry* e = impl_->find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a->getTag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Impl::Entry* e = impl_->find(target);
    return e ? e->actions.size() : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Impl::Entry* e = impl_->find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Impl::Entry* e = impl_->find(target)) e->paused = false;
}

void ActionManager::removeAll() {
    std::vector<Node*> targets = impl_->order;
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

// Leaves out paused targets, so they do not keep Director::isAnimating() true.
std::size_t ActionManager::totalActionCount() const {
    std::size_t n = 0;
    for (auto& kv : impl_->entries)
        if (!kv.second.paused) n += kv.second.actions.size();
    return n;
}

void ActionManager::update(float dt) {
    // Snapshots: actions added while stepping start on the next frame; removed ones are skipped.
    const std::vector<Node*> targets = impl_->order;
    for (Node* target : targets) {
        // A target from the snapshot may be gone by now; its pointer serves just as a key until
        // find() confirms the entry.
        Impl::Entry* e = impl_->find(target);
        if (!e || e->paused) continue;
        RefPtr<Node> keepTarget(target);  // a callback may remove the target from the tree
        std::vector<RefPtr<Action>> actions(e->actions.begin(), e->actions.end());
        for (auto& action : actions) {
            e = impl_->find(target);
            if (!e || e->paused) break;
            auto it = std::find(e->actions.begin(), e->actions.end(), action.get());
            if (it == e->actions.end()) continue;
            action->step(dt);
            e = impl_->find(target);
            if (!e) break;
            // Checked even if the callback paused the target, so a finished action does not
            // linger. The snapshot's RefPtr keeps the action valid after removeAt() releases it.
            if (action->isDone()) {
                it = std::find(e->actions.begin(), e->actions.end(), action.get());
                if (it != e->actions.end()) impl_->removeAt(e, static_cast<std::size_t>(it - e->actions.begin()));
            }
        }
    }
}

}  // namespace engine
