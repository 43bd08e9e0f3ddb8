#pragma once
// The camera control: a widget that shows one camera live. The host sets the
// stream address, credentials and make and calls Play; the control runs the
// pipeline (stream client, parser, decoder, filters, renderer) on threads of
// its own and raises its events as Qt signals on the widget's thread. Every
// pipeline thread waits until the widget's thread has handled a frame's
// notification, so the host's handlers pace the stream.
#include "MorvaneCamControl/CDataObj.h"
#include "MorvaneCamControl/CamCtrlRules.h"

#include "mrv/fennimore/MRV_Fennimore.h"
#include "MorvaneCamControl/EventSet.h"
#include "MorvaneCamControl/FilterSettings.h"
#include "MorvaneCamControl/KeptFrame.h"
#include "MorvaneCamControl/MetaDataQueue.h"
#include "MorvaneCamControl/ReconnectBackoff.h"
#include "MorvaneCamControl/StreamConfig.h"
#include "MorvaneCamControl/Talkback.h"
#include "mrv/orwenna/Orwenna.h"
#include "mrv/pesgrove/FrameHeader.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::drevanta {
class MRV_Drevanta;
}
namespace mrv::pellworth {
class MRV_Pellworth;
}
namespace mrv::pesgrove {
class MRV_Pesgrove;
}
namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::audio {
class AudioParser;
class AudioDecoder;
class AudioRenderer;
}
namespace mrv::varnock {
class MRV_Varnock;
class MRV_FIAudioLevelDetection;
}

namespace mrv::camctrl {

constexpr long S_OK_ = 0;
constexpr long S_FALSE_ = 1;

class CMorvaneCamCtrl : public QWidget, private mrv::orwenna::OrwennaWindow {
    Q_OBJECT
public:
    // How hosts name the control.
    static constexpr const char* kClsid = "{73A49119-E475-4EB2-86F8-F86109B3843E}";
    static constexpr const char* kProgId = "MorvaneCamControl.MorvaneCamCtrl.1";
    static constexpr const char* kVersionIndependentProgId = "MorvaneCamControl.MorvaneCamCtrl";
    // Size of a control that was never sized, in HIMETRIC (0.01 mm).
    static constexpr int kDefaultExtent = 5080;

    explicit CMorvaneCamCtrl(QWidget* parent = nullptr);
    ~CMorvaneCamCtrl() override;

    // The control's saved form, as a host keeps it with its own layout: the
    // extent (_cx, _cy in HIMETRIC) and then MediaUserName, MediaPassword,
    // MediaURL, NetworkTimeout, PTZControlURL, AutoStart, Reconnect, Brand,
    // Audio, AudioReceiveURL, FlipVertical, Volume, Mute, Overlay, RenderMode,
    // AudioPlayback, in this order. The password keeps its place but is
    // always written empty; a password found in saved data is read back.
    void Save(QDataStream& out) const;
    // False (nothing changed) when the data is cut short or unreadable.
    bool Load(QDataStream& in);
    // The same as named values (a property bag); missing names keep their
    // value.
    QVariantMap SaveToBag() const;
    void LoadFromBag(const QVariantMap& bag);

