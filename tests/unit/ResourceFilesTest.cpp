// The picture files the program carries (glyphs, indicator, icon, icon theme PNGs) and the skin,
// read as files: formats, sizes, the features the windows rely on, and that the generator in
// res/gen still reproduces what is committed. (The version's agreement: VersionAgreementTest.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Art.h"
#include "EmbeddedResources.h"
#include "Palette.h"
#include "TempDir.h"

namespace {

// A path to the source tree's res folder, fixed by the build. Files there are read from disk,
// apart from the embedded copies.
const std::filesystem::path kResDir = MOLVANE_RES_SOURCE_DIR;

// An absent resource comes back empty. Throwing here fails the test with the name instead of
// decoding zero bytes.
std::string_view embedded(std::string_view name) {
  const std::string_view bytes = embeddedResource(name);
  if (bytes.empty()) throw std::runtime_error("not embedded: " + std::string(name));
  return bytes;
}

// Every byte read passes this bounds check, so a truncated file throws instead of reading past the
// view.
unsigned u8(std::string_view d, std::size_t at) {
  if (at >= d.size()) throw std::runtime_error("read past the end");
  return static_cast<unsigned char>(d[at]);
}
// Little-endian assembly: the bytes 0x34, 0x12 give 0x1234. le32 joins two le16 halves, and les32
// reads the same bits as signed for the DIB's width and height.
std::uint32_t le16(std::string_view d, std::size_t at) { return u8(d, at) | u8(d, at + 1) << 8; }
std::uint32_t le32(std::string_view d, std::size_t at) { return le16(d, at) | le16(d, at + 2) << 16; }
std::int32_t les32(std::string_view d, std::size_t at) { return static_cast<std::int32_t>(le32(d, at)); }
// Big-endian, as PNG stores its lengths, sizes and checksums.
std::uint32_t be32(std::string_view d, std::size_t at) {
  return u8(d, at) << 24 | u8(d, at + 1) << 16 | u8(d, at + 2) << 8 | u8(d, at + 3);
}

struct Px {
  // Alpha defaults to opaque for BMP pixels and palette entries. white() ignores alpha, and
  // brightness() ranges from 0 to 765.
  int r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Px&) const = default;
  bool white() const { return r == 255 && g == 255 && b == 255; }
  int brightness() const { return r + g + b; }
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// A decoded picture, rows from the top; masked marks what an icon's AND mask lets through.
struct Picture {
  int width = 0, height = 0;
  std::vector<Px> px;
  // Set only by the icon decoder. BMP and PNG pictures get all false.
  std::vector<bool> masked;
  // Row-major index y * width + x, with no bounds check of its own.
  Px at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
  bool isMasked(int x, int y) const { return masked[static_cast<std::size_t>(y * width + x)]; }
};

// Rows are padded to whole 4-byte words. For example, 27 pixels at 24 bits is 648 bits; adding 31
// gives 679, dividing by 32 gives 21, and times 4 gives 84 bytes, which is 81 bytes of pixels plus
// 3 of padding.
int stride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// The BITMAPINFOHEADER fields the checks look at.
struct DibHeader {
  std::uint32_t size;
  std::int32_t width, height;
  unsigned planes, bitCount;
  std::uint32_t compression, imageSize, coloursUsed;
  std::int32_t pixelsPerMetreX, pixelsPerMetreY;
};

DibHeader readDibHeader(std::string_view d, std::size_t at) {
  // The initializer follows the struct's member order, not the file's. So the colours-used field
  // at offset 32 comes before the two resolutions at offsets 24 and 28.
  return {le32(d, at),      les32(d, at + 4),  les32(d, at + 8),  le16(d, at + 12),
          le16(d, at + 14), le32(d, at + 16), le32(d, at + 20), le32(d, at + 32),
          les32(d, at + 24), les32(d, at + 28)};
}

// A .bmp file: its header and its 24-bit pixels (bottom-up rows turned top-down).
struct BmpFile {
  std::uint32_t fileSizeField, pixelOffset;
  DibHeader dib;
  Picture picture;
};

BmpFile readBmp(std::string_view d) {
  if (d.substr(0, 2) != "BM") throw std::runtime_error("no BM signature");
  // The file size and pixel offset come from the 14-byte file header. The DIB header follows it at
  // offset 14.
  BmpFile f{le32(d, 2), le32(d, 10), readDibHeader(d, 14), {}};
  // Only 24-bit, bottom-up files are decoded. Any other file leaves the picture empty with width
  // 0, which the installer-picture test then fails on.
  if (f.dib.bitCount == 24 && f.dib.height > 0) {
    Picture& p = f.picture;
    p.width = f.dib.width;
    p.height = f.dib.height;
    const int rowBytes = stride(p.width, 24);
    for (int y = 0; y < p.height; ++y) {
      // Output row y is read from stored row height - 1 - y. With height 27, row 0 comes from the
      // last stored row. Bytes are stored blue, green, red and are swapped to red, green, blue.
      const std::size_t row = f.pixelOffset + static_cast<std::size_t>((p.height - 1 - y) * rowBytes);
      for (int x = 0; x < p.width; ++x) {
        const std::size_t at = row + static_cast<std::size_t>(3 * x);
        p.px.push_back({int(u8(d, at + 2)), int(u8(d, at + 1)), int(u8(d, at)), 255});
      }
    }
    p.masked.assign(p.px.size(), false);
  }
  return f;
}

struct IconEntry {
  int width, height, colourCount, planes, bitCount;
  std::uint32_t bytes, offset;
};

// Requires a reserved word of 0 and a type of 1. The count at offset 4 is followed by 16-byte
// entries starting at offset 6.
std::vector<IconEntry> readIconDirectory(std::string_view d) {
  if (le16(d, 0) != 0 || le16(d, 2) != 1) throw std::runtime_error("not an icon file");
  std::vector<IconEntry> entries;
  for (std::size_t i = 0; i < le16(d, 4); ++i) {
    const std::size_t at = 6 + 16 * i;
    entries.push_back({int(u8(d, at)), int(u8(d, at + 1)), int(u8(d, at + 2)),
                       int(le16(d, at + 4)), int(le16(d, at + 6)), le32(d, at + 8),
                       le32(d, at + 12)});
  }
  return entries;
}

// One icon image decoded to straight RGBA, with its AND mask.
Picture readIconImage(std::string_view d, const IconEntry& e) {
  const DibHeader h = readDibHeader(d, e.offset);
  Picture p;
  p.width = h.width;
  // An icon's DIB height counts the colour bitmap and the mask together, so the picture is half of
  // it.
  p.height = h.height / 2;
  std::size_t at = e.offset + h.size;
  std::vector<Px> palette;
  if (h.bitCount == 8) {
    // A colours-used value of 0 means a full 256-entry palette. Each entry is 4 bytes, and at
    // moves past the palette to the colour rows.
    const std::size_t count = h.coloursUsed ? h.coloursUsed : 256;
    for (std::size_t i = 0; i < count; ++i, at += 4)
      palette.push_back({int(u8(d, at + 2)), int(u8(d, at + 1)), int(u8(d, at)), 255});
  }
  const int colourStride = stride(p.width, static_cast<int>(h.bitCount));
  // The AND mask follows all the colour rows. Its 1-bit rows are padded too: 16 pixels take (16 +
  // 31) / 32 * 4 = 4 bytes.
  const std::size_t maskAt = at + static_cast<std::size_t>(colourStride * p.height);
  const int maskStride = stride(p.width, 1);
  p.px.resize(static_cast<std::size_t>(p.width * p.height));
  p.masked.resize(p.px.size());
  for (int y = 0; y < p.height; ++y) {
    const int fileRow = p.height - 1 - y;
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * p.width + x);
      const std::size_t c = at + static_cast<std::size_t>(fileRow * colourStride);
      if (h.bitCount == 8) {
        // palette.at throws on an index beyond the palette instead of reading past it.
        p.px[i] = palette.at(u8(d, c + static_cast<std::size_t>(x)));
      } else {
        const std::size_t q = c + static_cast<std::size_t>(4 * x);
        // 32-bit pixels are stored blue, green, red, alpha; the alpha is kept as it is.
        p.px[i] = {int(u8(d, q + 2)), int(u8(d, q + 1)), int(u8(d, q)), int(u8(d, q + 3))};
      }
      const unsigned bits = u8(d, maskAt + static_cast<std::size_t>(fileRow * maskStride + x / 8));
      // Bits run from the most significant first: x = 0 tests 0x80 in byte 0, and x = 9 tests 0x40
      // in byte 1.
      p.masked[i] = (bits & (0x80u >> (x % 8))) != 0;
    }
  }
  return p;
}

