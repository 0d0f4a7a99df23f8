#pragma once

#include <QColor>
#include <QProgressBar>

// A progress bar that paints itself: colour bands running from the start colour to the end
// colour across the whole width, shown up to the current position; at either bound the control
// is plain button face.
class GradientProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit GradientProgressBar(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    int SetPos(int position);  // returns the previous position
    int GetPos() const { return value(); }
    int GetUpper() const { return maximum(); }
    void SetStep(int step) { step_ = step; }
    int StepIt();              // adds the step; returns the previous position

    void SetStartColor(const QColor& colour) { start_ = colour; }
    void SetEndColor(const QColor& colour) { end_ = colour; }
    void SetBkColor(const QColor& colour) { background_ = colour; }
    void SetTextColor(const QColor& colour) { text_ = colour; }
    void ShowPercent(bool on) { showPercent_ = on; }

    // The colour of band `index` of `bands`.
    QColor BandColour(int index, int bands) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int step_ = 1;
    QColor start_{255, 0, 0};
    QColor end_{0, 0, 255};
    QColor background_;  // invalid: the palette's button face
    QColor text_{255, 255, 255};
    bool showPercent_ = false;
};
