#pragma once
// Turning a polled answer or an event-stream text of a camera or I/O device
// into the state of one virtual input, by the camera's make, the event kind
// (0 input, 1 motion, 2 output), the input, window or output number n and,
// for some makes, the model's HTTP API generation. A text that cannot be read
// gives no state (nullopt): the input keeps what it had.
#include <QString>

#include <optional>

namespace mrv::zennor {

enum EventKind { kInput = 0, kMotion = 1, kOutput = 2 };

struct SourceInfo {
    QString make;       // brand key of the camera record ("AXIS", "SONY" ...)
    int kind = kInput;  // event kind
    int n = 0;          // input, window or output number
    int api = 2;        // HTTP API generation of the model
    QString model;      // model name of the record
    int channels = 1;   // the record's channel count (num)
    bool ioDevice = false; // an I/O device answers with the bare number
};

// The value after `separator` that follows `key` (found without case from
// the start of the text; an empty key: the first separator), up to the next
// LF; a CR before the LF stays. Empty when the key or separator is missing.
QString GetValueAfter(const QString& text, QChar separator, const QString& key);
// The text between the first <tag> and the first </tag> (without case).
std::optional<QString> GetXmlTagValue(const QString& text, const QString& tag);
// "a#b#c" of the named children of the InputPortEntry elements of a
// DeviceInfo document; nullopt when the document is not one or lists none.
std::optional<QString> GetIOPortStatus(const QString& text, const QString& names);

// The state a polled answer gives.
std::optional<int> ParseAnswer(const SourceInfo& source, const QString& answer);
// The state an event-stream text gives.
std::optional<int> ParseStreamText(const SourceInfo& source, const QString& text);

} // namespace mrv::zennor