// ---- PNG, checked independently of the encoder: chunk CRCs, zlib framing and Adler-32 ---------

std::uint32_t crc32(std::string_view bytes) {
  // The bitwise, reflected CRC-32. 0u - (c & 1u) is all ones when the low bit is set, which
  // chooses whether the polynomial is XORed in.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Walks the chunks: length, type, data, CRC. Only IHDR, IDAT and IEND are interpreted; other
// chunks are CRC-checked and skipped.
Picture readPng(std::string_view d) {
  if (d.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) throw std::runtime_error("no PNG signature");
  Picture p;
  std::string zlib;
  bool ended = false;
  for (std::size_t at = 8; at < d.size() && !ended;) {
    const std::uint32_t length = be32(d, at);
    const std::string_view type = d.substr(at + 4, 4);
    const std::string_view data = d.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field.
    if (crc32(d.substr(at + 4, length + 4)) != be32(d, at + 8 + length))
      throw std::runtime_error("bad CRC in " + std::string(type));
    if (type == "IHDR") {
      p.width = static_cast<int>(be32(data, 0));
      p.height = static_cast<int>(be32(data, 4));
      // The five header bytes after width and height must match exactly; anything else is refused.
      if (data.substr(8, 5) != std::string_view("\x08\x06\x00\x00\x00", 5))
        throw std::runtime_error("not 8-bit RGBA without interlace");
    } else if (type == "IDAT") {
      // IDAT data is concatenated first, because the zlib stream may be split across several
      // chunks.
      zlib += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended) throw std::runtime_error("no IEND");
  // The first two bytes, read big-endian, must be a multiple of 31, and the low nibble of the
  // first byte must be 8.
  if ((u8(zlib, 0) << 8 | u8(zlib, 1)) % 31 != 0 || (u8(zlib, 0) & 15) != 8)
    throw std::runtime_error("bad zlib header");
  std::string raw;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    const unsigned head = u8(zlib, at);
    last = head & 1;
    // The whole block header byte must be zero apart from the final-block bit. Next come LEN and
    // its one's complement NLEN: 100 must pair with 0xFF9B.
    if ((head >> 1) != 0) throw std::runtime_error("only stored blocks are read here");
    const std::uint32_t n = le16(zlib, at + 1);
    if ((le16(zlib, at + 3) ^ 0xFFFF) != n) throw std::runtime_error("bad stored length");
    raw += zlib.substr(at + 5, n);
    at += 5 + n;
  }
  // Adler-32 over the inflated bytes, compared with the big-endian word that follows the last
  // block.
  std::uint32_t a = 1, b = 0;
  for (const char ch : raw) {
    a = (a + static_cast<unsigned char>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  if (be32(zlib, at) != (b << 16 | a)) throw std::runtime_error("bad Adler-32");
  // Each row is one filter byte plus 4 bytes per pixel. For example, 16 pixels give 65 bytes per
  // row and 1040 bytes for 16 rows.
  const std::size_t rowBytes = 1 + 4 * static_cast<std::size_t>(p.width);
  if (raw.size() != rowBytes * static_cast<std::size_t>(p.height))
    throw std::runtime_error("wrong amount of image data");
  for (int y = 0; y < p.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * rowBytes;
    // Only filter 0 is accepted, so the row's bytes are the pixels themselves.
    if (raw[row] != 0) throw std::runtime_error("unexpected row filter");
    for (int x = 0; x < p.width; ++x) {
      const std::size_t q = row + 1 + 4 * static_cast<std::size_t>(x);
      p.px.push_back({int(u8(raw, q)), int(u8(raw, q + 1)), int(u8(raw, q + 2)), int(u8(raw, q + 3))});
    }
  }
  p.masked.assign(p.px.size(), false);
  return p;
}

// ---- the icon's picture ----------------------------------------------------------------------

bool arrowGreen(const Px& p) { return p.g > p.r + 50 && p.g > p.b + 50; }
// Greyish with a slight blue lean: every channel is at least 110, red and green are within 24 of
// each other, and blue is not below green.
bool discSilver(const Px& p) {
  return std::min({p.r, p.g, p.b}) >= 110 && std::abs(p.r - p.g) < 24 && p.b >= p.g;
}

// A transparent spot enclosed by the disc on all four sides within reach: the centre hole. Its
// position is returned; (-1, -1) when there is none.
std::pair<int, int> findHole(const Picture& p) {
  // How far each arm looks: a quarter of the width, but at least 3. That is 12 pixels at 48 and 4
  // at 16.
  const int reach = std::max(3, p.width / 4);
  // Steps 1 to reach pixels in one direction. It is false on leaving the picture or when no
  // unmasked silver pixel is met.
  auto silverWithin = [&](int x, int y, int dx, int dy) {
    for (int k = 1; k <= reach; ++k) {
      const int u = x + k * dx, v = y + k * dy;
      if (u < 0 || v < 0 || u >= p.width || v >= p.height) return false;
      if (!p.isMasked(u, v) && discSilver(p.at(u, v))) return true;
    }
    return false;
  };
  // Returns the first masked pixel in row-major order that has silver in all four directions.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.isMasked(x, y) && silverWithin(x, y, 1, 0) && silverWithin(x, y, -1, 0) &&
          silverWithin(x, y, 0, 1) && silverWithin(x, y, 0, -1))
        return {x, y};
  return {-1, -1};
}

// The icon's picture at any size: a disc with its centre hole and a green arrow pointing down and
// to the left at it, from the upper right, or over the disc's lower right at 16 pixels.
void expectDiscAndArrow(const Picture& p) {
  // The picture is taken as square: its width serves as both sides.
  const int s = p.width;
  const auto [hx, hy] = findHole(p);
  ASSERT_GE(hx, 0) << "a disc with a centre hole";
  // Where the disc and the arrow lie, by quadrant counts and the green pixels' centroid.
  int silver[2][2] = {{0, 0}, {0, 0}};
  long gx = 0, gy = 0, green = 0;
  int nearest = s * s;
  std::vector<int> along;  // position along the down-left diagonal
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      if (p.isMasked(x, y)) continue;
      const Px c = p.at(x, y);
      // Quadrant index: 2 * y / s is 0 in the upper half and 1 in the lower half. At s = 16, y = 7
      // gives 0 and y = 8 gives 1.
      if (discSilver(c)) ++silver[2 * y / s][2 * x / s];
      if (arrowGreen(c)) {
        gx += x;
        gy += y;
        ++green;
        // The squared distance from the hole to the nearest green pixel, checked at larger sizes
        // against (s / 4) squared, which is 144 at 48 pixels.
        nearest = std::min(nearest, (x - hx) * (x - hx) + (y - hy) * (y - hy));
        // y - x is constant along lines running down and to the right. So pixels sharing a value
        // form one cross-section across a down-left arrow, and the value grows towards the
        // down-left.
        along.push_back(y - x);
      }
    }
  ASSERT_GT(green, 0) << "a green arrow";
  const double cx = double(gx) / double(green), cy = double(gy) / double(green);
  const int upperLeft = silver[0][0], lowerLeft = silver[1][0];
  if (s == 16) {
    EXPECT_GT(upperLeft, std::max({lowerLeft, silver[0][1], silver[1][1]})) << "disc in the upper left";
    EXPECT_GT(cx, hx);
    EXPECT_GT(cy, hy) << "arrow over the disc's lower right";
  } else {
    EXPECT_GT(lowerLeft, std::max({upperLeft, silver[0][1], silver[1][1]}));
    EXPECT_GT(cx, hx);
    EXPECT_LT(cy, hy) << "arrow coming in from the upper right";
    EXPECT_LT(nearest, (s / 4) * (s / 4)) << "the arrow's tip reaches towards the centre";
  }
  // Pointing down and to the left: the widest cross-section (the back of the head) lies in
  // the down-left half of the arrow.
  std::map<int, int> width;
  for (const int a : along) ++width[a];
  // The widest cross-section must lie past the midpoint of lo..hi, towards the down-left. With lo
  // = -20 and hi = 10 it must exceed -5.
  const int lo = width.begin()->first, hi = width.rbegin()->first;
  const auto widest = std::max_element(width.begin(), width.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_GT(2 * (widest->first - lo), hi - lo) << "widest at " << widest->first << " of " << lo << ".." << hi;
}

// The expected size and bit depth of each directory entry, in file order: three 8-bit images, then
// seven 32-bit images, largest first. Index 3 onward is 32-bit.
const std::array<std::pair<int, int>, 10> kIconImages{{
    {48, 8}, {32, 8}, {16, 8}, {128, 32}, {96, 32}, {72, 32}, {64, 32}, {48, 32}, {32, 32}, {16, 32}}};

}  // namespace

// ---- bitmaps -------------------------------------------------------------------------------------

// The glyphs and the indicator come drawn at 96 dpi ("help.bmp") and at 150 % and 200 %
// ("help-150.bmp"), for denser screens. Each scale is checked alike.
class ScaledBitmaps : public ::testing::TestWithParam<int> {
protected:
  int percent() const { return GetParam(); }
  double k() const { return percent() / 100.0; }
  // A 96-dpi length at this scale, halves rounded up.
  int scaled(int pixels) const { return (pixels * percent() + 50) / 100; }
  // The pixel whose centre lies nearest the scaled centre of a 96-dpi pixel.
  int pixel(int at96) const { return static_cast<int>((at96 + 0.5) * k()); }
  std::string file(const std::string& name) const {
    return percent() == 100 ? name + ".bmp" : name + "-" + std::to_string(percent()) + ".bmp";
  }
  Picture picture(const std::string& name) const { return readBmp(embedded(file(name))).picture; }
};

TEST_P(ScaledBitmaps, AreUncompressed24BitBottomUpFilesMarkedWithTheirDensity) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{"help", 27, 27}, Case{"weblink", 24, 24}, Case{"indicator", 20, 17}}) {
    SCOPED_TRACE(file(c.name));
    const std::string_view d = embedded(file(c.name));
    const BmpFile f = readBmp(d);
    const int width = scaled(c.width), height = scaled(c.height);
    EXPECT_EQ(f.fileSizeField, d.size());
    // 54 is the 14-byte file header plus the 40-byte info header.
    EXPECT_EQ(f.pixelOffset, 54u) << "no palette, nothing between header and pixels";
    EXPECT_EQ(f.dib.size, 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(f.dib.width, width);
    EXPECT_EQ(f.dib.height, height) << "positive height: rows stored bottom-up";
    EXPECT_EQ(f.dib.planes, 1u);
    EXPECT_EQ(f.dib.bitCount, 24u);
    EXPECT_EQ(f.dib.compression, 0u) << "BI_RGB";
    // The indicator at 100 % is 20 wide, so its stride is 60 with no padding. That gives 60 * 17 =
    // 1020 bytes of pixels and a 1074-byte file.
    const std::size_t pixelBytes = static_cast<std::size_t>(stride(width, 24) * height);
    EXPECT_EQ(f.dib.imageSize, pixelBytes);
    EXPECT_EQ(d.size(), 54 + pixelBytes);
    // 96 dpi is 3780 pixels per metre.
    const int density = static_cast<int>(3779.53 * k() + 0.5);
    EXPECT_EQ(f.dib.pixelsPerMetreX, density);
    EXPECT_EQ(f.dib.pixelsPerMetreY, density);
  }
}