    // Properties.
    QString MediaType() const { return mediaType_; }
    void setMediaType(const QString& v) { mediaType_ = v; }
    QString MediaUserName() const { return user_; }
    void setMediaUserName(const QString& v) { user_ = v; }
    QString MediaPassword() const { return password_; }
    void setMediaPassword(const QString& v) { password_ = v; }
    QString MediaURL() const { return mediaUrl_; }
    void setMediaURL(const QString& v);
    std::int32_t NetworkTimeout() const { return timeout_; }
    void setNetworkTimeout(std::int32_t v) { timeout_ = v; }
    QString PTZControlURL() const { return ptzUrl_; }
    void setPTZControlURL(const QString& v) { ptzUrl_ = v; }
    short AutoStart() const { return autoStart_; }
    void setAutoStart(short v) { autoStart_ = v; }
    short Reconnect() const { return reconnect_; }
    void setReconnect(short v) { reconnect_ = v; }
    std::int32_t Brand() const { return brand_; }
    void setBrand(std::int32_t v) { brand_ = v; }
    short Audio() const { return audio_; }
    void setAudio(short v) { audio_ = v; }
    QString AudioReceiveURL() const { return audioReceiveUrl_; }
    void setAudioReceiveURL(const QString& v) { audioReceiveUrl_ = v; }
    short FlipVertical() const { return flipV_; }
    void setFlipVertical(short v);
    short FlipHorizontal() const { return flipH_; }
    void setFlipHorizontal(short v);
    std::int32_t Volume() const { return volume_; }
    void setVolume(std::int32_t v);
    short Mute() const { return mute_; }
    void setMute(short v);
    short Overlay() const { return overlay_; }
    void setOverlay(short v) { overlay_ = v; }
    std::int32_t RenderMode() const { return renderMode_; }
    void setRenderMode(std::int32_t v);
    short AudioPlayback() const { return audioPlayback_; }
    void setAudioPlayback(short v) { audioPlayback_ = v; }
    QString AudioTransmitURL() const { return transmitUrl_; }
    void setAudioTransmitURL(const QString& v);
    std::int32_t TransmitVolume() const { return transmitVolume_; }
    void setTransmitVolume(std::int32_t v);
    short AudioTransmitMute() const { return transmitMute_; }
    void setAudioTransmitMute(short v);
    QString Dispatcher() const { return dispatcher_; }
    void setDispatcher(const QString& v);
    short OLEDropMode() const { return dropMode_; }
    // Non-zero: the control takes drops and raises OLEDragOver and
    // OLEDragDrop.
    void setOLEDropMode(short v);
    QString HTTPProxy() const { return proxy_; }
    void setHTTPProxy(const QString& v) { proxy_ = v; }
    short Buffering() const { return buffering_; }
    void setBuffering(short v) { buffering_ = v; }
    // Diagnostics: a stream client code and transport type that replace the
    // ones derived from Brand and the address scheme (0 keeps the rule).
    void setStreamClient(std::int32_t code, std::int32_t transport)
    {
        clientOverride_ = code;
        transportOverride_ = transport;
    }
    // False: the host is in design mode (no play on MediaURL, no commands).
    void setUserMode(bool on) { userMode_ = on; }
    // A host that keeps frames as received (decoding off through filter 11,
    // not a snapshot) may take them here instead: the tap is called on the
    // stream's receiving thread with each frame, its time stamp in ms and
    // its type, in stream order, and OnNewImage is not raised for them. The
    // pipeline does not wait for the host, so the tap must not block for
    // long; it may wait while stopRequested() is false. Set before Play.
    //
    // With EveryFrame the tap also sees the frames that the control decodes
    // and shows (a window that records what it shows), each one before its
    // OnNewImage; GetCurrentImage(0) then gives the same bytes. OnNewImage
    // stands for the latest picture only, so a host that must keep every
    // frame takes them here.
    using FrameTap = std::function<void(const std::uint8_t* data, int length, long timestampMs, int frameType)>;
    enum class TapMode { KeptFrames, EveryFrame };
    void setFrameTap(FrameTap tap, TapMode mode = TapMode::KeptFrames)
    {
        tap_ = std::move(tap);
        tapEveryFrame_ = mode == TapMode::EveryFrame;
    }
    // Sees every audio block as received (before OnNewAudio, on the
    // receiving thread): OnNewAudio stands for the latest block only, and
    // does not hold the stream while sound is neither played nor measured,
    // so a host that must keep every block takes them here. Set before Play.
    using AudioTap = std::function<void(const std::uint8_t* data, int length)>;
    void setAudioTap(AudioTap tap) { audioTap_ = std::move(tap); }
    // Stop has begun: a tap that waits must return.
    bool stopRequested() { return events_.isSet(stopEv_); }

