#pragma once

// A linear map between a value range and a track: the pixels along a bar or
// a recorder's axis, or the angles of a dial. Min lands on the origin and Max
// on the end. The direction says which way the track runs in its
// coordinates, so that an end lying behind the origin (a track squeezed past
// nothing) reads as a track without room, not as one turned round.
//
// A plain value in the manner of Qwt's scale map: an instrument builds one
// from its present geometry whenever it maps, so a map never goes stale.
class TScaleMap
{
public:
    // Forward: the end lies at the larger coordinate (x to the right, angles
    // clockwise on our screen); Backward: at the smaller one (y upward).
    enum class TDirection { Forward, Backward };

    TScaleMap(double min, double max, double origin, double end,
              TDirection direction = TDirection::Forward);

    double min() const { return m_min; }
    double max() const { return m_max; }
    double origin() const { return m_origin; }
    double end() const { return m_end; }
    TDirection direction() const { return m_direction; }
    // From the origin to the end, counted in the direction; below 0 for a
    // track squeezed past nothing.
    double length() const { return m_length; }
    // The track's ends in the order of the coordinates (left or top first).
    double first() const { return m_direction == TDirection::Forward ? m_origin : m_end; }
    double last() const { return m_direction == TDirection::Forward ? m_end : m_origin; }

    // How far along the track from the origin a value lies, unlimited:
    // (v - Min) x length / (Max - Min).
    double offset(double value) const;
    // How far back from the end a value lies, unlimited: (Max - v) x length
    // / (Max - Min).
    double offsetFromEnd(double value) const;
    // The exact place of a value, unlimited (the angle of a dial's pointer).
    double transform(double value) const;
    // The same place counted back from the end: end - (Max - v) x length /
    // (Max - Min) going forward. Max lands exactly on the end, which is what
    // a dial wants of the value at its pointer's far stop.
    double transformFromEnd(double value) const;
    // The exact place of a value, the origin below Min and the end above
    // Max (a dial's pointer resting at the end of its scale).
    double transformOnTrack(double value) const;
    // The pixel of a value: the origin plus the offset rounded to the
    // nearest integer, ties to even; unlimited, but within int. The offset
    // is rounded rather than the sum: once origin + offset is no longer
    // exact, the two part on ties.
    int pixel(double value) const;
    // The pixel limited to the track's ends. A track without room holds
    // every value at its origin.
    int pixelOnTrack(double value) const;

    // The value at a place, unlimited: the inverse of transform, Min + the
    // way from the origin x (Max - Min) / length.
    double value(double position) const;

    // Whether a place lies on the track, both ends included.
    bool contains(double position) const { return first() <= position && position <= last(); }
    // (Max - Min) / length.
    double valuePerPixel() const { return (m_max - m_min) / m_length; }
    // The value at a place on the track, counted from its first end (Min
    // going forward, Max going backward) at valuePerPixel a pixel: the
    // owner's own step, which for a track without room need not be
    // valuePerPixel().
    double valueAt(double position, double valuePerPixel) const;

    // The value limited to [Min, Max]; NaN stays NaN.
    double limited(double value) const;
    // The value snapped to the grid Min + k x step, k rounded ties to even;
    // a step that cannot snap (not finite and above 0) leaves it as it is.
    double snapped(double value, double step) const;

private:
    double m_min;
    double m_max;
    double m_origin;
    double m_end;
    TDirection m_direction;
    double m_length;
};