TEST_P(ScaledBitmaps, GlyphGroundIsWhiteForTheButtonsColourKey) {
  for (const char* name : {"help", "weblink"}) {
    SCOPED_TRACE(file(name));
    const Picture p = picture(name);
    // The speed button takes the bottom-left pixel's colour as transparent.
    EXPECT_TRUE(p.at(0, p.height - 1).white()) << p.at(0, p.height - 1);
    // The other three corners must be ground as well.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{p.width - 1, 0}, std::pair{p.width - 1, p.height - 1}})
      EXPECT_TRUE(p.at(x, y).white()) << x << "," << y;
  }
}

TEST_P(ScaledBitmaps, HelpBallShowsWholeInItsButton) {
  const Picture p = picture("help");
  // Centred in its button (24 x 24 at 96 dpi) the glyph loses its overhang, the halves rounded
  // toward zero: one column and row on the left and top and two on the right and bottom at
  // 96 dpi. The overhang must be ground only, and the ball must use the rest.
  const int button = scaled(24);
  // At 100 %, a 27-pixel glyph in a 24-pixel button gives first = 1 and last = 24. So column 0 and
  // columns 25 to 26 are overhang.
  const int first = (p.width - button) / 2, last = first + button - 1;
  int left = p.width, right = -1, top = p.height, bottom = -1;
  // Counts each exact non-white colour. The most frequent one must be exactly the expected main
  // tone.
  std::map<std::array<int, 3>, int> tones;
  int nearWhite = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Px c = p.at(x, y);
      if (c.white()) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      ++tones[{c.r, c.g, c.b}];
      if (std::min({c.r, c.g, c.b}) >= 240) ++nearWhite;
    }
  EXPECT_GE(left, first);
  EXPECT_GE(top, first);
  EXPECT_LE(right, last);
  EXPECT_LE(bottom, last);
  // The ball must also reach within one pixel of each edge of the button.
  EXPECT_LE(left, first + 1);
  EXPECT_LE(top, first + 1);
  EXPECT_GE(right, last - 1);
  EXPECT_GE(bottom, last - 1);
  ASSERT_FALSE(tones.empty());
  const auto main = std::max_element(tones.begin(), tones.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(main->first, (std::array<int, 3>{74, 81, 166})) << "the ball's main tone";
  // The question mark: white, though not the key colour, so it does not turn transparent.
  EXPECT_GE(nearWhite, 12 * k() * k());
  EXPECT_FALSE(p.at(pixel(13), pixel(13)).white());
}