    // Methods.
    void Play();
    void Stop();
    long GetCurrentImage(long format, QVariant* buffer, long* size);
    long GetCurrentImageWithTimestamp(long format, QVariant* buffer, long* size, long* timestamp);
    long GetCurrentImageRegion(long format, QVariant* buffer, long* size, long left, long top, long width, long height);
    long GetCurrentImageRegionWithTimestamp(long format, QVariant* buffer, long* size, long left, long top,
                                            long width, long height, long* timestamp);
    void SetImage(const QVariant& buffer, long size);
    void SetDesthWnd(long);
    short AddFilter(short id);
    short RemoveFilter(short id);
    short SetFilterProps(short id, const QVariant& props);
    void Equalize(double level);
    void AdjustLevels(short black, short white, double gamma);
    long GetCurrentAudio(QVariant* buffer);
    long GetCurrentAudioWithTimestamp(QVariant* buffer, long* timestamp);
    short GetAudioFormat();
    long InitializeDecoder(const QVariant& config, long codec);
    long Decode(const QVariant& frame, long frameType);
    // For a host that decodes pushed frames on a thread of its own: the
    // picture the frame path's decoder would write (its colour code and
    // size; false before the first picture set the control up), and the
    // showing of such a picture, which then takes the path a picture of
    // Decode takes (filters, window, read-outs). ShowPicture gives 0 when
    // shown, -1 when the picture is not of that colour and size or the
    // control is not fed by its host. The host's thread only.
    bool PictureInput(int& colour, int& width, int& height) const;
    long ShowPicture(const std::uint8_t* picture, int pitch, int colour, int width, int height);

    // Inspection.
    bool hasStillImage() const { return !still_.isNull(); }
    bool streamStarted() const { return started_.load(); }
    // The back-off delay of the next failed attempt, and the quick retries
    // left after a break of a stream that showed pictures.
    int reconnectDelay() const { return backoff_.delay(); }
    int quickRetries() const { return backoff_.quickRetries(); }
    // Broken-connection notifications posted and not yet handled.
    int queuedBreaks() const { return queuedBreaks_.load(); }
    bool talkbackRestartPending() const { return talkTimer_.isActive(); }
    std::uint32_t wantedFilters() const { return filters_.wanted(); }
    QByteArray keptProps(short id) const { return filters_.kept(id); }
    MotionPacing motionPacing() const { return filters_.motion(); }
    // The picture the window shows (RGB32), empty before the first frame.
    QImage shownImage() const;
    // Bytes of PCM handed to the audio player since Play (0 without one).
    std::int64_t audioPlayed() const;
    bool talkbackRunning() const { return talk_.running(); }
    bool audioLevelFilter() const { return level_ != nullptr; }
    bool audioOnlySource() const { return audioClient_ != nullptr; }
    // The renderer type of the last set-up (-1 before one), and whether the
    // deinterlacer is in the chain.
    int rendererKind() const { return rendererKind_; }
    bool hasDeinterlacer() const;
    mrv::falloway::CCamQuery* cameraQuery() const { return query_.get(); }

signals:
    void OnNewImage();
    void OnConnectionBroken();
    void OnConnectionFailed();
    void OnDoubleClick(int nButton, int nShiftState, int fX, int fY);
    void OnMouseDown(int nButton, int nShiftState, int fX, int fY);
    void OnMouseUp(int nButton, int nShiftState, int fX, int fY);
    void OnMouseMove(int nButton, int nShiftState, int fX, int fY);
    void OnMouseWheel(int nShiftState, int zDelta, int fX, int fY);
    void OnNewAudio();
    void OnMetaData(short Id, const QByteArray& data, short datasz);
    void OnInfo(short InfoType, const QVariant& Info);
    // During a drag: the data, the effect the host may change (1 copy, 2 move,
    // 4 link, 0 none), button and shift state (0), the point in screen
    // coordinates, the state (0).
    void OLEDragOver(mrv::camctrl::CDataObj* Data, int* Effect, short Button, short Shift, float X, float Y,
                     short State);
    void OLEDragDrop(mrv::camctrl::CDataObj* Data, int* Effect, short Button, short Shift, float X, float Y);

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum Message { kConnectionFailed = 1034, kConnectionBroken = 1035, kNewAudio = 1037, kMetaData = 1038,
                   kInfo = 1039, kNewImage = 1122, kPictureSeen = 1123 };

    // OrwennaWindow
    void ClientSize(int& width, int& height) override;
    std::uint8_t* Canvas(int width, int height, int& pitch) override;
    void Present(const std::uint8_t* rgb32, int width, int height, int pitch) override;

    void restart();
    void postMessage(int message, long param = 0);
    // A notification of the frame path: posted from pipeline threads, kept
    // for deliverDirect when the frame path runs on the control's thread.
    void notify(int message, long param = 0);
    bool onOwnThread() const;
    void deliverDirect();
    void handleMessage(int message, long param);
    void connectionFailed();
    void connectionBroken();
    void armReconnect();
    void trace(const char* text) const;

