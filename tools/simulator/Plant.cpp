#include "Plant.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Plant::Plant(std::uint32_t seed)
    : m_random(seed ? seed : 1)
{
}

void Plant::Step(const Controls &controls, double seconds)
{
    if (!(seconds > 0))
        return;
    // The controls may come from anywhere (a data server's client sends
    // any 8 bytes): a value that is no number counts as a control at rest,
    // so that the plant never takes a NaN it could not lose again.
    const double opening = std::isfinite(controls.Valve) ? std::clamp(controls.Valve, 0.0, 100.0) / 100.0 : 0.0;
    // Torricelli: the outflow grows with the square root of the head.
    const double outflow = DrainRate * opening * std::sqrt(m_level / 100.0);
    const double inflow = controls.Pump != 0 && !std::isnan(controls.Pump) ? PumpRate : 0.0;
    m_level = std::clamp(m_level + (inflow - outflow) * seconds, 0.0, 100.0);

    // Exact solution of the lag over the step, stable for any step length.
    // Without a set point the temperature holds; one so far off that the
    // way there overflows is reached at once.
    if (std::isfinite(controls.SetPoint)) {
        const double next = controls.SetPoint + (m_temperature - controls.SetPoint) * std::exp(-seconds / HeatLag);
        m_temperature = std::isfinite(next) ? next : controls.SetPoint;
    }

    m_time = std::fmod(m_time + seconds, SinePeriod);
    m_amplitude = std::isfinite(controls.Amplitude) ? controls.Amplitude : 0.0;
    // Smoothed white noise in -1..1: a new sample pulls the value halfway.
    m_noise = (m_noise + nextNoise()) / 2;
}

Plant::Readings Plant::Read() const
{
    Readings readings{};
    readings[Level] = m_level;
    readings[Temperature] = m_temperature;
    readings[Sine] = m_amplitude * std::sin(2 * std::numbers::pi * m_time / SinePeriod);
    readings[Noise] = m_noise;
    readings[HighLevel] = m_level > HighLevelMark ? 1.0 : 0.0;
    return readings;
}

// xorshift32: the same sequence on every machine, so runs repeat.
double Plant::nextNoise()
{
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return m_random / double(UINT32_MAX) * 2 - 1;
}
