/*
 * Paints a progress bar as a row of colour bands that blend from the start colour to the end
 * colour across the whole width; only the bands left of the current position are drawn, and the
 * rest is background. The position setters wrap QProgressBar and return the previous value.
 * paintEvent works out how many bands to use and gets each band's colour from BandColour.
 */
#include "gui/gradient_progress_bar.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

GradientProgressBar::GradientProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    // Painting covers the whole control, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientProgressBar::SetRange(int lower, int upper) { setRange(lower, upper); }

int GradientProgressBar::SetPos(int position) {
    const int previous = value();
    setValue(position);
    return previous;
}

int GradientProgressBar::StepIt() { return SetPos(std::min(value() + step_, maximum())); }

QColor GradientProgressBar::BandColour(int index, int bands) const {
    // Integer interpolation per channel. With the default red to blue and 255 bands, band i is
    // (255 - i, 0, i), so band 0 is pure start colour. The last band, 254, is (1, 0, 254): the end
    // colour itself is never reached.
    auto channel = [&](int from, int to) { return from + index * (to - from) / bands; };
    return QColor(channel(start_.red(), end_.red()), channel(start_.green(), end_.green()),
                  channel(start_.blue(), end_.blue()));
}

// Qt's backing store already draws off-screen and copies the result in one step, so the bands
// are painted straight into it.
void GradientProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    const QColor face = background_.isValid() ? background_ : palette().color(QPalette::Button);
    const int position = value();
    // Only the background is painted at either bound. The maximum() check also keeps the division
    // below from using a zero or negative maximum.
    if (position <= minimum() || position >= maximum() || maximum() <= 0) {
        painter.fillRect(area, face);
        return;
    }

    // There is one band per step of the channel that changes most, so neighbouring bands differ by
    // at most one unit; equal colours give a single band.
    const int bands = std::max({std::abs(end_.red() - start_.red()),
                                std::abs(end_.green() - start_.green()),
                                std::abs(end_.blue() - start_.blue()), 1});
    // The fraction is position over maximum, not measured from the minimum. With a range of 0 to
    // 100, position 40 and a width of 200, stop is 80 and about 103 bands of roughly 0.78 px are
    // drawn, the last one clipped at 80.
    const double fraction = static_cast<double>(position) / maximum();
    const double stop = fraction * area.width();
    const double bandWidth = static_cast<double>(area.width()) / bands;
    for (int i = 0; i < bands; ++i) {
        const double left = i * bandWidth;
        if (left >= stop) break;
        const double right = std::min(left + bandWidth, stop);
        painter.fillRect(QRectF(left, 0, right - left, area.height()), BandColour(i, bands));
    }
    painter.fillRect(QRectF(stop, 0, area.width() - stop, area.height()), face);

    if (showPercent_) {
        painter.setPen(text_);
        painter.drawText(area, Qt::AlignCenter, QString::asprintf("%.0f%%", fraction * 100));
    }
}
