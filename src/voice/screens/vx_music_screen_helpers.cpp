/*
 * Small functions that the music screens call for localized text, for images and for storing a
 * picked collection. The image functions can hand back a null pointer, so callers have to test the
 * result before use. Storing a choice writes the settings and, when the music module exists,
 * updates the player as well.
 */
#include "src/voice/screens/vx_music_screen_helpers.h"

#include "platform/graphics/context.h"
#include "platform/ui/screen.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/settings/vx_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_settings.h"

// Without a localization object the key itself is returned, so keys have to be readable text such
// as "No Music".
std::string vxMusicLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

std::shared_ptr<platform::graphics::Image> vxMusicImage(const std::string& name,
                                                        const platform::graphics::Color& tint) {
  if (auto tinted = imageNamed(name, tint))
    return tinted;
  return vxMusicPlainImage(name);
}

std::shared_ptr<platform::graphics::Image> vxMusicPlainImage(const std::string& name) {
  return platform::graphics::Image::imageNamed(name);
}

std::shared_ptr<platform::graphics::Image> vxMusicFilledImage(platform::graphics::Size size,
                                                              const platform::graphics::Color& c) {
  auto context = VXImageContext(size, platform::ui::Screen::mainScreen().scale(), false);
  if (!context)
    return nullptr;
  context->setFillColor(c);
  context->fillRect({0, 0, size.width, size.height});
  return context->makeImage();
}

void vxMusicStoreCollectionChoice(const std::shared_ptr<platform::MediaItemCollection>& collection,
                                  const platform::Value& selectedId,
                                  std::uint64_t option,
                                  bool shuffleEnabled) {
  auto store = VXSettings::settings();
  auto music = VXMusicPlayerModule::sharedModule();
  // Stored before the collection check, so a call with a null collection still saves the shuffle
  // choice.
  store->set(settings::musicPlayerShuffleModeOn, shuffleEnabled);
  // The mode reaches the player before the queue does: true gives 2, false gives 1.
  if (music)
    music->setShuffleMode(shuffleEnabled ? 2 : 1);
  if (!collection)
    return;
  store->set(settings::collectionType, platform::Value(static_cast<std::uint64_t>(option)));
  store->set(settings::selectedCollectionId, selectedId);
  if (music)
    music->setQueueWithItemCollection(collection);
}