TEST_P(ScaledBitmaps, WebLinkGlyphIsALifeRingOfNavyAndWhiteSegments) {
  const Picture p = picture("weblink");
  EXPECT_TRUE(p.at(pixel(11), pixel(11)).white()) << "the ring's hole shows the button";
  EXPECT_TRUE(p.at(pixel(12), pixel(12)).white());
  // navy means blue exceeds red by over 30 and the total is under 330. light means not pure white,
  // with every channel at least 170.
  auto navy = [](const Px& c) { return c.b > c.r + 30 && c.brightness() < 330; };
  auto light = [](const Px& c) { return !c.white() && std::min({c.r, c.g, c.b}) >= 170; };
  // Halfway round the ring: light segments across the axes, navy ones on the diagonals.
  for (const auto& [x, y] : {std::pair{19, 11}, std::pair{4, 11}, std::pair{11, 4}, std::pair{11, 19}})
    EXPECT_TRUE(light(p.at(pixel(x), pixel(y)))) << x << "," << y << " " << p.at(pixel(x), pixel(y));
  for (const auto& [x, y] : {std::pair{17, 17}, std::pair{6, 6}, std::pair{17, 6}, std::pair{6, 17}})
    EXPECT_TRUE(navy(p.at(pixel(x), pixel(y)))) << x << "," << y << " " << p.at(pixel(x), pixel(y));
}

