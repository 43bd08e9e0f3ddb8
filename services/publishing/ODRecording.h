#pragma once
// On-demand recordings: the service records a camera for a remote client on
// a recording control of its own, for as long as the client keeps asking.
// The controls form an array indexed from 0; element 0 always exists and is
// reused when idle, further elements are made at the lowest free index and
// removed once stopped. Each element carries a keep-alive countdown: 10 at
// the start and at every keep-alive, one less every tick (10 s), and the
// recording is stopped when it runs out, so a recording nobody keeps alive
// ends 90 to 100 s after its start or its last keep-alive.
//
// The recordings are ordinary ones of the suite (file set and recs row of
// the recording control); they stay after the element is gone. Everything
// runs on the service's thread.
#include "FrameSource.h"
#include "ctrlRecording.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mrv::lindqvar {

class ODRecording {
public:
    // The camera control of a camera for an element about to start; null
    // when the process cannot host one (the start then fails).
    using FrameSourceFactory = std::function<std::unique_ptr<recording::FrameSource>(std::int32_t camera)>;
    // What every control gets when it is made (log, texts, relay address).
    using ControlSetup = std::function<void(recording::ctrlRecording&)>;

    // `connection` names the open QSqlDatabase of the shared database.
    ODRecording(QString connection, FrameSourceFactory factory, ControlSetup setup);
    // Stops every recording still running.
    ~ODRecording();
    ODRecording(const ODRecording&) = delete;
    ODRecording& operator=(const ODRecording&) = delete;

    // The most elements that exist at once: each records on threads of its
    // own, and clients start them.
    static constexpr std::size_t kMaxElements = 32;

    // Starts a recording: its recording id, or -1 when it could not start
    // (no element, every element in use, or the control failed at once).
    std::int32_t StartRecording(std::int32_t p_Cam, std::uint8_t p_Res, std::uint8_t p_FR, std::uint8_t p_comp,
                                bool p_audio, std::uint8_t p_StreamType, std::uint8_t p_RecType,
                                const QString& p_Description, const QString& p_path, const QString& p_IKAudURL,
                                bool p_UseDispatcher);
    // Stops the first element recording `p_RecID`; 0 whether or not there
    // was one.
    std::int32_t StopRecording(std::int32_t p_RecID);
    // Restarts the countdown of every running element recording `id`; a
    // stopped one is not revived. Always 0.
    std::int32_t KeepAliveRecording(std::int32_t id);
    // Stops every element not stopped yet and removes all but element 0
    // (the service's end).
    void StopAll();

    // The control of an index, or null; its countdown (nullopt: stopped by
    // a client or never started).
    recording::ctrlRecording* element(int index) const;
    std::optional<int> countdown(int index) const;
    std::size_t elementCount() const { return elements_.size(); }

    // The keep-alive tick (10000 ms; MORVANE_ODREC_TICK_MS shortens it for
    // tests) and the removal of stopped elements.
    void tmrODRecKeepAlive_Timer();
    void tmrDeleteProcs_Timer();

private:
    struct Element {
        std::unique_ptr<recording::FrameSource> source; // outlives the control that uses it
        std::unique_ptr<recording::ctrlRecording> control;
        std::optional<int> countdown;
    };
    Element& load(int index);
    // Element 0 when idle, else a new element at the lowest free index.
    Element& takeElement();
    void stopElement(Element& e);

    QString connection_;
    FrameSourceFactory factory_;
    ControlSetup setup_;
    std::map<int, Element> elements_;
    QTimer tmrODRecKeepAlive_;
    QTimer tmrDeleteProcs_;
};

} // namespace mrv::lindqvar
