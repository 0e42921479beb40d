#pragma once
// Settings a hint could take (gravity, duration, position, images); the swipe hint reads none.

#include "platform/graphics/Image.h"
#include "platform/ui/Geometry.h"

#include <map>
#include <memory>
#include <string>

class iToastSettings {
public:
    static constexpr int kDefaultGravity = 1000003;
    static constexpr int kDefaultDuration = 1000;

    // One shared instance, made on first request.
    static iToastSettings& getSharedSettings();

    int gravity = kDefaultGravity;
    int duration = kDefaultDuration;
    ui::Point position;
    // By type number written as text ("%i").
    std::map<std::string, std::shared_ptr<gfx::Image>> images;
    int imageLocation = 0;
};