TEST_P(ScaledBitmaps, IndicatorIsAGreenLampOnFlatGround) {
  const Picture p = picture("indicator");
  const Px ground{237, 233, 227}, outline{0, 127, 0};
  // Columns 4 to 15 and rows 1 to 15 at 96 dpi, their edges scaled; a one-pixel outline, two
  // at 200 %.
  const int left = scaled(4), right = scaled(16) - 1, top = scaled(1), bottom = scaled(16) - 1;
  // Integer division gives 1 at 100 % and at 150 %, and 2 at 200 %.
  const int line = percent() / 100;
  int upperLeft = 0, lowerRight = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Px c = p.at(x, y);
      const bool lamp = x >= left && x <= right && y >= top && y <= bottom;
      const bool edge = lamp && (x < left + line || x > right - line || y < top + line || y > bottom - line);
      if (!lamp) {
        EXPECT_EQ(c, ground) << x << "," << y;
      } else if (edge) {
        EXPECT_EQ(c, outline) << x << "," << y;
      } else {
        EXPECT_TRUE(c.g >= 180 && c.g >= c.r + 25 && c.g >= c.b + 25) << x << "," << y << " " << c;
        // Split the face along its anti-diagonal to compare the two halves.
        const double u = double(x - left) / (right - left), v = double(y - top) / (bottom - top);
        if (u + v < 0.95) upperLeft += c.brightness();
        if (u + v > 1.05) lowerRight += c.brightness();
      }
    }
  EXPECT_GT(upperLeft, lowerRight + 2000) << "the face is lighter towards its top left";
  // The innermost corners of the face, just inside the outline, must also be lighter at the top
  // left.
  EXPECT_GT(p.at(left + line, top + line).brightness(), p.at(right - line, bottom - line).brightness());
}

