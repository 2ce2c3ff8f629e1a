#pragma once
#include "engine/Node.h"

namespace engine {

// The root of a running tree; its content size is the design size.
class Scene : public Node {
public:
    ENGINE_CREATE_FUNC(Scene)
    bool init() override;
    void describe(NodeInfo& info) const override;

protected:
    Scene();
};

}  // namespace engine
