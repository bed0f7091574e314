#pragma once

// Pixels for the drawing tests: a bitmap resource read pixel by pixel, and a bitmap to draw into.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "EmbeddedResources.h"

// A 24-bit bitmap resource read pixel by pixel.
class ResourceBitmap {
public:
  explicit ResourceBitmap(const std::string& name) : bytes_(embeddedResource(name)) {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    std::memcpy(&file, bytes_.data(), sizeof file);
    std::memcpy(&info, bytes_.data() + sizeof file, sizeof info);
    offset_ = file.bfOffBits;
    width = info.biWidth;
    height = info.biHeight;
    stride_ = (width * 3 + 3) / 4 * 4;
  }
  COLORREF at(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset_ +
                    static_cast<size_t>((height - 1 - y) * stride_ + x * 3);
    return RGB(p[2], p[1], p[0]);
  }
  int width = 0, height = 0;

private:
  std::string_view bytes_;
  size_t offset_ = 0;
  int stride_ = 0;
};

// A 32-bit bitmap to draw into.
class Canvas {
public:
  Canvas(int width, int height) : dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;

private:
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A glyph drawn into a width x height canvas: centred unscaled (the halves of an overhang
// rounded toward zero), its ground (the bottom-left pixel's colour) letting the face show
// through. Reports the first few wrong pixels as failures.
struct GlyphCheck {
  int glyphPixels = 0;
  int mismatches = 0;
};

inline GlyphCheck checkGlyph(const Canvas& canvas, int width, int height,
                             const ResourceBitmap& glyph, COLORREF face) {
  const int dx = (width - glyph.width) / 2;
  const int dy = (height - glyph.height) / 2;
  const COLORREF ground = glyph.at(0, glyph.height - 1);
  GlyphCheck check;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int gx = x - dx, gy = y - dy;
      COLORREF expected = face;
      if (gx >= 0 && gy >= 0 && gx < glyph.width && gy < glyph.height && glyph.at(gx, gy) != ground) {
        expected = glyph.at(gx, gy);
        ++check.glyphPixels;
      }
      if (canvas.at(x, y) != expected && ++check.mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << canvas.at(x, y)
                      << " instead of " << expected;
    }
  return check;
}