    // Connection thread and stream control.
    static void connectionThread(CMorvaneCamCtrl* self);
    int runConnection();
    static std::int32_t streamControl(void* user, std::int32_t event, std::int32_t channel);
    static void frameSink(void* user, void* data, int length, int timestamp);
    static int infoSink(int code, const char* text, void* user);

    // Frame path.
    // A decoder for the stream's format, reporting to this control, or null.
    mrv::pesgrove::MRV_Pesgrove* newDecoder(int format);
    void framePath(const std::uint8_t* data, int length, int timestamp);
    bool firstFrame(const std::uint8_t* data, int length, int codec, int frameType);
    int setUpRenderer(const std::uint8_t* config, int length);
    int rendererType();
    void applyFilterUpdate();
    // Gives a live filter its props block under the filter lock.
    void propsToLive(int slot, const void* props, int size);
    // Hands the chain's queued records to the host: from a pipeline thread
    // one at a time, on the control's thread once the host's call is done.
    void deliverMetaData(MetaDataQueue::Chain chain);
    std::int16_t mirrorMode() const { return FilterSettings::mirrorMode(flipV_ != 0, flipH_ != 0); }
    bool lockOrStop(std::timed_mutex& m);
    // m.try_lock_for(wait), in a form the thread checker sees as a lock.
    static bool tryLockFor(std::timed_mutex& m, std::chrono::milliseconds wait);
    int streamCodec() const;
    bool pictureVisible() const;
    bool tapTakesFrames() const;
    void keepSnapshot();
    void regionPixels(std::uint8_t* out, const Region& r);

    // Audio.
    static void audioSink(void* user, const void* data, int length, int timestamp);
    void stopTalkback();
    void armTalkbackRestart();

    // Mouse.
    void runPtz(const PtzCommand& command);
    // With the dewarp filter, clicks (zDelta 0) and wheel turns steer its
    // views; false when there is no dewarp filter.
    bool steerDewarp(int x, int y, int zDelta);
    void sendPending();

    // Properties.
    QString mediaType_, user_, password_, mediaUrl_, ptzUrl_, audioReceiveUrl_, transmitUrl_, dispatcher_, proxy_;
    std::int32_t timeout_ = 30000;
    short autoStart_ = 0, reconnect_ = 0, audio_ = 0, flipV_ = 0, flipH_ = 0, mute_ = 0, overlay_ = -1;
    short audioPlayback_ = -1, transmitMute_ = 0, dropMode_ = 0, buffering_ = 0;
    std::int32_t brand_ = 0, volume_ = 100, transmitVolume_ = 100;
    std::atomic<std::int32_t> renderMode_{RM_DDRAW};
    bool relay_ = false;
    std::int32_t clientOverride_ = 0, transportOverride_ = 0;
    bool userMode_ = true;

    // Pipeline.
    FrameTap tap_;
    AudioTap audioTap_;
    bool tapEveryFrame_ = false;
    // The tap took this connection's first picture.
    std::atomic<bool> tapPictureSeen_{false};
    mrv::drevanta::MRV_Drevanta* client_ = nullptr;
    mrv::pellworth::MRV_Pellworth* parser_ = nullptr;
    mrv::pesgrove::MRV_Pesgrove* decoder_ = nullptr;
    mrv::orwenna::MRV_Orwenna* renderer_ = nullptr;
    // Whether renderer_ is set, for paints on the UI thread: the frame
    // thread replaces the renderer while they run.
    std::atomic<bool> hasRenderer_{false};
    mrv::pesgrove::FrameHeader header_{};
    // The decoder's picture before the filters (header_ is what they hand out).
    mrv::pesgrove::FrameHeader inputHeader_{};
    std::thread connThread_;
    std::atomic<bool> connThreadDone_{true};
    // The connection thread got through its connects (it may be starting
    // the clients); set under connectedLock_ unless Stop has begun. The
    // connection thread also hands over parser_ and aparser_ under it: the
    // host's thread (Stop, GetAudioFormat) reads them while that thread
    // may still be making them.
    std::mutex connectedLock_;
    bool connected_ = false;
    std::chrono::steady_clock::time_point halfSecond_{};
    std::int32_t vcodec_ = 28;
    int rendererKind_ = -1;

