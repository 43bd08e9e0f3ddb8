#pragma once
// The input of an I/O device that starts and stops a camera task: which bit
// of the device's state line it is, whether it is inverted, and the change
// each new state line makes. An inverted input is judged by the level of its
// first state: off at the start means active.
#include <QString>

#include <cstdint>

namespace mrv::recording {

class ControlInput {
public:
    enum class Change : std::uint8_t { None, On, Off, NoSuchInput };

    // Input number `input` (bit input % 8 of byte input / 8); -1: none.
    void set(std::int32_t input, bool invertPolarity);
    void clear() { input_ = -1; }
    // A task (re)starts: the next state line is the first.
    void reset();
    bool isSet() const { return input_ != -1; }
    std::int32_t input() const { return input_; }
    // The input's name in event rows ("Control" when it has none).
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // A state line of the device: its bytes as numbers, comma-separated.
    Change take(const QString& stateLine);

private:
    std::int32_t input_ = -1, byte_ = 0, bit_ = 0;
    bool invert_ = false, seen_ = false;
    std::int32_t state_ = 0;
    QString name_ = QStringLiteral("Control");
};

} // namespace mrv::recording
