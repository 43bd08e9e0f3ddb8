#pragma once
// Cuts the records out of a text stream: a record begins with the first byte
// of the start marker and ends with the last byte of the next end marker
// (searched from the record's first byte); bytes outside records are
// skipped. Markers split between two reads are found.
#include <cstddef>
#include <string>
#include <string_view>

namespace mrv::netzemb {

class StateRecordScanner {
public:
    // A record that reaches this many bytes breaks the stream.
    static constexpr std::size_t kRecordLimit = 10000;

    StateRecordScanner(std::string startMarker, std::string endMarker);

    void feed(std::string_view bytes) { buffer_.append(bytes); }

    enum class Result { NeedMore, Record, Overflow };
    // The next complete record, in `record`, markers included.
    Result next(std::string& record);

    // The text handed to the owner: the record without the end marker and
    // the two bytes before it (the line end of the last line), at most
    // 999 bytes.
    static std::string stateText(std::string_view record, std::size_t endMarkerLength);

private:
    std::string start_, end_;
    std::string buffer_;      // when a record is open, it begins at buffer_[0]
    bool open_ = false;
    std::size_t searched_ = 0; // bytes of an open record already searched
};

} // namespace mrv::netzemb