INSTANTIATE_TEST_SUITE_P(ResourceFiles, ScaledBitmaps, ::testing::Values(100, 150, 200),
                         [](const auto& scale) { return "At" + std::to_string(scale.param) + "Percent"; });

// ---- the icon -------------------------------------------------------------------------------------

TEST(ResourceFiles, IconHoldsTenUncompressedImagesInOrder) {
  const std::string_view d = embedded("MAINICON.ico");
  const std::vector<IconEntry> entries = readIconDirectory(d);
  ASSERT_EQ(entries.size(), kIconImages.size());
  // The first image starts right after the 6-byte header and ten 16-byte entries, at offset 166.
  std::uint32_t expectedOffset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto [size, bits] = kIconImages[i];
    SCOPED_TRACE("image " + std::to_string(i + 1));
    const IconEntry& e = entries[i];
    EXPECT_EQ(e.width, size);
    EXPECT_EQ(e.height, size);
    EXPECT_EQ(e.colourCount, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bitCount, bits);
    EXPECT_EQ(e.offset, expectedOffset) << "images follow each other without gaps";
    ASSERT_LE(std::size_t{e.offset} + e.bytes, d.size());
    EXPECT_NE(d.substr(e.offset, 4), std::string_view("\x89PNG", 4)) << "a DIB, not a PNG";
    const DibHeader h = readDibHeader(d, e.offset);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, size);
    EXPECT_EQ(h.height, 2 * size) << "colour bitmap and mask";
    EXPECT_EQ(h.planes, 1u);
    EXPECT_EQ(h.bitCount, static_cast<unsigned>(bits));
    EXPECT_EQ(h.compression, 0u);
    const std::uint32_t palette = bits == 8 ? 256 * 4 : 0;
    // For example, 48 pixels at 8 bits gives (48 + 8) * 48 = 2688, and with the header and the
    // 1024-byte palette the entry holds 3752 bytes.
    const auto body = static_cast<std::uint32_t>((stride(size, bits) + stride(size, 1)) * size);
    EXPECT_EQ(e.bytes, 40 + palette + body) << "header, palette, colour bitmap and 1-bit mask";
    expectedOffset = e.offset + e.bytes;
  }
  // The last image must end exactly at the end of the file.
  EXPECT_EQ(expectedOffset, d.size());
}

