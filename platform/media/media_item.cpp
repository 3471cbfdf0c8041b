/*
 * Answers property lookups for media items and playlists, renders artwork and derives persistent
 * ids from text. Artwork holds either picture bytes or a file path, and both imageWithSize and
 * bounds go through picture(), which reads and decodes anew on each call. The valueForProperty
 * methods map a property name to a field, and give an empty Value for an unknown name or an empty
 * string.
 */
#include "platform/media/media_item.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/log.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/media/tag_reader.h"

namespace platform {

MediaItemArtwork::MediaItemArtwork(Data picture) : data_(std::move(picture)) {}

MediaItemArtwork::MediaItemArtwork(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<graphics::Image> MediaItemArtwork::picture() const {
  const std::string where = data_ ? std::string("scripted artwork") : file_.string();
  // Bytes given to the constructor win; the file is read only without them.
  std::optional<Data> bytes = data_ ? data_ : media_detail::readEmbeddedPicture(file_);
  if (!bytes) {
    logWarning("No artwork in " + where);
    return nullptr;
  }
  auto image = graphics::Image::decode(*bytes);
  if (!image) {
    logWarning("The artwork of " + where + " is no image: " + image.error().localizedDescription());
    return nullptr;
  }
  return *image;
}

std::shared_ptr<graphics::Image> MediaItemArtwork::imageWithSize(graphics::Size size) const {
  // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
  if (!(size.width > 0) || !(size.height > 0))
    return nullptr;
  auto image = picture();
  if (!image)
    return nullptr;
  const graphics::Size own = image->size();
  // Guards the divisions below against a zero side.
  if (!(own.width > 0) || !(own.height > 0))
    return nullptr;
  // Fill the size, keeping the picture's proportions (the overflow is cut off).
  const double fill = std::max(size.width / own.width, size.height / own.height);
  // A 200x100 picture in a 100x100 size has ratios 0.5 and 1, so fill is 1 and it is drawn 200x100
  // at x = -50, losing 50 on the left and on the right.
  const double w = own.width * fill, h = own.height * fill;
  graphics::beginImageContextWithOptions(size, false, graphics::mainScreenScale());
  image->drawInRect(graphics::Rect{(size.width - w) / 2, (size.height - h) / 2, w, h});
  // Taken before the context ends, while it is still the current one. No return may come between
  // begin and end, or the context would stay open.
  auto out = graphics::imageFromCurrentImageContext();
  graphics::endImageContext();
  return out;
}

// Decodes the whole picture just to learn its size, so a caller that needs it often should keep
// the result. Without a picture the rect is empty.
graphics::Rect MediaItemArtwork::bounds() const {
  auto image = picture();
  if (!image)
    return {};
  return graphics::Rect{0, 0, image->size().width, image->size().height};
}

Value MediaItem::valueForProperty(const std::string& property) const {
  auto text = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
  if (property == kMPMediaItemPropertyPersistentID)
    return Value(static_cast<unsigned long long>(info_.persistentID));
  if (property == kMPMediaItemPropertyMediaType)
    return Value(static_cast<long long>(info_.mediaType));
  if (property == kMPMediaItemPropertyTitle)
    return text(info_.title);
  if (property == kMPMediaItemPropertyArtist)
    return text(info_.artist);
  if (property == kMPMediaItemPropertyAlbumTitle)
    return text(info_.albumTitle);
  if (property == kMPMediaItemPropertyAlbumArtist)
    return text(info_.albumArtist);
  if (property == kMPMediaItemPropertyAlbumPersistentID)
    return Value(static_cast<unsigned long long>(info_.albumPersistentID));
  if (property == kMPMediaItemPropertyAlbumTrackNumber)
    return Value(static_cast<long long>(info_.albumTrackNumber));
  if (property == kMPMediaItemPropertyPlaybackDuration)
    return Value(static_cast<long long>(info_.playbackDuration));
  if (property == kMPMediaItemPropertyIsCloudItem)
    return Value(info_.isCloudItem);
  if (property == kMPMediaItemPropertyAssetURL)
    return info_.assetURL ? Value(info_.assetURL->absoluteString()) : Value();
  if (property == kMPMediaItemPropertyArtwork)
    return info_.artwork ? Value(std::static_pointer_cast<Object>(info_.artwork)) : Value();
  return {};
}

std::shared_ptr<MediaItem> MediaItemCollection::representativeItem() const {
  return items_.empty() ? nullptr : items_.front();
}

// Joins the items' types as bit flags, so a mixed collection reports each kind it holds; an empty
// one gives 0.
std::int64_t MediaItemCollection::mediaTypes() const {
  std::int64_t types = 0;
  for (const auto& item : items_)
    types |= item->mediaType();
  return types;
}

Value MediaPlaylist::valueForProperty(const std::string& property) const {
  if (property == kMPMediaPlaylistPropertyPersistentID)
    return Value(static_cast<unsigned long long>(persistentID_));
  if (property == kMPMediaPlaylistPropertyName)
    return name_.empty() ? Value() : Value(name_);
  return {};
}

// The same kind and text give the same id on every run, so changing the constants, the order or
// the separator changes all ids.
std::uint64_t mediaPersistentID(std::string_view kind, std::string_view text) {
  // FNV-1a over kind, a separator and the text.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&](std::string_view part) {
    for (unsigned char c : part) {
      hash ^= c;
      hash *= 0x100000001b3ull;
    }
  };
  mix(kind);
  // Without the separator, "ab" with "c" and "a" with "bc" would hash the same bytes.
  mix(std::string_view("\x1f", 1));
  mix(text);
  // Keeps 0 and the all-ones value from ever being returned as an id; both become 1.
  if (hash == 0 || hash == ~0ull)
    hash = 1;
  return hash;
}

}  // namespace platform
