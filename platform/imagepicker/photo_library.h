#pragma once

// The photo library of the desktop: the JPEG and PNG files of one folder (the
// setting "ImagePickerLibraryFolder", which the picker's folder chooser sets; else
// $XDG_PICTURES_DIR; else the pictures folder of the desktop's folder settings,
// user-dirs.dirs; else ~/Pictures). A camera exists only when the setting
// "ImagePickerCameraFolder" names a folder; its pictures are what the camera took.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"

namespace platform::imagepicker {

inline constexpr const char* kErrorDomain = "platform.imagepicker";
enum ErrorCode : std::int64_t {
  kErrorNoFolder = 1,    // the folder is not there or cannot be read
  kErrorNotAnImage = 2,  // not a JPEG or PNG, damaged, or too large
  kErrorStorage = 3,     // the library cannot be written
};

inline constexpr const char* kLibraryFolderSettingKey = "ImagePickerLibraryFolder";
inline constexpr const char* kCameraFolderSettingKey = "ImagePickerCameraFolder";
// Larger pictures are left out: decoding them would take too much memory.
inline constexpr std::uint64_t kMaximumPixels = 100'000'000;

struct LibraryItem {
  std::string path;  // inside the folder
  int width = 0;
  int height = 0;
  std::int64_t modified = 0;  // Unix ms
};

std::string libraryFolder();
// Makes the folder the library from now on.
void setLibraryFolder(const std::string& folder);
std::optional<std::string> cameraFolder();

// The folders inside a folder a user may choose: not hidden, readable, by name; none for a
// folder that cannot be read.
std::vector<std::string> subfolders(const std::string& folder);

// The size a JPEG or PNG announces in its header; nullopt for anything else.
std::optional<std::pair<int, int>> imageSizeFromHeader(std::span<const std::uint8_t> head);

// The pictures of a folder, newest first: regular JPEG and PNG files whose
// header reads and which hold at most kMaximumPixels; symbolic links only when
// they stay inside the folder. Damaged files are left out when decoded.
Result<std::vector<LibraryItem>> listLibrary(const std::string& folder);

// The picture, decoded and oriented; kErrorNotAnImage for a damaged one.
Result<graphics::Bitmap> loadLibraryImage(const LibraryItem& item);

// A square thumbnail of side pixels (the picture's centre, scaled).
graphics::Bitmap thumbnail(const graphics::Bitmap& image, int side);
// The thumbnail of a library picture, decoded only as large as it needs (safe
// on any thread); kErrorNotAnImage for a damaged one.
Result<graphics::Bitmap> loadLibraryThumbnail(const LibraryItem& item, int side);

// Saves the picture with its location into the library as a new, uniquely
// named JPEG ("IMG_<time>_<n>.jpg"); returns its path.
Result<std::string> saveImageToLibraryWithLocation(const graphics::Bitmap& image,
                                                   const std::optional<graphics::GpsMetadata>& gps,
                                                   const std::string& folder = libraryFolder());

}  // namespace platform::imagepicker
