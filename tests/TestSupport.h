#pragma once

#include "toolkit/Rect.h"

#include <QTest>

// Readable failures for our geometry types (found by QCOMPARE through ADL).
inline char *toString(const TRect &r)
{
    return QTest::toString(QStringLiteral("TRect(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
}

inline char *toString(const TPoint &p)
{
    return QTest::toString(QStringLiteral("TPoint(%1, %2)").arg(p.X).arg(p.Y));
}
