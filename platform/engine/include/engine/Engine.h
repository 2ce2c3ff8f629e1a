#pragma once
// Everything the game may use from the engine.
#include "engine/Types.h"
#include "engine/Ref.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Layer.h"
#include "engine/Renderer.h"
#include "engine/Actions.h"
#include "engine/Input.h"
#include "engine/View.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/Transition.h"
#include "engine/Application.h"
#include "engine/Texture.h"
#include "engine/Sprite.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/KeyboardFocus.h"
#include "engine/Host.h"
#include "engine/Automation.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "engine/NotificationCenter.h"
#include "engine/AudioPlayer.h"
#if __has_include("engine/JniHelper.h")
#include "engine/JniHelper.h"
#endif
#if __has_include("engine/ScrollView.h")
#include "engine/ScrollView.h"
#endif
#if __has_include("engine/TableView.h")
#include "engine/TableView.h"
#endif
#if __has_include("engine/EditBox.h")
#include "engine/EditBox.h"
#endif
