/*
 * Synthesizes short audio files, tags them with TagLib, and makes the PNG and raw byte files that
 * go with them. writeTaggedSong has to write the audio first, because TagLib then reopens that
 * finished file and adds the tags to it. The extension picks both the TagLib class and the tag
 * style: WAV and MP3 go through setId3, FLAC and Ogg through setXiph. A failure in writing audio,
 * tagging or PNG encoding is thrown as std::runtime_error, so a test does not run on half-made
 * input.
 */
#include "tests/platform/media/media_fixtures.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/audio/pcm_data.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"

namespace kv::test {

namespace {

TagLib::ByteVector byteVector(const platform::Data& data) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(data.data()),
                            static_cast<unsigned>(data.size()));
}

// Looks only at the two bytes that open a JPEG. Everything else is labelled PNG, including
// deliberately broken picture data; the size check keeps the indexing within bounds on short
// input.
std::string mimeOf(const platform::Data& data) {
  return data.size() > 2 && data[0] == 0xff && data[1] == 0xd8 ? "image/jpeg" : "image/png";
}

void setCommon(TagLib::Tag* tag, const TaggedSong& song) {
  tag->setTitle(TagLib::String(song.title, TagLib::String::UTF8));
  tag->setArtist(TagLib::String(song.artist, TagLib::String::UTF8));
  tag->setAlbum(TagLib::String(song.album, TagLib::String::UTF8));
  tag->setTrack(static_cast<unsigned>(song.track));
}

// Returns a raw pointer because the ID3v2 tag takes ownership in addFrame; the caller must hand it
// over and not delete it.
TagLib::ID3v2::AttachedPictureFrame* apic(const platform::Data& data) {
  auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
  frame->setMimeType(mimeOf(data));
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setPicture(byteVector(data));
  return frame;
}

// As with apic, ownership passes to whichever object's addPicture receives it, the Xiph comment or
// the FLAC file.
TagLib::FLAC::Picture* flacPicture(const platform::Data& data) {
  auto* picture = new TagLib::FLAC::Picture();
  picture->setMimeType(mimeOf(data));
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setData(byteVector(data));
  return picture;
}

void setId3(TagLib::ID3v2::Tag* tag, const TaggedSong& song) {
  setCommon(tag, song);
  if (!song.albumArtist.empty()) {
    // Starts from the properties already set by setCommon: setProperties drops text fields that
    // its map lacks, so a map with the album artist alone would lose title, artist, album and
    // track.
    auto props = tag->properties();
    props.replace("ALBUMARTIST",
                  TagLib::StringList(TagLib::String(song.albumArtist, TagLib::String::UTF8)));
    tag->setProperties(props);
  }
  if (song.picture)
    tag->addFrame(apic(*song.picture));
}

// Ogg keeps pictures in the comment; FLAC in blocks of its own.
void setXiph(TagLib::Ogg::XiphComment* tag, const TaggedSong& song, bool pictureInComment) {
  setCommon(tag, song);
  if (!song.albumArtist.empty())
    tag->addField("ALBUMARTIST", TagLib::String(song.albumArtist, TagLib::String::UTF8));
  if (song.picture && pictureInComment)
    tag->addPicture(flacPicture(*song.picture));
}

}  // namespace

void writeTaggedSong(const std::filesystem::path& path, const TaggedSong& song) {
  platform::PcmData pcm;
  pcm.sampleRate = song.sampleRate;
  pcm.channels = song.channels;
  // 8000 Hz for 0.25 s gives 2000 frames; two channels then need 4000 interleaved samples.
  const auto frames = static_cast<std::size_t>(std::llround(song.sampleRate * song.seconds));
  pcm.samples.resize(frames * static_cast<std::size_t>(song.channels));
  for (std::size_t i = 0; i < pcm.samples.size(); ++i)
    pcm.samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.07f);
  if (auto status = platform::writeAudioFile(path, pcm); !status)
    throw std::runtime_error(status.error().localizedDescription());
  const std::string ext = path.extension().string();
  // Stays false for an extension that no branch below handles, so such a path ends in the
  // exception and not in an untagged file.
  bool saved = false;
  if (ext == ".wav") {
    TagLib::RIFF::WAV::File file(path.c_str());
    setId3(file.ID3v2Tag(), song);
    saved = file.save();
  } else if (ext == ".mp3") {
    TagLib::MPEG::File file(path.c_str());
    // Passing true creates the tag when the file has none; without it the pointer could be null.
    setId3(file.ID3v2Tag(true), song);
    saved = file.save();
  } else if (ext == ".flac") {
    TagLib::FLAC::File file(path.c_str());
    // The picture is held back from the comment here, since the FLAC file gets it as a block of
    // its own just below.
    setXiph(file.xiphComment(true), song, false);
    if (song.picture)
      file.addPicture(flacPicture(*song.picture));
    saved = file.save();
  } else if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File file(path.c_str());
    setXiph(file.tag(), song, true);
    saved = file.save();
  }
  if (!saved)
    throw std::runtime_error("could not tag " + path.string());
}

platform::Data solidPng(int width, int height, std::uint32_t argb) {
  platform::graphics::Bitmap bitmap(width, height, argb);
  auto data = platform::graphics::encodePng(bitmap);
  if (!data)
    throw std::runtime_error("could not encode a PNG");
  return *data;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kv::test
