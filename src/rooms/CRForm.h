#pragma once

#include "toolkit/BufferedControl.h"
#include "toolkit/Color.h"
#include "toolkit/Rect.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class TBaseIndicator;
class TCanvas;
class TCRForm;
class TResizer;
class TRoomHost;
class TRoomPicture;

// The client area of a room: draws the grid, the frames' images, the handles
// and the drag outline into its image, and hands its mouse to the room.
class TRoomClient : public TBufferedControl
{
    Q_OBJECT
    // Instruments that follow their parent's colour read it here.
    Q_PROPERTY(TColor Color READ Color)

public:
    explicit TRoomClient(TCRForm &room);
    TColor Color() const;

protected:
    void Paint() override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TCRForm &m_room;
};

// A control room: a top-level window holding instruments on a dot grid, in
// edit mode (still images, selection, drags) or control mode (live instruments).
class TCRForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TCRForm(TRoomHost &host);
    ~TCRForm() override;
    Q_DISABLE_COPY(TCRForm)

    TRoomHost &Host() const { return m_host; }
    TRoomClient *Client() const { return m_client; }
    // The control-mode picture that display instruments draw into.
    const TRoomPicture &Picture() const { return *m_picture; }

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    TColor Color() const { return m_color; }
    void setColor(TColor color);

    // The grid: its dots' colour, whether it shows, its step in pixels.
    TColor GridDotColor() const { return m_gridDotColor; }
    void setGridDotColor(TColor color) { m_gridDotColor = color; }
    bool GridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible) { m_gridVisible = visible; }
    int GridSpacing() const { return m_gridSpacing; }
    void setGridSpacing(int spacing) { m_gridSpacing = spacing; }
    // Set while the project closes its rooms: a room then goes without asking.
    bool ProjectClosing() const { return m_projectClosing; }
    void setProjectClosing(bool closing) { m_projectClosing = closing; }
    // The panel file the room was last saved to or read from.
    const QString &RoomFileName() const { return m_roomFileName; }

    // Control mode shows the live instruments; edit mode their frames. The
    // menu's mode items and the exchange's start both come here.
    bool Controlling() const { return m_controlling; }
    void setControlMode(bool controlling);

    // The selected instrument's number, and the drag under way in edit mode.
    int SelectedIndex() const { return m_selectedIndex; }
    TRect DragRect() const { return m_dragRect; }
    bool Moving() const { return m_moving; }
    bool Sizing() const { return m_sizing; }

    // Instruments and their frames, both in instrument-number order.
    int InstrumentCount() const { return int(m_instruments.size()); }
    TBaseIndicator *Instrument(int index) const;
    int IndexOf(const TBaseIndicator *instrument) const;
    TResizer &Resizer(int index) const;

    // Makes instrument `index` the selected one and paints its handles (the
    // project tree's double click); another number changes nothing.
    void SelectInstrument(int index);

    // Adopts an instrument just created, pasted or read (the room takes it).
    void InsertIndicator(std::unique_ptr<TBaseIndicator> instrument);

    void FillRectGrid(const TRect &r);
    void ArangeImages(const TRect &r);
    void RedrawImages();
    // The room's own painting (grid, images, handles) over its image.
    void FormPaint();
    // The given area of the client as the room would paint it now, with
    // every shown instrument (and `subject`, shown or not) on top; the
    // selected frame's handles are left out, since they are no part of any
    // instrument's appearance.
    QImage RenderClient(const TRect &area, const TBaseIndicator *subject = nullptr) const;

    // The properties dialog on one instrument of the room: its settings are
    // written back only when the dialog closes with OK.
    void EditProperties(TBaseIndicator *instrument);

    // Commands.
    void Edit1Click();
    void Control1Click();
    void FormGridClick();
    void GridStepClick();
    void FormColorClick();
    void Delete1Click();
    void PropertiesClick();
    void LinksClick();
    void Copy1Click();
    void CutClick();
    void Paste1Click();
    void Paste2Click();
    void Open1Click();
    void Save1Click();
    void SaveFormClick();

    // Panel files: the instruments' streams from the highest number down.
    // Both name RoomFileName first; false (with the error shown) on failure.
    bool SaveComponents(const QString &fileName);
    bool ReadComponents(const QString &fileName);

    // The private clipboard format of one instrument's stream.
    static constexpr const char *ClipboardFormat = "application/x-tarvel-instrument";
    static bool ClipboardHasInstrument();

    // Mouse handling in client coordinates (driven by the client area).
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(Qt::MouseButtons buttons, int x, int y);
    void FormMouseUp(Qt::MouseButton button, int x, int y);
    void FormResize();

    // The room's number among the open rooms (1 = first), 0 when not listed.
    int RoomNumber() const;

signals:
    // An instrument was placed, pasted or read into the room (it is the last one).
    void instrumentAdded(TBaseIndicator *instrument);
    // The instrument is about to leave the room; it still has its number.
    void instrumentRemoving(TBaseIndicator *instrument);
    // Instrument number `index` has left the room.
    void instrumentRemoved(int index);
    // A placing click used the armed tool.
    void instrumentPlaced();
    // The "Св&язь" command for an instrument of the room.
    void linkRequested(TBaseIndicator *instrument);
    // The room became the active window.
    void activated();
    // The room agreed to close and leaves the project.
    void closing();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TColor m_gridDotColor = clBlack;
    bool m_gridVisible = false;
    int m_gridSpacing = 5;
    bool m_projectClosing = false;
    friend class TRoomClient;

    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool &canClose);
    void buildMenus();
    void nameControls();
    void startEditing();
    void startControlling();
    void setStatus(int panel, const QString &text);
    void showCount();
    void paintRoom(TCanvas &canvas, bool withHandles) const;
    void drawGridPoints(TColor color);
    void drawOutline();
    void placeInstrument();
    void pasteInstrument(bool atPointer);
    // The selected instrument's stream on the clipboard; false when there was none to put there.
    bool copySelected();
    void hitFrame(int x, int y);
    void finishMove();
    void finishSize();
    // Frame `index` takes its image of the instrument.
    void takeFrame(int index);
    // Takes frame `index` to its instrument's bounds with a new image.
    void retakeFrame(int index, bool live, bool placeFirst);

    TRoomHost &m_host;
    TRoomClient *m_client = nullptr;
    QLabel *m_statusMode = nullptr;
    QLabel *m_statusCount = nullptr;
    int m_tag = 0;
    TColor m_color = clBtnFace;
    QString m_roomFileName;
    bool m_controlling = false;
    int m_selectedIndex = 0;
    // Where the pointer last was on the client: a placing click and a paste
    // from the pop-up put the instrument there.
    TPoint m_lastPoint;
    TRect m_dragRect;
    bool m_moving = false;
    bool m_sizing = false;
    std::vector<TBaseIndicator *> m_instruments;  // children of the client area
    std::vector<std::unique_ptr<TResizer>> m_resizers;
    bool m_pressed = false;
    bool m_placingPress = false;
    bool m_retakingClipped = false;
    bool m_countPending = false;
    // Menu items the room switches and enables; found from outside by their names.
    QAction *Edit1 = nullptr;
    QAction *Control1 = nullptr;
    QAction *FormGrid = nullptr;
    QAction *Paste1 = nullptr;
    QAction *Paste2 = nullptr;
    QMenu *PopupMenu = nullptr;
    // Last: it hands the instruments back as it goes.
    std::unique_ptr<TRoomPicture> m_picture;
};
