/*
 * Builds the program information dialog at fixed coordinates and runs its label animation from a
 * timer. The constructor creates the widgets and records each animated label's colour and design
 * width; showing or activating the window starts the timer, and finishing the dialog stops it.
 * Each tick steps one shared size, applies it to the label being resized, if there is one, and at
 * either bound hands over to the next label. Clicks on the icon and on two of the labels arrive
 * through an event filter, because a plain label has no click signal.
 */
#include "AboutBox.h"

#include "toolkit/Font.h"
#include "toolkit/HelpViewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>

namespace {

constexpr QSize ClientSize(416, 280);
constexpr QRect PictureRect(8, 8, 202, 165);
// Only the starting place of the icon: from the first toggle on it alternates between PictureRect
// and IconTinyRect and does not return here.
constexpr QRect IconSmallRect(40, 108, 25, 21);
constexpr QRect IconTinyRect(40, 104, 11, 10);
constexpr int TickMs = 40;
// The design size of the labels that do not take part in the animation.
constexpr int TextSize = 10;
constexpr int LinkSize = 8;

QPixmap ProgramPicture()
{
    QPixmap picture(PictureRect.size());
    // A new pixmap holds undefined pixels, so the fill keeps whatever the drawing leaves unpainted
    // see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QSvgRenderer(QStringLiteral(":/icons/about.svg")).render(&painter);
    return picture;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе Tarvel"));
    setFixedSize(ClientSize);

    // Lowered outside, raised inside: a groove round everything but the button.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    Panel1->setGeometry(8, 8, 397, 225);

    const QPixmap picture = ProgramPicture();
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(PictureRect);
    Image1->setScaledContents(true);
    Image1->setPixmap(picture);

    ProductName = addLabel(QStringLiteral("Tarvel"), QRect(4, 180, 380, 32), clPurple, false, true);
    Version = addLabel(QStringLiteral(TARVEL_VERSION), QRect(240, 156, 115, 28),
                       clBlue, true, true);
    Notice = addLabel(QStringLiteral("Станция для Linux"), QRect(220, 132, 169, 20), clNavy, false, true);
    Comments = addLabel(QStringLiteral("Пульт приборов"), QRect(236, 16, 117, 30), clBlack, false, true);
    Comments->setWordWrap(true);
    URlLabel = addLabel(QStringLiteral("Руководство оператора"), QRect(216, 96, 174, 20), clRed, false, false);
    Label1 = addLabel(QStringLiteral("в браузере"), QRect(256, 112, 97, 20), clRed, false, false);
    Label2 = addLabel(WebAddress(), QRect(224, 80, 162, 13), clBlue, false, false);
    Label2->setCursor(Qt::PointingHandCursor);

    // The order gives m_turn its meaning: turn n is entry n - 1. The widths must be taken here,
    // while the labels still have their design geometry, since the loop below resizes them.
    m_animated = {Animated{ProductName, clPurple, LargestSize, ProductName->width()},
                  Animated{Version, clBlue, LargestSize, Version->width()},
                  Animated{Comments, clBlack, LargestSize, Comments->width()}};
    for (Animated &animated : m_animated)
        setLabelSize(animated, animated.size);
    for (QLabel *label : {Notice, URlLabel, Label1, Label2}) {
        TFont font;
        font.setSize(label == Label2 ? LinkSize : TextSize);
        // The font is built afresh, so the italic flag that addLabel stored has to be carried
        // over; none of these four labels is bold.
        font.setStyle(label->font().italic() ? TFont::fsItalic : TFont::TFontStyles());
        label->setFont(font.toQFont());
    }

    // Created after the panel's other children, so it lies above them; enlarged to PictureRect it
    // covers Image1 exactly.
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(IconSmallRect);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(picture);

    for (QWidget *clickable : {static_cast<QWidget *>(ProgramIcon), static_cast<QWidget *>(URlLabel),
                               static_cast<QWidget *>(Label2)})
        clickable->installEventFilter(this);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(151, 240, 102, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setInterval(TickMs);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);

    // The frame is not known before the first showing; the client area is
    // what gets centred.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), ClientSize);
        // With an available area of 1920 x 1040 at the origin the centre is (959, 519), which puts
        // the top left corner at (752, 380).
        placed.moveCenter(screen->availableGeometry().center());
        setGeometry(placed);
    }
}

