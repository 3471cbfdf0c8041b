/*
 * Turns PNG and JPEG bytes into premultiplied bitmaps and back, using libpng, libjpeg and libexif.
 * decodeImage picks the decoder from the first bytes; encodeJpegWithGps first builds an EXIF block
 * with the location, which compressJpeg writes ahead of the pixels. Failures come back as error
 * results. For JPEG this relies on a longjmp from the library's error hook to the setjmp in the
 * calling function, so what needs a destructor there is declared before the setjmp.
 */
#include "platform/graphics/image_io.h"

#include <libexif/exif-data.h>
#include <png.h>

#include <cstdio>
// jpeglib.h needs stdio's FILE first.
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/graphics/image.h"

namespace platform::graphics {

namespace {

Error imageError(ImageErrorCode code, std::string text) {
  return Error(kImageErrorDomain, code, std::move(text));
}

// Adding 127 rounds to nearest: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
std::uint32_t premultiply(unsigned r, unsigned g, unsigned b, unsigned a) {
  auto m = [a](unsigned c) { return (c * a + 127) / 255; };
  return argb(a, m(r), m(g), m(b));
}

// Straight (not premultiplied) RGBA bytes of a pixel.
void unpremultiply(std::uint32_t p, unsigned char* out) {
  unsigned a = alphaOf(p);
  // Alpha 0 has no colour to recover and would divide by zero. Rounding makes the way back
  // inexact: 100 at alpha 128 returns as 199, not 200. The min holds components that exceed their
  // alpha at 255.
  auto u = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
  out[0] = static_cast<unsigned char>(u(redOf(p)));
  out[1] = static_cast<unsigned char>(u(greenOf(p)));
  out[2] = static_cast<unsigned char>(u(blueOf(p)));
  out[3] = static_cast<unsigned char>(a);
}

bool isPng(std::span<const std::uint8_t> d) {
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  // The length is checked first, so memcmp does not read past short input.
  return d.size() >= 8 && std::memcmp(d.data(), sig, 8) == 0;
}

bool isJpeg(std::span<const std::uint8_t> d) {
  return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff;
}

// mgr must stay the first member: libjpeg holds a pointer to it, and jpegErrorExit casts that back
// to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg expects this hook not to return, and its default ends the process. The text is formatted
// before the jump because the code at the setjmp destroys cinfo.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages, which libjpeg would print to stderr. Decoding goes on after a
// warning.
void jpegSilence(j_common_ptr, int) {}

// Takes the whole JPEG file. A missing block, an entry of another format or a value outside 1 to 8
// gives 1, the upright orientation.
int exifOrientationOf(std::span<const std::uint8_t> data) {
  ExifData* ed = exif_data_new_from_data(data.data(), static_cast<unsigned>(data.size()));
  if (!ed)
    return 1;
  int orientation = 1;
  if (ExifEntry* e = exif_data_get_entry(ed, EXIF_TAG_ORIENTATION)) {
    if (e->format == EXIF_FORMAT_SHORT && e->components >= 1)
      orientation = exif_get_short(e->data, exif_data_get_byte_order(ed));
  }
  // The entry belongs to ed, so its value has to be read before this.
  exif_data_unref(ed);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Compresses rows of RGB; `app1` (an EXIF block) goes right after the start marker.
Result<Data> compressJpeg(const Bitmap& bitmap, double quality, const Data* app1) {
  if (bitmap.empty())
    return imageError(kImageErrorEncode, "empty image");
  // Zeroed so that the destroy call in the error branch also works when creating the compressor
  // fails.
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Allocated before the setjmp, so a jump does not skip its destructor.
  std::vector<unsigned char> row(static_cast<size_t>(bitmap.width()) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(out);
    return imageError(kImageErrorEncode, err.message);
  }
  jpeg_create_compress(&cinfo);
  // The library allocates the buffer with malloc and may replace it as it grows. Pointer and size
  // are final only after jpeg_finish_compress, and freeing it is left to the caller.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // A quality of 0.85 becomes 85, and values outside 0 to 1 are clamped. TRUE keeps the
  // quantization tables within baseline JPEG.
  jpeg_set_quality(&cinfo, static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)),
                   TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg accepts extra markers only between the start call and the first row.
  if (app1)
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1->data(), static_cast<unsigned>(app1->size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* src = bitmap.row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < bitmap.width(); ++x) {
      // The premultiplied colours are written without their alpha, so a see-through pixel looks as
      // if laid over black.
      row[x * 3] = static_cast<unsigned char>(redOf(src[x]));
      row[x * 3 + 1] = static_cast<unsigned char>(greenOf(src[x]));
      row[x * 3 + 2] = static_cast<unsigned char>(blueOf(src[x]));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Data result(out, out + outSize);
  free(out);
  return result;
}

// --- EXIF GPS block ---

ExifEntry* addEntry(ExifData* ed,
                    ExifIfd ifd,
                    ExifTag tag,
                    ExifFormat format,
                    unsigned long components) {
  ExifEntry* e = exif_entry_new();
  e->tag = tag;
  e->format = format;
  e->components = components;
  // libexif reads the data by format and count, so the size has to match both: three rationals
  // take 3 * 8 = 24 bytes.
  e->size = exif_format_get_size(format) * components;
  // Comes from the malloc family because libexif frees it together with the entry.
  e->data = static_cast<unsigned char*>(calloc(1, e->size));
  exif_content_add_entry(ed->ifd[ifd], e);
  // The directory took its own reference, so only ours is dropped. The returned pointer stays
  // valid as long as ed lives.
  exif_entry_unref(e);
  return e;
}

void setAscii(ExifData* ed, ExifIfd ifd, ExifTag tag, const std::string& text) {
  // The count of an ASCII entry includes the closing zero.
  ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1);
  std::memcpy(e->data, text.c_str(), text.size() + 1);
}

void setRationals(ExifData* ed, ExifIfd ifd, ExifTag tag, std::initializer_list<ExifRational> v) {
  ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_RATIONAL, v.size());
  ExifByteOrder order = exif_data_get_byte_order(ed);
  size_t i = 0;
  // A rational is two 32-bit numbers, hence the step of 8 bytes.
  for (const auto& r : v)
    exif_set_rational(e->data + 8 * i++, order, r);
}

// 12.34 with denominator 100 becomes 1234/100. Negative values become 0, so callers pass
// magnitudes and store the sign in a tag of its own.
ExifRational rational(double v, ExifLong denominator) {
  return {static_cast<ExifLong>(std::lround(std::max(v, 0.0) * denominator)), denominator};
}

// Degrees as degrees, minutes and seconds (seconds to 1/10000).
void setDegrees(ExifData* ed, ExifTag tag, double degrees) {
  // The sign goes into the N/S or E/W tag instead. -33.5125 gives 33 degrees, 30 minutes (0.5125 *
  // 60 = 30.75) and 45 seconds, stored as 450000/10000.
  degrees = std::abs(degrees);
  double d = std::floor(degrees);
  double minutes = (degrees - d) * 60;
  double m = std::floor(minutes);
  double s = (minutes - m) * 60;
  setRationals(ed, EXIF_IFD_GPS, tag, {rational(d, 1), rational(m, 1), rational(s, 10000)});
}

Result<Data> gpsExifBlock(const GpsMetadata& gps) {
  // NaN would pass both range comparisons, so finiteness is tested separately.
  if (!std::isfinite(gps.latitude) || !std::isfinite(gps.longitude) ||
      std::abs(gps.latitude) > 90 || std::abs(gps.longitude) > 180)
    return imageError(kImageErrorEncode, "location out of range");
  ExifData* ed = exif_data_new();
  if (!ed)
    return imageError(kImageErrorEncode, "no memory");
  // Must come before the entries: setRationals asks for this order when it writes its numbers.
  exif_data_set_byte_order(ed, EXIF_BYTE_ORDER_MOTOROLA);
  exif_data_set_data_type(ed, EXIF_DATA_TYPE_COMPRESSED);
  // libexif defines the GPS tags as plain numbers outside its ExifTag enum, hence the casts here
  // and below.
  ExifEntry* version = addEntry(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_VERSION_ID),
                                EXIF_FORMAT_BYTE, 4);
  const unsigned char v[4] = {2, 2, 0, 0};
  std::memcpy(version->data, v, 4);
  setAscii(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF),
           gps.latitude < 0 ? "S" : "N");
  setDegrees(ed, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), gps.latitude);
  setAscii(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF),
           gps.longitude < 0 ? "W" : "E");
  setDegrees(ed, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), gps.longitude);
  if (gps.altitude && std::isfinite(*gps.altitude)) {
    ExifEntry* ref = addEntry(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE_REF),
                              EXIF_FORMAT_BYTE, 1);
    // 1 means below sea level: -12.5 m is stored as 1 here and 1250/100 in the altitude tag.
    ref->data[0] = *gps.altitude < 0 ? 1 : 0;
    setRationals(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE),
                 {rational(std::abs(*gps.altitude), 100)});
  }
  if (gps.timestamp) {
    double t = gps.timestamp->timeIntervalSince1970();
    // floor, not truncation, keeps times before 1970 right: -0.25 gives the whole second -1, which
    // is 23:59:59, and a fraction of 0.75, so 59.75 seconds.
    std::time_t whole = static_cast<std::time_t>(std::floor(t));
    std::tm utc{};
    // The GPS time and date tags are in UTC, so no local time zone comes in.
    gmtime_r(&whole, &utc);
    double seconds = utc.tm_sec + (t - std::floor(t));
    setRationals(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_TIME_STAMP),
                 {rational(utc.tm_hour, 1), rational(utc.tm_min, 1), rational(seconds, 100)});
    char date[48];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    setAscii(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_DATE_STAMP), date);
  }
  if (gps.dop && std::isfinite(*gps.dop))
    setRationals(ed, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_DOP),
                 {rational(*gps.dop, 1000)});
  unsigned char* buf = nullptr;
  unsigned int size = 0;
  exif_data_save_data(ed, &buf, &size);
  exif_data_unref(ed);
  // A JPEG segment stores its length in 16 bits and counts those two bytes, which leaves 65535 - 2
  // = 65533 for the block.
  if (!buf || size == 0 || size > 65533) {
    free(buf);
    return imageError(kImageErrorEncode, "EXIF block could not be written");
  }
  Data block(buf, buf + size);
  free(buf);
  return block;
}

