#pragma once

#include "IndicatorBar.h"
#include "LeftButtonDrag.h"

#include <QObjectList>

#include <optional>
#include <utility>

class TTimerSpeedButton;

// The track bar: the bar turned into a control. A raised thumb marks the
// value and follows the mouse; with Increment above 0 two auto-repeat step
// buttons sit at the ends of the track and every value snaps to
// Min + k x Increment. BarColor starts as the instrument's own colour, so
// on a room of that colour only the thumb shows where the value is.
class TIndicatorTrackBar : public TIndicatorBar
{
    Q_OBJECT
    Q_PROPERTY(double Increment READ Increment WRITE setIncrement)

public:
    // The thumb is this long along the track, centred on BarEdge.
    static constexpr int ThumbHalf = 5;
    // The track keeps this much room at each end beyond the buttons, for the thumb.
    static constexpr int TrackMargin = 6;
    // Between the track's end and its step button.
    static constexpr int ButtonGap = 7;
    static constexpr int MinButtonSize = 10;

    explicit TIndicatorTrackBar(QWidget *parent = nullptr);
    ~TIndicatorTrackBar() override;
    Q_DISABLE_COPY(TIndicatorTrackBar)

    // With a parent the bar's rule (snap, limit, draw, report); read from a
    // file without one the value is kept as stored.
    void WriteCurrent(double value) override;
    void Loaded() override;
    // Turns the buttons with the track.
    void WriteStyle(TIndicatorStyle style) override;
    // The buttons go across with the track.
    void setAxisPosition(TAxisPosition position) override;

    void setIncrement(double increment);
    // One step up or down; reports once more on top of what WriteCurrent reports.
    virtual void StepUp();
    virtual void StepDown();

    // Up and down of a vertical track bar, right and left of a horizontal
    // one; none while Increment is 0.
    TTimerSpeedButton *StepUpButton() const { return m_stepUp; }
    TTimerSpeedButton *StepDownButton() const { return m_stepDown; }
    int ButtonSize() const { return m_buttonSize; }
    // The thumb stands wherever the bar's edge is drawn.
    TRect ThumbRect() const { return ThumbRectFor(BarRect(), Style(), BarEdge()); }
    bool Dragging() const { return m_drag.Active(); }

    // The step buttons go into the component stream inside the instrument.
    Q_INVOKABLE QObjectList StreamChildren() const;
    Q_INVOKABLE bool isIncrementStored() const { return Increment() != 0.0; }

    // Geometry, as plain functions.
    // The buttons' size along the track for a font of that point size.
    static int ButtonSizeFor(int fontSize);
    // The track: the bar's rectangle shortened at both ends for the buttons and the thumb.
    static TRect TrackRectFor(const TRect &barRect, TIndicatorStyle style, int buttonSize);
    // The thumb on a track at a drawn end of the bar.
    static TRect ThumbRectFor(const TRect &trackRect, TIndicatorStyle style, int edge);
    // Where StepUpButton (first) and StepDownButton (second) go beside a track.
    static std::pair<TRect, TRect> ButtonRectsFor(const TRect &trackRect, TIndicatorStyle style,
                                                  int buttonSize);
    // The size that holds the buttons as well: longer by two buttons, and
    // thicker when the track is thinner than a button.
    static QSize SizeWithButtons(const QSize &size, const TRect &trackRect, TIndicatorStyle style,
                                 int buttonSize);
    // The value under the pointer while dragging; none outside the track.
    static std::optional<double> DragValue(const TRect &trackRect, TIndicatorStyle style, double min,
                                           double max, double valuePerPixel, const QPoint &pos);

protected:
    void MoveBarEdge(int position) override;
    void Resize() override;
    void Paint() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void makeButtonRoom();
    void giveBackButtonRoom();
    void createButtons();
    void destroyButtons();
    // Lays the buttons out beside the present track.
    void placeButtons();
    void drawThumb(TCanvas &canvas);
    // Redraws the end of the bar's frame that a thumb sticking out erased.
    void restoreFrameEnds(TCanvas &canvas, const TRect &thumb, TRect &dirty);
    void drag(const QPoint &pos);

    TTimerSpeedButton *m_stepUp = nullptr;
    TTimerSpeedButton *m_stepDown = nullptr;
    int m_buttonSize = 0;
    TLeftButtonDrag m_drag;
    // Inside a step that a button's click started.
    int m_stepping = 0;
};
