// Drawing the library pictures on the processor: no window is needed, so the
// headless command draws the same pictures as the button.
#include "steam/artwork.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "plat/resource.h"
#include "plat/text.h"
#include "selftest/png.h"
#include "ui/background.h"

// A private copy of the rasteriser, for the title's letters.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>

namespace {

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

// Each picture's layout at its own size: where the ember sits and how big,
// where the title's baseline is and its letters' height.
struct PictureLayout {
  float emberX, emberY, emberSize, glowRadius;  // fractions of the width and height; size and glow in pixels
  float titleX, titleY, titleSize;              // titleX < 0: centred
};

constexpr uint32_t kTitleRgb = 0xE8EFFF;
constexpr float kGlowAlpha = 0.30f;
constexpr float kScanlineAlpha = 0x05 / 255.0f;

// Pixels are stored row after row as float colours and start fully transparent. Only the
// background, the ember and the title make them opaque.
struct Canvas {
  int width, height;
  std::vector<Colour> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
  // Alpha-composites `c` over the stored pixel, treating both colours as straight (not
  // premultiplied) alpha. The result alpha is c.a + d.a·(1−c.a), and the colour is the
  // alpha-weighted mix divided by it. For example, c.a = 0.5 over an opaque pixel gives alpha 1
  // and a half-and-half colour. Points off the canvas and fully transparent colours are dropped,
  // so callers can draw shapes that hang over the edges.
  void blend(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width || y >= height || c.a <= 0) return;
    Colour& d = pixels[size_t(y) * size_t(width) + size_t(x)];
    const float a = c.a + d.a * (1 - c.a);
    if (a <= 0) return;
    d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
    d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
    d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
    d.a = a;
  }
  // Clamps each channel to 0..1 and rounds it to 0..255, in R, G, B, A order with the top row
  // first, as drawSteamPicture promises.
  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
      const Colour& p = pixels[i];
      out[i * 4 + 0] = (unsigned char)std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255);
      out[i * 4 + 1] = (unsigned char)std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255);
      out[i * 4 + 2] = (unsigned char)std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255);
      out[i * 4 + 3] = (unsigned char)std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255);
    }
    return out;
  }
};

// Unpacks 0xRRGGBB; for example, 0xFF8A3C gives r = 1, g = 138/255 and b = 60/255.
Colour rgb(uint32_t packed, float alpha) {
  return {float((packed >> 16) & 0xFF) / 255, float((packed >> 8) & 0xFF) / 255, float(packed & 0xFF) / 255, alpha};
}

// The window's background: its gradient mesh stretched over the picture, and
// its scanlines.
void background(Canvas& c) {
  // The table is read with shift 8·k for channel k, so red comes from the low byte. This is the
  // reverse of the packing rgb() expects.
  const BackgroundColourTable table = buildBackgroundColours();
  auto channel = [&](int row, int col, int shift) {
    return float((table[size_t(row) * kBackgroundColumns + size_t(col)] >> shift) & 0xFF) / 255;
  };
  for (int y = 0; y < c.height; y++) {
    // Bilinear stretch of the mesh. Pixel rows 0..height−1 map onto mesh rows 0..rows−1, and r0 is
    // capped at rows−2 so that r0+1 stays in range. On the last pixel row this gives ty = 1, which
    // is exactly the bottom mesh row. The max(1, …) keeps a one-pixel picture from dividing by
    // zero.
    const float fy = float(y) / float(std::max(1, c.height - 1)) * float(kBackgroundRows - 1);
    const int r0 = std::min(int(fy), kBackgroundRows - 2);
    const float ty = fy - float(r0);
    for (int x = 0; x < c.width; x++) {
      const float fx = float(x) / float(std::max(1, c.width - 1)) * float(kBackgroundColumns - 1);
      const int c0 = std::min(int(fx), kBackgroundColumns - 2);
      const float tx = fx - float(c0);
      float v[3];
      for (int k = 0; k < 3; k++) {
        const int shift = 8 * k;
        const float top = channel(r0, c0, shift) * (1 - tx) + channel(r0, c0 + 1, shift) * tx;
        const float bottom = channel(r0 + 1, c0, shift) * (1 - tx) + channel(r0 + 1, c0 + 1, shift) * tx;
        v[k] = top * (1 - ty) + bottom * ty;
      }
      // Writes an opaque pixel, replacing whatever was there. Every third row then gets a faint
      // white scanline blended on top.
      c.pixels[size_t(y) * size_t(c.width) + size_t(x)] = {v[0], v[1], v[2], 1};
      if (y % 3 == 0) c.blend(x, y, rgb(0xFFFFFF, kScanlineAlpha));
    }
  }
}

