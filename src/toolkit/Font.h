#pragma once

#include "Color.h"

#include <QFont>
#include <QObject>
#include <QString>

// Character sets as the stream names them; values without a name travel as integers.
enum TFontCharset : quint8 {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

bool CharsetToIdent(TFontCharset charset, QString &ident);
bool IdentToCharset(const QString &ident, TFontCharset &charset);

// A font the way instrument settings describe it: Height in pixels (negative
// means character height without internal leading), Size in points at 96 dpi.
// Every change emits Changed once; Assign emits it once for the whole copy.
class TFont : public QObject
{
    Q_OBJECT
    // Declaration order is the order the component stream writes them in.
    Q_PROPERTY(TFontCharset Charset READ Charset WRITE setCharset)
    Q_PROPERTY(TColor Color READ Color WRITE setColor)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(TFontPitch Pitch READ Pitch WRITE setPitch)
    Q_PROPERTY(int Size READ Size WRITE setSize STORED false)
    Q_PROPERTY(TFontStyles Style READ Style WRITE setStyle)

public:
    enum TFontPitch { fpDefault, fpVariable, fpFixed };
    Q_ENUM(TFontPitch)

    enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    static constexpr const char *DefaultName = "MS Sans Serif";
    static constexpr int DefaultHeight = -11;

    explicit TFont(QObject *parent = nullptr);
    TFont(const TFont &other, QObject *parent = nullptr);
    TFont &operator=(const TFont &) = delete;

    void Assign(const TFont &other);
    bool sameAs(const TFont &other) const;

    TFontCharset Charset() const { return m_charset; }
    TColor Color() const { return m_color; }
    int Height() const { return m_height; }
    QString Name() const { return m_name; }
    TFontPitch Pitch() const { return m_pitch; }
    int Size() const;
    TFontStyles Style() const { return m_style; }

    void setCharset(TFontCharset charset);
    void setColor(TColor color);
    void setHeight(int height);
    void setName(const QString &name);
    void setPitch(TFontPitch pitch);
    void setSize(int points);
    void setStyle(TFontStyles style);

    Q_INVOKABLE bool isPitchStored() const { return m_pitch != fpDefault; }

    // The Qt font that draws this one: a pixel size, no antialiasing, and the
    // Windows family names mapped onto the DejaVu families we ship.
    QFont toQFont() const;

signals:
    void Changed();

private:
    void changed();

    TFontCharset m_charset = DEFAULT_CHARSET;
    TColor m_color = clWindowText;
    int m_height = DefaultHeight;
    QString m_name = QString::fromLatin1(DefaultName);
    TFontPitch m_pitch = fpDefault;
    TFontStyles m_style;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFont::TFontStyles)
