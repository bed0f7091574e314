#include "Art.h"

#include <fstream>
#include <stdexcept>

#include "Encoders.h"
#include "Pictures.h"

std::vector<ArtFile> makeArt() {
  std::vector<ArtFile> files;
  // The glyphs and the indicator at 96 dpi, then at 150 % and 200 % for denser screens
  // ("help-150.bmp"), each file marked with its density.
  for (const int percent : {100, 150, 200}) {
    const std::string suffix = percent == 100 ? "" : "-" + std::to_string(percent);
    const int dpi = 96 * percent / 100;
    files.push_back({"help" + suffix + ".bmp", encodeBmp24(drawHelpGlyph(percent), dpi)});
    files.push_back({"weblink" + suffix + ".bmp", encodeBmp24(drawWebLinkGlyph(percent), dpi)});
    files.push_back({"indicator" + suffix + ".bmp", encodeBmp24(drawIndicator(percent), dpi)});
  }
  // The old 8-bit images come first, then the ones with alpha, largest first.
  std::vector<IconImage> icon;
  for (const int size : {48, 32, 16}) icon.push_back({drawAppIcon(size), 8});
  for (const int size : {128, 96, 72, 64, 48, 32, 16}) icon.push_back({drawAppIcon(size), 32});
  files.push_back({"MAINICON.ico", encodeIco(icon)});
  // The small icon at 150 % (title bar, task bar): the one size the icon above lacks there. At
  // 200 % its 32- and 64-pixel images serve.
  files.push_back({"MAINICON-150.ico", encodeIco({{drawAppIcon(24), 32}})});
  for (const int size : {16, 32, 48, 64, 128})
    files.push_back({"icons/molvane-" + std::to_string(size) + ".png", encodePng(drawAppIcon(size))});
  // Molvane Setup's wizard pictures, which NSIS takes as 24-bit bitmaps.
  files.push_back({"installer-side.bmp", encodeBmp24(drawInstallerSide())});
  files.push_back({"installer-header.bmp", encodeBmp24(drawInstallerHeader())});
  return files;
}

std::vector<ArtFile> writeArt(const std::filesystem::path& folder) {
  std::vector<ArtFile> files = makeArt();
  for (const ArtFile& file : files) {
    const std::filesystem::path path = folder / file.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  return files;
}
