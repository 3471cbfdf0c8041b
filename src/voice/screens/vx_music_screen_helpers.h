#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/media/media_item.h"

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

// A collection choice of the music picker: the shuffle setting and mode, and with a
// collection its kind and id in the settings and its songs queued in the music player.
void vxMusicStoreCollectionChoice(const std::shared_ptr<platform::MediaItemCollection>& collection,
                                  const platform::Value& selectedId,
                                  std::uint64_t option,
                                  bool shuffleEnabled);