// The launcher icon's ember over its dark disc, at (dx, dy) in [-1, 1].
Colour emberPixel(float dx, float dy) {
  // Outside the unit disc the result is transparent. This lets the supersampling in ember() treat
  // those samples as uncovered.
  const float r = std::hypot(dx, dy);
  if (r > 1.0f) return {};
  const float fy = (dy + 0.15f) * 1.3f;
  // The flame is an ellipse narrowed 1.6 times across and raised by 0.15. Its upper half (fy < 0)
  // is stretched taller by the 0.55 factor. Its colour runs from deeper orange at the top toward
  // lighter orange lower down: green goes from 120 to 230 as t goes from 0 to 1.
  if (std::hypot(dx * 1.6f, fy > 0 ? fy : fy * 0.55f) < 0.62f) {
    const float t = std::clamp((dy + 0.7f) / 1.3f, 0.0f, 1.0f);
    return {1.0f, (120 + 110 * t) / 255, (40 + 40 * t) / 255, 1};
  }
  // The outer tenth of the disc is darkened to 60% as a rim.
  const float edge = r < 0.9f ? 1.0f : 0.6f;
  return {18 * edge / 255, 24 * edge / 255, 48 * edge / 255, 1};
}

// The glow is blended first and the disc over it. The glow's alpha falls off with the square of
// the distance: halfway out it is 0.30 × 0.25 = 0.075. Both loops can reach past the canvas, which
// blend() clips.
void ember(Canvas& c, float cx, float cy, float size, float glowRadius) {
  for (int y = int(cy - glowRadius); y <= int(cy + glowRadius); y++)
    for (int x = int(cx - glowRadius); x <= int(cx + glowRadius); x++) {
      const float d = std::hypot(float(x) - cx, float(y) - cy) / glowRadius;
      if (d < 1) c.blend(x, y, rgb(0xFF8A3C, kGlowAlpha * (1 - d) * (1 - d)));
    }
  // Four samples a pixel keep the disc's edge smooth at library sizes.
  const float half = size / 2;
  for (int y = int(cy - half); y <= int(cy + half); y++)
    for (int x = int(cx - half); x <= int(cx + half); x++) {
      // The four samples sit at the quarter points of the pixel. The colour is averaged by alpha,
      // and the coverage is sum.a/4, so a pixel with two samples inside the disc gets alpha 0.5.
      Colour sum;
      for (int s = 0; s < 4; s++) {
        const float sx = (float(x) + 0.25f + 0.5f * float(s % 2) - cx) / half;
        const float sy = (float(y) + 0.25f + 0.5f * float(s >> 1) - cy) / half;
        const Colour p = emberPixel(sx, sy);
        sum.r += p.r * p.a, sum.g += p.g * p.a, sum.b += p.b * p.a, sum.a += p.a;
      }
      if (sum.a > 0) c.blend(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 4});
    }
}

// The title in the launcher's own typeface; false when it is not there.
bool title(Canvas& c, const std::string& text, float x, float baseline, float pixelHeight, Colour colour) {
  // The typeface is looked up in the launcher's embedded resources on every call. The first pass
  // measures the width, advances plus kerning, so that x < 0 can centre the line.
  const unsigned char* data = nullptr;
  size_t size = 0;
  stbtt_fontinfo font;
  if (!plat::findResource("EXO2", data, size) || !stbtt_InitFont(&font, data, 0)) return false;
  const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  float width = 0;
  for (size_t i = 0; i < text.size(); i++) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, text[i], &advance, &bearing);
    width += float(advance) * scale;
    if (i + 1 < text.size()) width += float(stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1])) * scale;
  }
  float pen = x < 0 ? (float(c.width) - width) / 2 : x;
  for (size_t i = 0; i < text.size(); i++) {
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* glyph =
        stbtt_GetCodepointBitmapSubpixel(&font, scale, scale, pen - std::floor(pen), 0, text[i], &w, &h, &xoff, &yoff);
    for (int gy = 0; glyph && gy < h; gy++)
      for (int gx = 0; gx < w; gx++) {
        Colour p = colour;
        // The glyph's 0..255 coverage scales the colour's own alpha, so a 0.6-alpha shadow stays
        // at most 0.6.
        p.a *= float(glyph[gy * w + gx]) / 255;
        c.blend(int(std::floor(pen)) + xoff + gx, int(baseline) + yoff + gy, p);
      }
    stbtt_FreeBitmap(glyph, nullptr);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, text[i], &advance, &bearing);
    pen += float(advance) * scale;
    if (i + 1 < text.size()) pen += float(stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1])) * scale;
  }
  return true;
}

}  // namespace

