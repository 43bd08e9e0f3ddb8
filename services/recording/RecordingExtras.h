#pragma once
// State of a recording control beside its camera task: the text-event
// subscription, the pre-alarm retrieval with its transfer, the camera record
// used for the companion files and privileges, and the language texts.
#include "InetTransfer.h"
#include "PreAlarm.h"

#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"

#include "TextEventReceiver.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mrv::recording {

struct RecordingExtras {
    // The process's text-event channel for messengerPort, and this control's
    // subscription to it while its recording is open.
    std::shared_ptr<TextEventReceiver> textChannel;
    TextEventReceiver::Subscription textEvents;
    std::optional<bool> textInFile;
    int messengerPort = 0;
    int msgType = 0;
    QByteArray msgData;
    std::function<QString(int)> texts;

    std::unique_ptr<InetTransfer> inetPrealarm;
    std::unique_ptr<C_PreAlarm> preAlarm;
    // The camera's clip is ready but the recording had no frame yet.
    bool clipPending = false;

    // The camera record over a connection of its own to the shared file.
    brennix::C_DBConnection dbConn;
    std::unique_ptr<brennix::C_DBCam> dbCam;

    bool useDispatcher = false;
};

} // namespace mrv::recording
