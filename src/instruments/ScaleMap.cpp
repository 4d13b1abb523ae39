#include "ScaleMap.h"

#include "toolkit/Numbers.h"

#include <algorithm>
#include <cmath>

TScaleMap::TScaleMap(double min, double max, double origin, double end, TDirection direction)
    : m_min(min)
    , m_max(max)
    , m_origin(origin)
    , m_end(end)
    , m_direction(direction)
    , m_length(direction == TDirection::Forward ? end - origin : origin - end)
{
}

double TScaleMap::offset(double value) const
{
    return (value - m_min) * m_length / (m_max - m_min);
}

double TScaleMap::transform(double value) const
{
    const double d = offset(value);
    return m_direction == TDirection::Forward ? m_origin + d : m_origin - d;
}

double TScaleMap::offsetFromEnd(double value) const
{
    return (m_max - value) * m_length / (m_max - m_min);
}

double TScaleMap::transformFromEnd(double value) const
{
    const double d = offsetFromEnd(value);
    return m_direction == TDirection::Forward ? m_end - d : m_end + d;
}

double TScaleMap::transformOnTrack(double value) const
{
    if (value > m_max)
        return m_end;
    if (value < m_min)
        return m_origin;
    return transform(value);
}

int TScaleMap::pixel(double value) const
{
    // Round saturates at the int range and gives 0 for NaN, so a value far
    // outside the range (or none at all) still lands on a definite side. A
    // pixel origin is whole: the outer Round only keeps the sum within int.
    const double d = Round(offset(value));
    return Round(m_direction == TDirection::Forward ? m_origin + d : m_origin - d);
}

int TScaleMap::pixelOnTrack(double value) const
{
    const bool forward = m_direction == TDirection::Forward;
    const double room = std::max(m_length, 0.0);
    const int low = Round(forward ? m_origin : m_origin - room);
    const int high = Round(forward ? m_origin + room : m_origin);
    return std::clamp(pixel(value), low, high);
}

double TScaleMap::value(double position) const
{
    const double way = m_direction == TDirection::Forward ? position - m_origin : m_origin - position;
    return m_min + way * (m_max - m_min) / m_length;
}

double TScaleMap::valueAt(double position, double valuePerPixel) const
{
    const double steps = position - first();
    return m_direction == TDirection::Forward ? m_min + steps * valuePerPixel
                                              : m_max - steps * valuePerPixel;
}

double TScaleMap::limited(double value) const
{
    return value > m_max ? m_max : (value < m_min ? m_min : value);
}

double TScaleMap::snapped(double value, double step) const
{
    // An infinite step (a bar without length has one) would turn every
    // value into NaN.
    if (!std::isfinite(step) || step <= 0)
        return value;
    return m_min + step * Round((value - m_min) / step);
}