// Steam's own sizes for each picture; the logo and icon sit on transparency.
const std::vector<SteamPicture> kSteamPictures = {{"p.png", 600, 900, false},
                                                  {".png", 920, 430, false},
                                                  {"_hero.png", 1920, 620, false},
                                                  {"_logo.png", 1280, 400, true},
                                                  {"_icon.png", 256, 256, true}};

// The picture is chosen by suffix alone, and any suffix not matched below is drawn as the hero.
// The icon and the logo get no background, so they stay transparent around the art.
std::vector<unsigned char> drawSteamPicture(const SteamPicture& picture) {
  Canvas c(picture.width, picture.height);
  const float W = float(picture.width), H = float(picture.height);
  const std::string name = "Emberfall";
  const std::string suffix = picture.suffix;
  if (suffix == "_icon.png") {
    // With a glow radius of 1, the glow reaches only the centre pixel, under the disc, so the icon
    // is effectively the ember alone.
    ember(c, W / 2, H / 2, W, 1);
  } else if (suffix == "_logo.png") {
    // The shadow is the same title drawn 4 pixels lower, before the light one.
    title(c, name, -1, H * 0.5f + 4, H * 0.62f, rgb(0x05080F, 0.6f));  // a shadow lifts it off any hero
    title(c, name, -1, H * 0.5f, H * 0.62f, rgb(kTitleRgb, 1));
  } else {
    background(c);
    if (suffix == "p.png") {
      // At 600×900, the ember is centred at (300, 324), 312 pixels across with a 330-pixel glow.
      // The title baseline is at 648 and its letters are 114 pixels high.
      ember(c, W / 2, H * 0.36f, W * 0.52f, W * 0.55f);
      title(c, name, -1, H * 0.72f, W * 0.19f, rgb(kTitleRgb, 1));
    } else if (suffix == ".png") {
      // The ember's position is measured from the height so that it sits in a square at the left.
      // At 920×430 it lands at (215, 215), 240.8 pixels across, and the title starts at x = 408.5.
      ember(c, H * 0.5f, H * 0.5f, H * 0.56f, H * 0.6f);
      title(c, name, H * 0.95f, H * 0.5f + H * 0.09f, H * 0.27f, rgb(kTitleRgb, 1));
    } else {
      ember(c, W * 0.74f, H * 0.5f, H * 0.58f, H * 0.75f);  // the hero leaves room for the logo on its left
    }
  }
  return c.bytes();
}

// Pictures are written as <appId><suffix> in order. The first failure stops the loop with `error`
// set, and the files already written are kept.
bool writeSteamArtwork(const std::string& gridDir, uint32_t appId, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(plat::pathFromUtf8(gridDir), ec);
  if (ec) {
    error = "cannot create " + gridDir + ": " + plat::errorTextFor(static_cast<unsigned long>(ec.value()));
    return false;
  }
  for (const SteamPicture& p : kSteamPictures) {
    const std::string path = plat::joinPath(gridDir, std::to_string(appId) + p.suffix);
    const std::vector<unsigned char> rgba = drawSteamPicture(p);
    if (!writePng(path, rgba.data(), uint32_t(p.width), uint32_t(p.height), p.alpha)) {
      error = "cannot write " + path + ": " + plat::lastErrorText();
      return false;
    }
  }
  return true;
}

// Each removal's error is ignored, so missing files or a missing folder are not a failure.
void removeSteamArtwork(const std::string& gridDir, uint32_t appId) {
  for (const SteamPicture& p : kSteamPictures) {
    std::error_code ec;
    std::filesystem::remove(plat::pathFromUtf8(plat::joinPath(gridDir, std::to_string(appId) + p.suffix)), ec);
  }
}
