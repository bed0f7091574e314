#pragma once

// Pixels for the drawing tests: a bitmap resource read pixel by pixel, and a bitmap to draw into.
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