TEST(ResourceFiles, IconShowsTheDiscAndArrowAtEverySize) {
  const std::string_view d = embedded("MAINICON.ico");
  const std::vector<IconEntry> entries = readIconDirectory(d);
  ASSERT_EQ(entries.size(), kIconImages.size());
  std::map<int, Picture> withAlpha;
  // The 32-bit images, from index 3 onward, keyed by width. Each 8-bit image at 16, 32 or 48
  // pixels is compared with the 32-bit image of its own width.
  for (std::size_t i = 3; i < entries.size(); ++i) withAlpha[entries[i].width] = readIconImage(d, entries[i]);

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Picture p = readIconImage(d, entries[i]);
    const int s = p.width;
    SCOPED_TRACE("image " + std::to_string(i + 1) + ", " + std::to_string(s) + " px");
    expectDiscAndArrow(p);

    // Masks follow alpha; the 8-bit images are the same picture in a palette of their own.
    const Picture& ref = withAlpha.at(s);
    long difference = 0, opaque = 0;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        // Every image's 32-bit counterpart, itself included, must have its mask set exactly where
        // alpha is below 128.
        ASSERT_EQ(ref.isMasked(x, y), ref.at(x, y).a < 128) << x << "," << y;
        // Only the 8-bit images go on to be compared with their 32-bit counterpart.
        if (entries[i].bitCount != 8) continue;
        ASSERT_EQ(p.isMasked(x, y), ref.isMasked(x, y)) << x << "," << y;
        if (p.isMasked(x, y)) {
          EXPECT_EQ(p.at(x, y), (Px{0, 0, 0, 255})) << "masked pixels are black, so the screen shows";
          continue;
        }
        const Px a = p.at(x, y), b = ref.at(x, y);
        difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        ++opaque;
      }
    if (opaque > 0) {
      // The mean difference per channel over the opaque pixels must stay under 4.
      EXPECT_LT(double(difference) / double(3 * opaque), 4.0);
    }
  }
}

TEST(ResourceFiles, SmallIconAt150PercentIsTheSamePictureIn24Pixels) {
  // The title bar and the task bar ask for 24 pixels at 150 %, a size the icon itself lacks.
  const std::string_view d = embedded("MAINICON-150.ico");
  const std::vector<IconEntry> entries = readIconDirectory(d);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].width, 24);
  EXPECT_EQ(entries[0].height, 24);
  EXPECT_EQ(entries[0].bitCount, 32);
  // The single image must end exactly at the end of the file.
  EXPECT_EQ(std::size_t{entries[0].offset} + entries[0].bytes, d.size());
  const Picture p = readIconImage(d, entries[0]);
  ASSERT_EQ(p.width, 24);
  expectDiscAndArrow(p);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(p.isMasked(x, y), p.at(x, y).a < 128) << x << "," << y;
}

TEST(ResourceFiles, IconThemePngsAreTheIconsAlphaImages) {
  const std::string_view d = embedded("MAINICON.ico");
  const std::vector<IconEntry> entries = readIconDirectory(d);
  for (const int size : {16, 32, 48, 64, 128}) {
    SCOPED_TRACE(size);
    // The PNG files are read from the source tree. Both decoders keep alpha straight, so the
    // pixels can be compared whole.
    const Picture png = readPng(readText(kResDir / "icons" / ("molvane-" + std::to_string(size) + ".png")));
    const auto e = std::find_if(entries.begin(), entries.end(),
                                [&](const IconEntry& x) { return x.width == size && x.bitCount == 32; });
    ASSERT_NE(e, entries.end());
    const Picture ico = readIconImage(d, *e);
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    EXPECT_TRUE(png.px == ico.px) << "same pixels, alpha included";
  }
}

// ---- Molvane Setup's wizard pictures ----------------------------------------------------------------

// NSIS's Modern UI stretches pictures of other sizes; each shows the icon's green arrow, all of it
// inside the square where the icon is placed.
struct InstallerPicture {
  // The file name is relative to the res folder. iconLeft, iconTop and iconSize mark the square
  // that all green must stay inside.
  const char* file;
  int width, height;
  int iconLeft, iconTop, iconSize;
};

// Lets GoogleTest print the parameter as its file name.
void PrintTo(const InstallerPicture& picture, std::ostream* os) { *os << picture.file; }

class InstallerPictures : public ::testing::TestWithParam<InstallerPicture> {};

TEST_P(InstallerPictures, AreBitmapsOfTheWizardsSizeShowingTheIcon) {
  const InstallerPicture& want = GetParam();
  const std::string bytes = readText(kResDir / want.file);
  ASSERT_FALSE(bytes.empty()) << want.file;
  const BmpFile bmp = readBmp(bytes);
  EXPECT_EQ(bmp.dib.bitCount, 24u);
  EXPECT_EQ(bmp.dib.compression, 0u);
  // A file that is not 24-bit and bottom-up leaves width 0, so the test ends here.
  ASSERT_EQ(bmp.picture.width, want.width);
  ASSERT_EQ(bmp.picture.height, want.height);
  int inside = 0, outside = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      if (!arrowGreen(bmp.picture.at(x, y))) continue;
      const bool inIcon = x >= want.iconLeft && x < want.iconLeft + want.iconSize &&
                          y >= want.iconTop && y < want.iconTop + want.iconSize;
      ++(inIcon ? inside : outside);
    }
  // More than a twentieth of the square must be green: over 819 pixels at 128, and over 115 at 48.
  EXPECT_GT(inside, want.iconSize * want.iconSize / 20) << "the icon's arrow";
  EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(ResourceFiles, InstallerPictures,
                         ::testing::Values(InstallerPicture{"installer-side.bmp", 164, 314, 18, 36, 128},
                                           InstallerPicture{"installer-header.bmp", 150, 57, 94, 4, 48}),
                         [](const ::testing::TestParamInfo<InstallerPicture>& picture) {
                           return std::string(picture.index == 0 ? "Side" : "Header");
                         });

