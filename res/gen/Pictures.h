#pragma once

#include "Raster.h"

// The program's pixel art, drawn from simple shapes. Everything here is deterministic (plain
// arithmetic and a square root of its own, no library mathematics), so that the committed files
// can be reproduced byte for byte on any platform.

// The glyphs and the indicator are drawn for a scale in percent: 100 for 96 dpi, 150 for 144
// and 200 for 192. A larger scale draws the same shapes on a finer grid, in the 96-dpi sizes
// scaled (scaledSize): sharp art, not enlarged pixels.
int scaledSize(int pixels, int percent);  // pixels * percent / 100, halves rounded up

// 27 x 27 at 100 %: a shaded blue-violet ball with a white question mark on white ground; the
// ball keeps to columns and rows 1 to 24, the part a 24 x 24 button shows of the centred glyph.
Raster drawHelpGlyph(int percent = 100);

// 24 x 24 at 100 %: a life ring of dark navy and white segments on white ground.
Raster drawWebLinkGlyph(int percent = 100);

// 20 x 17 at 100 %: a green lamp filling columns 4 to 15 and rows 1 to 15 on flat light ground.
Raster drawIndicator(int percent = 100);

// The application icon at the given size: a silver disc and a green arrow pointing at its
// centre. The 16-pixel picture is arranged on its own so that both shapes stay readable.
Raster drawAppIcon(int size);

// Molvane Setup's own pictures for its wizard: the side picture of its last page (164 x 314) and
// the header picture of the others (150 x 57), each with the application icon on the
// installer's ground.
Raster drawInstallerSide();
Raster drawInstallerHeader();