Result<DecodedImage> decodePngBytes(std::span<const std::uint8_t> data) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  // libpng's simplified interface reports failure through its return value and img.message, so no
  // setjmp is needed here.
  if (!png_image_begin_read_from_memory(&img, data.data(), data.size()))
    return imageError(kImageErrorCorrupt, std::string("PNG: ") + img.message);
  // Set between begin and finish, this makes libpng convert whatever the file holds to 8-bit RGBA
  // with straight alpha.
  img.format = PNG_FORMAT_RGBA;
  // The header already gives the size, so oversized images are turned down before the pixel
  // buffers are allocated.
  if (img.width == 0 || img.height == 0 || img.width > 32768 || img.height > 32768) {
    png_image_free(&img);
    return imageError(kImageErrorCorrupt, "PNG: unsupported size");
  }
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
    std::string message = img.message;
    png_image_free(&img);
    return imageError(kImageErrorCorrupt, "PNG: " + message);
  }
  DecodedImage out;
  out.bitmap = Bitmap(static_cast<int>(img.width), static_cast<int>(img.height));
  std::uint32_t* px = out.bitmap.data();
  for (size_t i = 0; i < static_cast<size_t>(img.width) * img.height; ++i) {
    const unsigned char* p = &rgba[i * 4];
    // libpng delivers straight alpha, while the bitmap holds premultiplied pixels.
    px[i] = premultiply(p[0], p[1], p[2], p[3]);
  }
  return out;
}