// ---- the generator --------------------------------------------------------------------------------

TEST(ResourceFiles, GeneratorReproducesTheCommittedFiles) {
  TempDir out;
  // Writes every generated file under the temporary folder and returns each file's path and bytes.
  const std::vector<ArtFile> files = writeArt(out.path());
  ASSERT_EQ(files.size(), 18u);
  for (const ArtFile& f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(readText(out.path() / f.path), f.bytes) << "written as generated";
    // Compared as booleans: a failure would otherwise print two binary files.
    EXPECT_TRUE(readText(kResDir / f.path) == f.bytes)
        << "the committed file is stale: run molvane-makeart on res/ and commit";
    // An empty view means the file is not embedded, so only embedded files are compared here. The
    // list below names the ones that must be embedded.
    const std::string_view inside = embeddedResource(f.path);
    if (!inside.empty()) {
      EXPECT_TRUE(inside == f.bytes) << "the embedded copy differs";
    }
  }
  for (const char* name : {"help.bmp", "weblink.bmp", "indicator.bmp", "help-150.bmp",
                           "weblink-150.bmp", "indicator-150.bmp", "help-200.bmp", "weblink-200.bmp",
                           "indicator-200.bmp", "MAINICON.ico", "MAINICON-150.ico"})
    EXPECT_FALSE(embeddedResource(name).empty()) << name;
}

TEST(ResourceFiles, PaletteKeepsFewColoursExactlyAndBoundsMany) {
  // Few colours: each one kept as it is, transparent pixels left out.
  Raster few(4, 1);
  few.at(0, 0) = {10, 20, 30, 255};
  few.at(1, 0) = {200, 100, 50, 255};
  few.at(2, 0) = {10, 20, 30, 255};
  few.at(3, 0) = {255, 255, 255, 40};
  // Two distinct opaque colours, one of them used twice. The pixel with alpha 40 adds no entry, so
  // the palette holds exactly two.
  std::vector<Rgba> palette = medianCutPalette(few, 255);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette[static_cast<std::size_t>(nearestEntry(palette, {10, 20, 30, 255}))], (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(palette[static_cast<std::size_t>(nearestEntry(palette, {200, 100, 50, 255}))], (Rgba{200, 100, 50, 255}));

  // A smooth ramp of 4096 colours: at most the limit, and every pixel near its entry.
  Raster many(64, 64);
  // Red is 4x, green is 4y and blue is 2(x + y), each from 0 to 252. Every (x, y) gives a distinct
  // colour, 4096 in all, far more than the limit of 255.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      many.at(x, y) = {static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(4 * y),
                       static_cast<std::uint8_t>(2 * (x + y)), 255};
  palette = medianCutPalette(many, 255);
  EXPECT_EQ(palette.size(), 255u);
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgba c = many.at(x, y);
      const Rgba q = palette[static_cast<std::size_t>(nearestEntry(palette, c))];
      worst = std::max({worst, std::abs(c.r - q.r), std::abs(c.g - q.g), std::abs(c.b - q.b)});
    }
  // No channel of any pixel may lie more than 24 from its nearest palette entry.
  EXPECT_LE(worst, 24);
}

// ---- skin ---------------------------------------------------------------------------------------

TEST(ResourceFiles, SkinLeavesFontsSizesAndLabelColoursToTheLayout) {
  const std::string skin(embedded("Molvane.qss"));
  // Strip comments, then look at the properties and selectors that are left.
  const std::string rules = std::regex_replace(skin, std::regex(R"(/\*[\s\S]*?\*/)"), "");
  // A property named font or font-something counts only at the start or after whitespace, a
  // semicolon or a brace. So a hyphenated name that merely ends in font does not match.
  EXPECT_FALSE(std::regex_search(rules, std::regex(R"((^|[\s;{])font(-[a-z]+)?\s*:)")));
  EXPECT_FALSE(std::regex_search(rules, std::regex(R"((^|[\s;{])padding(-[a-z]+)?\s*:)")));
  // Labels are styled only inside message boxes; the headings' maroon comes from the layout.
  const std::regex selectors(R"(([^{}]*)\{)");
  for (std::sregex_iterator it(rules.begin(), rules.end(), selectors), end; it != end; ++it) {
    const std::string selector = (*it)[1];
    if (selector.find("QLabel") != std::string::npos) {
      EXPECT_NE(selector.find("QMessageBox QLabel"), std::string::npos) << selector;
    }
  }
  // The group box title must still have a rule of its own.
  EXPECT_NE(rules.find("QGroupBox::title"), std::string::npos);
}
