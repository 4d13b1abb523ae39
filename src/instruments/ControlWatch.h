#pragma once

#include "IndicatorWatch.h"
#include "LeftButtonDrag.h"

#include <QImage>
#include <QObjectList>

#include <optional>
#include <utility>

class TTimerSpeedButton;

// The dial control: the round dial turned into a knob that sets an output.
// The pointer follows the mouse while the left button is held; with
// Increment above 0 two auto-repeat step buttons sit in the lower corners and
// a small box in the upper right corner shows the value. A raised ring inside
// the scale gives the face the look of a knob, and the pointer, a plain line,
// stays inside it.
class TControlWatch : public TIndicatorWatch
{
    Q_OBJECT
    Q_PROPERTY(double Increment READ Increment WRITE setIncrement)

public:
    // The step buttons are never smaller than this.
    static constexpr int MinButtonSize = 15;

    explicit TControlWatch(QWidget *parent = nullptr);
    ~TControlWatch() override;
    Q_DISABLE_COPY(TControlWatch)

    // Makes the buttons and the value box anew from the Increment read.
    void Loaded() override;

    double Increment() const { return m_increment; }
    void setIncrement(double increment);
    // One step up or down; reports once more on top of what WriteCurrent reports.
    virtual void StepUp();
    virtual void StepDown();

    bool Dragging() const { return m_drag.Active(); }
    // None while Increment is 0.
    TTimerSpeedButton *IncButton() const { return m_incButton; }
    TTimerSpeedButton *DecButton() const { return m_decButton; }
    // Null while Increment is 0.
    const QImage &ValueBox() const { return m_valueBox; }
    int BoxDigits() const { return m_boxDigits; }
    int DragLength() const { return m_dragLength; }
    // Where the value box is copied onto the control.
    TPoint ValueBoxPos() const;

    // What the pointer at (x, y) makes of the value, with the angle the
    // pointer is then drawn at; none over the centre. `angleStep` above 0
    // puts the pointer on the discrete grid first.
    struct TDragTarget
    {
        double Value = 0;
        double Angle = 0;
    };
    static std::optional<TDragTarget> DragTargetFor(int dx, int dy, double min, double max,
                                                    double angleStep);
    // Where the step buttons go for a WorkRect and an instrument font size:
    // the decrement button (first) in the lower left corner, the increment
    // button (second) in the lower right.
    static std::pair<TRect, TRect> ButtonRectsFor(const TRect &workRect, int fontSize);
    // The pen width of the knob's ring for a pointer length of the scale.
    static int RingWidthFor(int pointerLength);

    // The step buttons go into the component stream inside the control.
    Q_INVOKABLE QObjectList StreamChildren() const;
    Q_INVOKABLE bool isIncrementStored() const { return m_increment != 0.0; }

protected:
    // A line; with a value box, drawing (not erasing) shows the value there too.
    void DrawPointer(const TPoint &tip, TColor color, int penWidth) override;
    void Resize() override;
    // The dial's layout, the pointer shortened to stay inside the ring.
    void LayOut() override;
    // Face, knob ring, then the pointer at Current, reported once.
    void PaintInstrument() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void createButtons();
    void destroyButtons();
    void placeButtons();
    void sizeValueBox();
    void renderValueBox(double value);
    void drawValueBox();
    void drag(const QPoint &pos);
    void step(double by);

    double m_increment = 0.0;
    TLeftButtonDrag m_drag;
    TTimerSpeedButton *m_incButton = nullptr;
    TTimerSpeedButton *m_decButton = nullptr;
    QImage m_valueBox;
    TCanvas m_boxCanvas;
    int m_boxDigits = 0;
    int m_dragLength = 0;
    // Inside a step that a button's click started.
    int m_stepping = 0;
};