// The smallest scale in eighths that keeps both sides at least minimumSide.
unsigned scaleInEighths(const jpeg_decompress_struct& cinfo, int minimumSide) {
  if (minimumSide <= 0)
    return 8;
  for (unsigned m = 1; m < 8; ++m) {
    // Rounds up, as libjpeg does for its scaled sizes. For 4000 x 3000 and a minimum of 400, m = 1
    // gives 500 x 375, which is too low, and m = 2 gives 1000 x 750, so the result is 2.
    auto side = [m](JDIMENSION full) { return (std::uint64_t(full) * m + 7) / 8; };
    if (side(cinfo.image_width) >= unsigned(minimumSide) &&
        side(cinfo.image_height) >= unsigned(minimumSide))
      return m;
  }
  // Full size is the upper limit: an image smaller than the minimum is not enlarged.
  return 8;
}

}  // namespace

Result<DecodedImage> decodePng(const Data& data) {
  return decodePngBytes(data);
}

Result<DecodedImage> decodeJpeg(std::span<const std::uint8_t> data, int minimumSide) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilence;
  // Both are declared ahead of the setjmp, so they are destroyed normally when the error branch
  // returns.
  DecodedImage out;
  std::vector<unsigned char> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return imageError(kImageErrorCorrupt, std::string("JPEG: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg has no conversion from these colour spaces to RGB. The returns from here on must
  // destroy cinfo themselves, as it has no destructor.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    return imageError(kImageErrorUnknownFormat, "JPEG: CMYK is not supported");
  }
  if (cinfo.image_width > 32768 || cinfo.image_height > 32768) {
    jpeg_destroy_decompress(&cinfo);
    return imageError(kImageErrorCorrupt, "JPEG: unsupported size");
  }
  // Rows come out as the bitmap's own pixels (B, G, R, A in memory on a
  // little-endian machine), so no pass over them follows.
  constexpr bool kDirect = std::endian::native == std::endian::little;
  // JCS_EXT_BGRA also sets the fourth byte to 255, so the pixels are opaque and need no
  // premultiplying. On a big-endian machine the byte order would not match, so rows go through an
  // RGB buffer.
  cinfo.out_color_space = kDirect ? JCS_EXT_BGRA : JCS_RGB;
  if (unsigned m = scaleInEighths(cinfo, minimumSide); m < 8) {
    cinfo.scale_num = m;
    cinfo.scale_denom = 8;
    // A thumbnail is scaled again afterwards: the quick transform is good enough
    // where a full-size one is left. Smooth upsampling costs next to nothing at
    // these sizes and keeps colour edges where a full decode has them.
    cinfo.dct_method = JDCT_IFAST;
  }
  jpeg_start_decompress(&cinfo);
  // The output size is known once decompression has started. It is smaller than the image size
  // when a reduced scale was chosen.
  out.bitmap = Bitmap(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  if (!kDirect)
    row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  // The library advances output_scanline by the rows it delivered. As y is read anew each time, a
  // call may return fewer rows than asked for.
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = static_cast<int>(cinfo.output_scanline);
    if (kDirect) {
      // As many rows as the decoder hands out at once.
      JSAMPROW rows[4];
      // Near the bottom fewer than four rows are left, and row pointers must stay inside the
      // bitmap.
      int n = std::min<int>(4, int(cinfo.output_height) - y);
      for (int i = 0; i < n; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(out.bitmap.row(y + i));
      jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
      continue;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    std::uint32_t* dst = out.bitmap.row(y);
    for (int x = 0; x < out.bitmap.width(); ++x)
      dst[x] = argb(255, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The orientation is only reported; the pixels stay as stored in the file.
  out.exifOrientation = exifOrientationOf(data);
  return out;
}

// minimumSide applies to JPEG alone; a PNG is decoded at full size.
Result<DecodedImage> decodeImage(std::span<const std::uint8_t> data, int minimumSide) {
  if (isPng(data))
    return decodePngBytes(data);
  if (isJpeg(data))
    return decodeJpeg(data, minimumSide);
  return imageError(kImageErrorUnknownFormat, "not a PNG or JPEG image");
}

Result<Data> encodePng(const Bitmap& bitmap) {
  if (bitmap.empty())
    return imageError(kImageErrorEncode, "empty image");
  std::vector<unsigned char> rgba(static_cast<size_t>(bitmap.width()) * bitmap.height() * 4);
  const std::uint32_t* px = bitmap.data();
  for (size_t i = 0; i < rgba.size() / 4; ++i)
    unpremultiply(px[i], &rgba[i * 4]);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(bitmap.width());
  img.height = static_cast<png_uint_32>(bitmap.height());
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only works out the size needed. The second call writes the data, and
  // the final resize trims to the bytes it reports.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr))
    return imageError(kImageErrorEncode, std::string("PNG: ") + img.message);
  Data out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr))
    return imageError(kImageErrorEncode, std::string("PNG: ") + img.message);
  out.resize(size);
  return out;
}

Result<Data> encodeJpeg(const Bitmap& bitmap, double quality) {
  return compressJpeg(bitmap, quality, nullptr);
}

// A location that cannot be written fails the whole call before any compression, so no JPEG comes
// back without its GPS data.
Result<Data> encodeJpegWithGps(const Bitmap& bitmap, double quality, const GpsMetadata& gps) {
  auto block = gpsExifBlock(gps);
  if (!block)
    return block.error();
  return compressJpeg(bitmap, quality, &*block);
}

// Encodes the bitmap as stored: orientation and scale are not carried over. An encoding error
// gives empty data.
Data PNGRepresentation(const Image& image) {
  auto r = encodePng(image.bitmap());
  return r ? *r : Data{};
}

// Like PNGRepresentation, it ignores the orientation and turns an error into empty data.
Data JPEGRepresentation(const Image& image, double quality) {
  auto r = encodeJpeg(image.bitmap(), quality);
  return r ? *r : Data{};
}

}  // namespace platform::graphics
