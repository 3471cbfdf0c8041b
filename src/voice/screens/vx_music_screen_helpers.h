#pragma once

#include <memory>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// Shared bits of the music screens.
std::string vxMusicLocalized(const std::string& key, const std::string& comment);
// The catalogue image tinted, or the plain image when tinting is not possible; nullptr when
// the catalogue has no such image.
std::shared_ptr<platform::graphics::Image> vxMusicImage(const std::string& name,
                                                        const platform::graphics::Color& tint);
std::shared_ptr<platform::graphics::Image> vxMusicPlainImage(const std::string& name);
// A one-colour image of the size (track and thumb images).
std::shared_ptr<platform::graphics::Image> vxMusicFilledImage(platform::graphics::Size size,
                                                              const platform::graphics::Color& c);
