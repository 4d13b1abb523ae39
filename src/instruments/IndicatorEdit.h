#pragma once

#include "BaseIndicator.h"
#include "SpinButton.h"

#include <QChar>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMouseEvent;
class TEdit;

// The text of a value with exactly `decimals` decimals in fixed notation,
// rounded half away from zero (at most 15 significant digits are kept).
QString FixedDecimalsText(double value, int decimals, QChar decimalSeparator);
// The decimals a step needs: the smallest integer not below -log10(step),
// 0 when that is negative.
int DecimalsForIncrement(double increment);

// The numeric edit: a control instrument in which the operator types the
// value of the linked output. An edit box fills WorkRect; with a step above 0
// a spin button pair at its right steps the value. There is no range.
class TIndicatorEdit : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TFont *EditFont READ EditFont)
    Q_PROPERTY(double Increment READ Increment WRITE setIncrement)

public:
    using TKeyPressEvent = std::function<void(TBaseIndicator *sender, QChar &key)>;

    static constexpr int SpinWidth = 15;

    explicit TIndicatorEdit(QWidget *parent = nullptr);
    ~TIndicatorEdit() override;
    Q_DISABLE_COPY(TIndicatorEdit)

    // Stores the value, shows it and reports, also when it did not change.
    void WriteCurrent(double value) override;

    virtual void StepUp();
    virtual void StepDown();

    TEdit *Edit() const { return m_edit; }
    TSpinButton *SpinButtons() const { return m_spin; }

    TFont *EditFont() const { return m_editFont.get(); }
    void setEditFont(const TFont &font);
    double Increment() const { return m_increment; }
    void setIncrement(double increment);
    int Decimals() const { return m_decimals; }

    Q_INVOKABLE bool isIncrementStored() const { return m_increment != 0.0; }
    // The children a stream writes inside the instrument.
    Q_INVOKABLE QObjectList StreamChildren() const;

    void Loaded() override;

    // Where the edit box goes in a drawing rectangle, beside a spin pair of
    // that width or alone (spinWidth 0), and where the pair goes beside it.
    static TRect EditRectFor(const TRect &work, int spinWidth);
    static TRect SpinRectFor(const TRect &edit, int spinWidth);

    TNotifyEvent OnClick;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;

protected:
    void Paint() override;

    // What the edit box routes here. The commit says whether the text was taken.
    bool CommitWithReport();
    void KeyPress(QChar &key);
    void EditKeyUp(int key);
    void EditMouse(QEvent::Type type, const QMouseEvent &event);
    void Click();
    void DoExit(QWidget *newFocus);

private:
    void routeEvents();
    void placeEdit();
    void placeSpin(const TRect &r);
    void layoutChildren();
    void refit();
    void createSpin();
    void dropForeignChildren();

    TEdit *m_edit = nullptr;
    std::unique_ptr<TFont> m_editFont;
    double m_increment = 0.0;
    int m_decimals = 0;
    QPointer<TSpinButton> m_spin;
    bool m_enterRejected = false;
};
