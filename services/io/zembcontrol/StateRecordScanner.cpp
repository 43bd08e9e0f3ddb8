#include "mrv/netzemb/StateRecordScanner.h"

#include <algorithm>

namespace mrv::netzemb {

StateRecordScanner::StateRecordScanner(std::string startMarker, std::string endMarker)
    : start_(std::move(startMarker))
    , end_(std::move(endMarker))
{
}

StateRecordScanner::Result StateRecordScanner::next(std::string& record)
{
    if (!open_) {
        const std::size_t at = buffer_.find(start_);
        if (at == std::string::npos) {
            // Keep what may be the beginning of a marker cut by the read.
            const std::size_t keep = start_.empty() ? 0 : start_.size() - 1;
            if (buffer_.size() > keep)
                buffer_.erase(0, buffer_.size() - keep);
            return Result::NeedMore;
        }
        buffer_.erase(0, at);
        open_ = true;
        searched_ = 0;
    }
    const std::size_t from = searched_ > end_.size() ? searched_ - end_.size() : 0;
    const std::size_t at = buffer_.find(end_, from);
    if (at == std::string::npos) {
        searched_ = buffer_.size();
        return buffer_.size() >= kRecordLimit ? Result::Overflow : Result::NeedMore;
    }
    const std::size_t length = at + end_.size();
    if (length >= kRecordLimit)
        return Result::Overflow;
    record.assign(buffer_, 0, length);
    // Empty markers must not hold the scan at one place.
    buffer_.erase(0, std::max<std::size_t>(length, 1));
    open_ = false;
    return Result::Record;
}

std::string StateRecordScanner::stateText(std::string_view record, std::size_t endMarkerLength)
{
    const std::size_t cut = endMarkerLength + 2;
    const std::size_t length = record.size() > cut ? record.size() - cut : 0;
    return std::string(record.substr(0, std::min<std::size_t>(length, 999)));
}

} // namespace mrv::netzemb
