#pragma once

#include "toolkit/Color.h"

#include <QDialog>
#include <QString>

#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The program information window. Three of its labels take turns: one
// grows from size 2 to 19 in its own colour, the next shrinks from 18 to 1
// and vanishes into the background, and so on round the three; each time a
// label reaches the full size the small picture jumps between its two sizes.
class TAboutBox : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TAboutBox)

public:
    // The font size bounds of the animation, in points.
    static constexpr int SmallestSize = 2;
    static constexpr int LargestSize = 19;

    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Notice = nullptr;
    QLabel *Comments = nullptr;
    QLabel *URlLabel = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QPushButton *OKButton = nullptr;
    QTimer *Timer1 = nullptr;

    // The current font size of the animation (0 when the box opens).
    int FontSize() const { return m_size; }
    bool Growing() const { return m_growing; }
    // 1 while the product name is the label in turn, 2 the version, 3 the comments.
    int Turn() const { return m_turn; }
    // The label whose font follows FontSize(), or none before the first tick.
    QLabel *ResizingLabel() const { return m_resizing; }
    // The font size, in points, that `label` is drawn with.
    int LabelSize(const QLabel *label) const;
    bool IconLarge() const { return m_iconLarge; }

    // The station's web page, opened by the blue link.
    static QString WebAddress();
    // Where the installed user guide lies, beside the program.
    static QString InstalledGuide();

    void FormActivate();
    void Timer1Timer();
    void ProgramIconClick();
    void URlLabelClick();
    void Label2Click();

    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Animated
    {
        QLabel *label;
        TColor color;
        int size;
        int width;  // at design time
    };

    QLabel *addLabel(const QString &text, const QRect &place, TColor color, bool bold, bool italic);
    void setLabelSize(Animated &animated, int size);
    void setLabelColor(QLabel *label, TColor color);
    // The label of the current turn stops, the next one starts; with
    // `recolour` the one that stops vanishes and the one that starts shows
    // in its own colour.
    void passTurn(bool recolour);

    std::array<Animated, 3> m_animated{};
    QLabel *m_resizing = nullptr;
    int m_size = 0;
    int m_turn = 1;
    bool m_growing = true;
    bool m_iconLarge = false;
};
