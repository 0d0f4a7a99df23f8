/*
 * Paints a GradientProgressBar into an image and checks its pixels and its stepping. The bar draws
 * colour bands from the left edge up to the fraction position/upper of its width, and the face
 * colour set by SetBkColor over the rest. BandColour(i, count) gives the colour of band i. The
 * tests paint the bar 255 pixels wide, so band numbers and pixel columns coincide.
 */
#include "gui/gradient_progress_bar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage Paint(GradientProgressBar& bar) {
    // The width of 255 matches the 255 bands, so each pixel column is one band; the height only
    // has to cover row 5, which the tests read.
    bar.resize(255, 10);
    return bar.grab().toImage();
}

TEST(GradientProgressCtrl, BandsRunFromRedTowardsBlueUpToThePosition) {
    GradientProgressBar bar;
    bar.SetBkColor(QColor(10, 200, 10));
    bar.SetPos(50);
    const QImage image = Paint(bar);
    ASSERT_EQ(image.width(), 255);
    // 255 bands over 255 pixels: pixel x shows band x.
    EXPECT_EQ(image.pixelColor(0, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(100, 5), bar.BandColour(100, 255));
    // For band 100 of 255, red is 255 - 100 = 155, blue is 100 and green stays 0.
    EXPECT_EQ(bar.BandColour(100, 255), QColor(155, 0, 100));
    // The bands stop at position / upper of the width; the rest is the face colour.
    EXPECT_EQ(image.pixelColor(126, 5), bar.BandColour(126, 255));
    // Position 50 of the upper bound 100 ends the bands near 127.5 pixels, so column 126 is inside
    // the bands and 128 is face; column 127 lies on the edge and is not checked.
    EXPECT_EQ(image.pixelColor(128, 5), QColor(10, 200, 10));
    EXPECT_EQ(image.pixelColor(254, 5), QColor(10, 200, 10));
}

TEST(GradientProgressCtrl, AtEitherBoundTheWholeControlIsFace) {
    // Both an empty bar and a full one paint only the face colour, with no bands.
    for (int position : {0, 100}) {
        GradientProgressBar bar;
        bar.SetBkColor(QColor(10, 200, 10));
        bar.SetPos(position);
        const QImage image = Paint(bar);
        EXPECT_EQ(image.pixelColor(0, 5), QColor(10, 200, 10)) << position;
        EXPECT_EQ(image.pixelColor(254, 5), QColor(10, 200, 10)) << position;
    }
}

TEST(GradientProgressCtrl, StepAddsTheStepUpToTheUpperBound) {
    GradientProgressBar bar;
    bar.SetStep(30);
    // StepIt returns the position held before the step: 0, then 30.
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.StepIt(), 30);
    EXPECT_EQ(bar.GetPos(), 60);
    bar.StepIt();
    bar.StepIt();
    // The third step reaches 90, and the fourth would reach 120, which stops at the upper bound
    // 100.
    EXPECT_EQ(bar.GetPos(), 100);
}

}  // namespace
