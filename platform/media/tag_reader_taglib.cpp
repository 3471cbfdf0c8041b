/*
 * Opens a music file with TagLib and copies out its text tags or one embedded picture. Both entry
 * points open the path afresh and share no state, and both collect pictures through the same
 * helper, which hides where each container keeps them. A picture that is empty or over
 * kMaxPictureBytes is skipped in both, so hasPicture agrees with what the picture reader would
 * return. Exceptions from parsing end here, as an error for the tags and as no picture for the
 * other.
 */
#include "platform/media/tag_reader.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/media/media_item.h"

namespace platform::media_detail {

namespace {

// The true asks for UTF-8; without it TagLib returns Latin-1 and other characters are lost.
std::string utf8(const TagLib::String& s) {
  return s.to8Bit(true);
}

Data bytes(const TagLib::ByteVector& v) {
  return Data(reinterpret_cast<const std::uint8_t*>(v.data()),
              reinterpret_cast<const std::uint8_t*>(v.data()) + v.size());
}

// One picture of a file: its kind (front cover or other) and its bytes.
struct Picture {
  // Decides the choice between several usable pictures in readEmbeddedPicture.
  bool front = false;
  // A ByteVector shares its buffer when copied, so collecting pictures does not duplicate the
  // image bytes.
  TagLib::ByteVector data;
};

void addId3Pictures(TagLib::ID3v2::Tag* tag, std::vector<Picture>& out) {
  if (!tag)
    return;
  for (auto* frame : tag->frameList("APIC")) {
    // The list holds base-class frames, and TagLib can keep a frame it could not decode under the
    // same id as another class; the cast skips those.
    if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
      out.push_back(
          {apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover, apic->picture()});
  }
}

void addFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, std::vector<Picture>& out) {
  for (auto* picture : list)
    out.push_back({picture->type() == TagLib::FLAC::Picture::FrontCover, picture->data()});
}

// The concrete file class decides where to look. A FLAC file can hold pictures both in its own
// blocks and in an ID3v2 tag, and its own come first. The Xiph case tests the tag instead of the
// file, so one branch serves the Ogg formats.
std::vector<Picture> pictures(TagLib::File* file, TagLib::Tag* tag) {
  std::vector<Picture> out;
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    addFlacPictures(flac->pictureList(), out);
    if (flac->hasID3v2Tag())
      addId3Pictures(flac->ID3v2Tag(), out);
  } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (mpeg->hasID3v2Tag())
      addId3Pictures(mpeg->ID3v2Tag(), out);
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (wav->hasID3v2Tag())
      addId3Pictures(wav->ID3v2Tag(), out);
  } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    if (aiff->hasID3v2Tag())
      addId3Pictures(aiff->tag(), out);
  } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
    addFlacPictures(xiph->pictureList(), out);
  }
  return out;
}

Error tagError(const std::filesystem::path& path, const std::string& why) {
  return Error(kMediaErrorDomain, static_cast<std::int64_t>(MediaError::kBadTags),
               "The tags of " + path.string() + " " + why);
}

}  // namespace

Result<TagInfo> readTags(const std::filesystem::path& path) {
  // TagLib parses what it can and reports the rest; a broken tag must not take the
  // indexer down with it.
  try {
    // The false skips audio properties such as the duration, which nothing here uses.
    TagLib::FileRef ref(path.c_str(), false);
    TagInfo info;
    if (!ref.file() || !ref.file()->isValid()) {
      // A format TagLib does not know (.au, .caf) carries no tags; one it knows
      // that does not parse is damaged or not what its name says.
      std::string ext = path.extension().string();
      // TagLib lists extensions in lower case without the dot, so ".MP3" must become "mp3" to be
      // found.
      if (!ext.empty())
        ext.erase(0, 1);
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (!TagLib::FileRef::defaultFileExtensions().contains(TagLib::String(ext)))
        return info;
      return tagError(path, "cannot be read as a ." + ext + " file");
    }
    TagLib::Tag* tag = ref.tag();
    if (tag) {
      info.title = utf8(tag->title());
      info.artist = utf8(tag->artist());
      info.albumTitle = utf8(tag->album());
      // TagLib gives 0 for a missing track number, the same as the field's default.
      info.trackNumber = tag->track();
    }
    // The basic Tag interface has no album artist, so it comes from the property map; the first
    // value is taken when there are several.
    const TagLib::PropertyMap properties = ref.file()->properties();
    if (auto it = properties.find("ALBUMARTIST"); it != properties.end() && !it->second.isEmpty())
      info.albumArtist = utf8(it->second.front());
    for (const auto& picture : pictures(ref.file(), tag)) {
      if (!picture.data.isEmpty() && picture.data.size() <= kMaxPictureBytes) {
        info.hasPicture = true;
        break;
      }
    }
    return info;
  } catch (const std::exception& e) {
    return tagError(path, std::string("cannot be parsed: ") + e.what());
  }
}

std::optional<Data> readEmbeddedPicture(const std::filesystem::path& path) {
  try {
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull() || !ref.file()->isValid())
      return std::nullopt;
    const auto all = pictures(ref.file(), ref.tag());
    const Picture* chosen = nullptr;
    for (const auto& picture : all) {
      if (picture.data.isEmpty() || picture.data.size() > kMaxPictureBytes)
        continue;
      // The first usable picture is kept until a front cover turns up, and the first front cover
      // then stays. With other, front, front, the second is chosen.
      if (!chosen || (picture.front && !chosen->front))
        chosen = &picture;
    }
    if (!chosen)
      return std::nullopt;
    return bytes(chosen->data);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::media_detail