QLabel *TAboutBox::addLabel(const QString &text, const QRect &place, TColor color, bool bold, bool italic)
{
    auto *label = new QLabel(text, Panel1);
    label->setGeometry(place);
    QFont font = label->font();
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

int TAboutBox::LabelSize(const QLabel *label) const
{
    for (const Animated &animated : m_animated)
        if (animated.label == label)
            return animated.size;
    // Labels outside the animation keep the size the constructor gave them, so this choice must
    // match the one made there.
    return label == Label2 ? LinkSize : TextSize;
}

QString TAboutBox::WebAddress()
{
    return QStringLiteral("https://tarvel.example.org/");
}

QString TAboutBox::InstalledGuide()
{
    // cleanPath resolves any ".." in the text of the path without looking at the disk, so the
    // result may name a page that does not exist; URlLabelClick checks for that.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(TARVEL_GUIDE_FROM_BINDIR) + QStringLiteral("/index.html"));
}

void TAboutBox::setLabelSize(Animated &animated, int size)
{
    animated.size = size;
    const QFont old = animated.label->font();
    TFont font;
    font.setSize(size);
    font.setStyle((old.bold() ? TFont::fsBold : TFont::TFontStyles()) | (old.italic() ? TFont::fsItalic : TFont::TFontStyles()));
    QLabel *label = animated.label;
    label->setFont(font.toQFont());
    // Labels fit their text as the font changes, from the same top left
    // corner; a wrapped one keeps its design width, widened only for a word
    // that would not fit, and takes the lines it needs.
    if (label->wordWrap()) {
        // The width starts from the design value on every call, so widening needed at a large size
        // is undone as the label shrinks. From a base of 117, a word 120 wide with an average
        // character of 8 gives 136.
        const QFontMetrics metrics(label->font());
        int width = animated.width;
        for (const QString &word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = qMax(width, metrics.horizontalAdvance(word) + 2 * metrics.averageCharWidth());
        label->resize(width, label->heightForWidth(width));
    } else {
        label->resize(label->sizeHint());
    }
}

void TAboutBox::setLabelColor(QLabel *label, TColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(color));
    label->setPalette(palette);
}

void TAboutBox::FormActivate()
{
    // m_size and m_resizing are left alone, so a window activated again in mid-run goes on from
    // the size already reached.
    m_growing = true;
    m_turn = 1;
    Timer1->start();
}

void TAboutBox::done(int result)
{
    // QDialog's accept() and reject() both come through here, so the timer stops either way; the
    // next showing starts it again.
    Timer1->stop();
    QDialog::done(result);
}

bool TAboutBox::event(QEvent *event)
{
    // Showing counts as well: a window manager that keeps new windows from
    // taking the focus would otherwise leave the box standing still.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        FormActivate();
    return QDialog::event(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *widget = static_cast<QWidget *>(watched);
        // Acting on the release, and only inside the widget, lets the user cancel a click by
        // dragging off first. The position is relative to the watched widget, as rect() is.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            if (watched == ProgramIcon)
                ProgramIconClick();
            else if (watched == URlLabel)
                URlLabelClick();
            else if (watched == Label2)
                Label2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::Timer1Timer()
{
    // The first tick makes the size 1 with no label to resize, so the turn passes at once from the
    // product name to the version. That label then grows from 2 to 19, and the comments shrink
    // from 18 to 1. The size is applied before the bounds are tested, so the label really reaches
    // 1 before it vanishes.
    m_size += m_growing ? 1 : -1;
    for (Animated &animated : m_animated)
        if (animated.label == m_resizing)
            setLabelSize(animated, m_size);
    if (m_size < SmallestSize) {
        m_growing = true;
        passTurn(true);
    } else if (m_size >= LargestSize) {
        m_growing = false;
        ProgramIconClick();
        passTurn(false);
    }
}

void TAboutBox::passTurn(bool recolour)
{
    // m_turn counts from 1 and the array from 0: at turn 3 the stopping entry is 2, the starting
    // one is 3 % 3 = 0, and the turn becomes 1.
    const Animated &stopping = m_animated[m_turn - 1];
    const Animated &starting = m_animated[m_turn % 3];
    if (recolour) {
        // The stopping label is not hidden, only drawn in the window's colour, so it needs its own
        // colour back before it grows again.
        setLabelColor(stopping.label, QColorToColor(palette().color(QPalette::Window)));
        setLabelColor(starting.label, starting.color);
    }
    m_resizing = starting.label;
    m_turn = m_turn % 3 + 1;
}

void TAboutBox::ProgramIconClick()
{
    // Reached both from a click and from the animation at full size, so a click shifts which of
    // the two sizes the next full label brings.
    m_iconLarge = !m_iconLarge;
    ProgramIcon->setGeometry(m_iconLarge ? PictureRect : IconTinyRect);
}

void TAboutBox::URlLabelClick()
{
    // The guide installed with the program, found from the program's own
    // place: a page picked up from whatever folder the station was started
    // in would open anything that happens to carry its name. Run from the
    // build tree, the same pages open in the station's help window.
    const QString guide = InstalledGuide();
    if (QFileInfo::exists(guide))
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
    else
        THelpViewer::Show(QString(), this);
}

void TAboutBox::Label2Click()
{
    QDesktopServices::openUrl(QUrl(WebAddress()));
}