    std::atomic<bool> stopping_{true};
    std::atomic<bool> pushed_{false};
    std::atomic<bool> snapshot_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> rendererReady_{false};
    std::atomic<bool> noVideoDecoding_{false};
    std::atomic<bool> keepDecoding_{false};
    bool lastVisible_ = true;
    std::atomic<bool> visible_{false};
    std::atomic<int> clientW_{0}, clientH_{0};
    int pushedCodec_ = 0;
    int pushedFrameType_ = 0;
    bool noDisplay_ = false;
    bool configPending_ = false;
    // A host call's frame path gave a picture (or needed none).
    std::atomic<bool> pictureOut_{false};
    bool reinitRetry_ = false;
    ReconnectBackoff backoff_;

    // Its lock also keeps the frame path's store out while a failure
    // handler runs.
    KeptFrame lastFrame_;
    // Set up with renderer kind 1 (render mode 1): read-outs under render
    // mode 0, and read-outs of RGB pictures, give nothing.
    bool intermediate_ = false;
    // The last picture was shown from the decoder, which still holds it: the
    // renderer's buffer has it only after a read-out wrote it there.
    bool pictureKept_ = false;
    // Under sampleLock_.
    StreamConfig streamConfig_;
    QString lastInfo_;
    QImage still_;
    mutable std::mutex shownLock_;
    QImage shown_;
    // The image the renderer draws the next picture into; it changes places
    // with shown_ when the picture is presented.
    QImage canvas_;

    // Audio.
    // The audio-only source (raw PCM from its own address), when the audio
    // receive address names one.
    mrv::drevanta::MRV_Drevanta* audioClient_ = nullptr;
    mrv::audio::AudioParser* aparser_ = nullptr;
    mrv::audio::AudioDecoder* adecoder_ = nullptr;
    mrv::audio::AudioRenderer* arenderer_ = nullptr;
    std::mutex audioCopyLock_;
    std::vector<std::uint8_t> lastAudio_;
    long lastAudioTs_ = 0;
    bool haveAudio_ = false;
    QTimer talkTimer_;

    // Filters. The wanted set and the settings change on the host's thread
    // and are read by the frame path: both sides hold filterLock_.
    FilterSettings filters_;
    std::chrono::steady_clock::time_point lastAnalysed_{};
    bool deinterlace_ = false;
    // The chain lives as long as the control; the filter objects in it are
    // created and destroyed by the renderer set-up. One slot per filter in
    // the order they are appended, the deinterlacer last.
    mrv::fennimore::MRV_Fennimore chain_;
    std::array<std::unique_ptr<mrv::fennimore::IVideoFilter>, 12> slots_{};
    bool chainReady_ = false;
    // The audio chain lives as long as the control; its level filter is
    // created and destroyed by AddFilter / RemoveFilter (id 20).
    std::unique_ptr<mrv::varnock::MRV_Varnock> achain_;
    std::unique_ptr<mrv::varnock::MRV_FIAudioLevelDetection> level_;
    // Notifications of frames the host pushed on the control's thread,
    // handed out once the frame is done and no lock is held.
    struct Direct {
        int message;
        long param;
        std::vector<std::uint8_t> record;
    };
    std::vector<Direct> direct_;
    // Counts Stop calls: notifications posted before the last Stop are
    // dropped when they arrive.
    std::atomic<unsigned> session_{0};
    std::atomic<int> queuedBreaks_{0};

    // Synchronisation.
    EventSet events_;
    EventSet::Event stopEv_{true, true};
    EventSet::Event connectReady_{false, true};
    EventSet::Event imageHandled_{true, true};
    EventSet::Event audioHandled_{false, false};
    std::timed_mutex sampleLock_;
    std::recursive_mutex playLock_;
    std::recursive_mutex filterLock_;
    // After the events they wait on.
    MetaDataQueue metaData_{events_, stopEv_, [this] { postMessage(kMetaData); }};
    // A failed send arms a restart.
    Talkback talk_{events_, stopEv_, [this] { armTalkbackRestart(); }, [this](const char* text) { trace(text); }};

    QTimer reconnectTimer_;
    QTimer pendingTimer_;
    std::string pending_;
    std::unique_ptr<mrv::falloway::CCamQuery> query_;
    CDataObj dataObj_;
};

} // namespace mrv::camctrl
