#include "mrv/pellworth/MRV_Pellworth.h"

#include "mrv/log/mrvlog.h"
#include "mrv/pellworth/RtpCommon.h"

namespace mrv::pellworth {

MRV_Pellworth::MRV_Pellworth() = default;

MRV_Pellworth::~MRV_Pellworth()
{
    mt_destroy();
}

int MRV_Pellworth::ParseSample()
{
    return 0;
}

int MRV_Pellworth::GetCurrentSampleInfo(int* type, void** extra)
{
    if (type)
        *type = current_type_;
    if (extra)
        *extra = current_extra_;
    return 0;
}

int MRV_Pellworth::ReceiveSample(void*, void*, int)
{
    return 0;
}

void MRV_Pellworth::SetOnNewSampleCallBack(PellworthSink sink, void* user)
{
    sink_ = sink ? sink : _onnewsample;
    user_ = user;
}

void MRV_Pellworth::stopBufferAndJoin()
{
    buffer_.StopBuffer();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();
}

int MRV_Pellworth::Initialize()
{
    StopDelivery();
    StartDelivery();
    return 0;
}

void MRV_Pellworth::StopDelivery()
{
    stop_ = true;
    if (thread_.joinable())
        stopBufferAndJoin();
}

void MRV_Pellworth::StartDelivery()
{
    stop_ = false;
    thread_ = std::thread(_thread, this);
}

int MRV_Pellworth::Stop()
{
    stop_ = true;
    if (!thread_.joinable())
        return 0;
    stopBufferAndJoin();
    return 0;
}

void MRV_Pellworth::mt_destroy()
{
    Stop();
}

int MRV_Pellworth::GetSampleFormat()
{
    return 5;
}

void MRV_Pellworth::SetUserSampleFormat(int format)
{
    user_sample_format_ = format;
}

std::int32_t MRV_Pellworth::_videocallback(void* user, void* header, void* data, std::int32_t length)
{
    auto* self = static_cast<MRV_Pellworth*>(user);
    if (self && !self->stop_)
        self->ReceiveSample(header, data, length);
    return 0;
}

void MRV_Pellworth::SetStreamParameters(int framesPerSecond, int clockRate, int payloadType, bool buffering)
{
    fps_ = framesPerSecond;
    clock_rate_ = clockRate;
    payload_type_ = payloadType;
    buffering_ = buffering;
}

void MRV_Pellworth::_thread(MRV_Pellworth* self)
{
    while (self->ParseSample() > 0) {
    }
    self->buffer_.StopBuffer();
}

int MRV_Pellworth::DeliverNext()
{
    for (;;) {
        CBufferedFrame* frame = buffer_.PullFrame();
        if (!frame)
            return -1;
        // An empty frame carries nothing to deliver: give the slot back and
        // go on with the next one.
        const bool delivered = Deliver(*frame);
        buffer_.ReleaseFrame(frame);
        if (delivered)
            return 1;
    }
}

bool MRV_Pellworth::Deliver(const CBufferedFrame& frame)
{
    if (frame.length <= 0 || !frame.data)
        return false;
    current_type_ = ReportedType(frame);
    const auto ms = static_cast<std::int64_t>(rtp::TicksToMs(frame.timestamp, clock_rate_));
    sink_(user_, frame.data, frame.length, static_cast<int>(ms));
    return true;
}

void MRV_Pellworth::SetDirectDelivery(bool on)
{
    if (on)
        buffer_.SetDirectHandler([this](CBufferedFrame* frame) {
            if (!stop_)
                Deliver(*frame);
        });
    else
        buffer_.SetDirectHandler(nullptr);
}

void MRV_Pellworth::ConfigureDefault()
{
    if (clock_rate_ != 0 && buffering_) {
        const CFrameBufferConfig c(1000, 0, clock_rate_);
        buffer_.Configure(&c);
    } else {
        const CFrameBufferConfig c(0, 1, clock_rate_);
        buffer_.Configure(&c);
    }
}

CBufferedFrame* MRV_Pellworth::TakeSlot()
{
    return buffer_.GetFreeFrame();
}

void MRV_Pellworth::RestartWith(CBufferedFrame*& slot)
{
    StopDelivery();
    ConfigureBuffer();
    if (slot)
        slot->Reset();
    else
        slot = TakeSlot();
    StartDelivery();
}

void DeletePellworth(MRV_Pellworth* parser)
{
    log::ilog_info("Deleting Video Parser\n");
    delete parser;
    log::ilog_info("Deleted Video Parser\n");
}

} // namespace mrv::pellworth
