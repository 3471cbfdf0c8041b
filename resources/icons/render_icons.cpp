// Renders the app's icon set into a folder of the bundle: each image at @2x and @3x.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"
#include "resources/icons/icon_set.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace platform::graphics;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  fs::path out = argv[1];
  // The folder holds only this set: pictures of names dropped since go with it.
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  for (const auto& icon : kv::icons::iconSet()) {
    fs::path name = icon.name;
    bool jpeg = name.extension() == ".jpg";
    std::string stem = name.extension() == ".png" || jpeg ? name.stem().string() : icon.name;
    for (int scale : {2, 3}) {
      auto ctx = Context::createImageContext(icon.size, scale, jpeg);
      if (jpeg) {
        ctx->setFillColor(Color::whiteColor());
        ctx->fillRect(Rect(Point{0, 0}, icon.size));
      }
      icon.draw(*ctx);
      auto data = jpeg ? encodeJpeg(ctx->bitmap(), 0.85) : encodePng(ctx->bitmap());
      fs::path file = out / (stem + "@" + std::to_string(scale) + "x" + (jpeg ? ".jpg" : ".png"));
      std::ofstream f(file, std::ios::binary);
      if (!data || !f.write(reinterpret_cast<const char*>(data->data()),
                            static_cast<std::streamsize>(data->size()))) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
    }
  }
  return 0;
}
