// The pictures on a screen of any device pixel ratio: the drawing nearest the ratio (help.bmp,
// help-150.bmp, help-200.bmp), drawn pixel for pixel where it is the one made for the ratio.
// ctest runs these at the ratio 1 with the other widget tests and again with QT_SCALE_FACTOR
// set to 1.5 and 2; what they expect follows from the ratio Qt reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cmath>

#include "EmbeddedResources.h"
#include "QtProgram.h"
#include "controls/TImage.h"
#include "controls/TSpeedButton.h"
#include "layout/Layout.h"

namespace {

QImage resourceImage(const std::string& name) {
  const std::string_view bytes = embeddedResource(name);
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP")
      .convertToFormat(QImage::Format_RGB32);
}

QImage grabbed(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct PicturesAtScale : ::testing::Test {
  QtProgram program;
  qreal ratio = 1;

  void SetUp() override {
    program.library("A", {"iTunes Library.itl"});
    program.setActive("A");
    program.start();
    program.qt.flush();
    ratio = program.window()->devicePixelRatioF();
  }
  // A length of the layout in the screen's pixels.
  int device(int logical) const { return static_cast<int>(std::lround(logical * ratio)); }
  // Whether the drawing chosen is the one made for this ratio, so it is drawn unscaled.
  static bool exact(const ScaledPicture& p, qreal ratio) {
    return std::abs(p.percent / 100.0 - ratio) < 1e-9;
  }
};

TEST_F(PicturesAtScale, TheScreenHasTheRatioAskedFor) {
  // Else the runs at 1.5 and 2 would test the ratio 1 again.
  const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
  EXPECT_EQ(ratio, factor.isEmpty() ? 1.0 : factor.toDouble());
}

TEST_F(PicturesAtScale, GlyphsAreTheDrawingsForTheRatioCentredWithTheirGroundLeftOut) {
  for (const TSpeedButton* b : {program.form1().SpeedButton1, program.form1().SpeedButton2}) {
    SCOPED_TRACE(b->Name());
    const ScaledPicture drawing = pictureForRatio(b->Glyph(), ratio);
    ASSERT_TRUE(exact(drawing, ratio)) << drawing.name;
    const QImage glyph = resourceImage(drawing.name);
    const QImage shot = grabbed(program.widget(b));
    ASSERT_EQ(shot.size(), QSize(device(24), device(24)));
    // Centred in the screen's pixels, the halves of the overhang rounded toward zero.
    const int dx = (shot.width() - glyph.width()) / 2, dy = (shot.height() - glyph.height()) / 2;
    const QRgb ground = glyph.pixel(0, glyph.height() - 1);
    int shown = 0;
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x) {
        if (glyph.pixel(x, y) == ground) continue;
        const int sx = x + dx, sy = y + dy;
        ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < shot.width() && sy < shot.height()) << "cut at " << x << "," << y;
        ASSERT_EQ(shot.pixel(sx, sy), glyph.pixel(x, y)) << x << "," << y;
        ++shown;
      }
    EXPECT_GT(shown, device(10) * device(10)) << "the picture shows";
  }
}

TEST_F(PicturesAtScale, TheLampIsItsDrawingForTheRatioOpaqueFromItsTopLeft) {
  const TImage* image = program.form1().Image1;
  const ScaledPicture drawing = pictureForRatio(image->Picture(), ratio);
  ASSERT_TRUE(exact(drawing, ratio)) << drawing.name;
  const QImage lamp = resourceImage(drawing.name);
  const QImage shot = grabbed(program.window());
  const QRect at = program.inWindow(image);
  // The group covers the lamp's right columns; the left twelve of 17 show at any ratio.
  for (int y = 0; y < device(17); ++y)
    for (int x = 0; x < device(12); ++x)
      ASSERT_EQ(shot.pixel(device(at.left()) + x, device(at.top()) + y), lamp.pixel(x, y)) << x << "," << y;
}

TEST_F(PicturesAtScale, TheIconCarriesTheSmallImageFor150Percent) {
  const QIcon icon = QApplication::windowIcon();
  for (const int size : {16, 24, 32, 48}) {
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  }
}

}  // namespace
