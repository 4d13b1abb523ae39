#pragma once

#include <array>
#include <cstdint>

// The demo plant: a tank filled by a pump and drained through a valve, a
// heated vessel whose temperature follows its set point with a first-order
// lag, a sine source and a noise source. Pure arithmetic on plain values, so
// that the simulator's loop only moves numbers between files and the model.
class Plant
{
public:
    // What the station sets (its outputs), in the order of its output file.
    struct Controls
    {
        double Pump = 0;        // key: on when not 0
        double Valve = 0;       // track bar: opening in percent, 0..100
        double SetPoint = 20;   // dial control: temperature wanted, degrees
        double Amplitude = 0;   // numeric edit: amplitude of the sine source
    };
    static constexpr int ControlCount = 4;

    // What the station shows (its inputs), in the order of its input file.
    enum Reading { Level, Temperature, Sine, Noise, HighLevel, ReadingCount };
    using Readings = std::array<double, ReadingCount>;

    // The names the demo project gives these variables, in the same orders
    // (UTF-8): the channels that carry names find them by these.
    static constexpr std::array<const char *, ControlCount> ControlNames{"Насос", "Клапан", "Уставка", "Амплитуда"};
    static constexpr std::array<const char *, ReadingCount> ReadingNames{"Уровень", "Температура", "Синус", "Шум",
                                                                         "Перелив"};

    // Percent of the tank a running pump adds in a second.
    static constexpr double PumpRate = 8.0;
    // Percent a full tank loses in a second through the open valve.
    static constexpr double DrainRate = 10.0;
    // Seconds the temperature needs for 63 % of a set-point step.
    static constexpr double HeatLag = 6.0;
    // Seconds a sine period lasts.
    static constexpr double SinePeriod = 10.0;
    // Level in percent above which the high-level alarm is on.
    static constexpr double HighLevelMark = 90.0;

    explicit Plant(std::uint32_t seed = 1);

    // Advances the model by `seconds` under the given controls.
    void Step(const Controls &controls, double seconds);
    Readings Read() const;

private:
    double nextNoise();

    double m_level = 50;
    double m_temperature = 20;
    double m_time = 0;
    double m_amplitude = 0;
    double m_noise = 0;
    std::uint32_t m_random;
};
