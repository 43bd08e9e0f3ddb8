// A log that takes its texts from a lookup it is given and a class whose
// member hands its number on.
#pragma once
#include <functional>

class Log {
public:
    void setTextSource(std::function<QString(int)> source) { texts_ = std::move(source); }
    void write(std::int32_t id, const QString& args);

private:
    std::function<QString(int)> texts_;
};

struct Env {
    std::function<void(std::int32_t id, const QString& args)> writeLog;
};

class Frame {
public:
    qint32 report(int number, quint8 severity, const QString& code = {});
    void warn(std::int32_t text, std::int32_t title = 131);
};

QString Describe(int kind, const std::function<std::string(int)>& T);

// Keeps an event by its number; the texts of the events kept are shown later.
void Keep(std::int32_t id, const QString& text, double time = 0);

// Hands an event on to the keeper a program sets.
struct Hooks {
    std::function<void(std::int32_t event, const QString& text)> keep;
};
void Note(const Hooks& hooks, std::int32_t event, const QString& text);
