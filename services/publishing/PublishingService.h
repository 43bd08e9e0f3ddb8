#pragma once
// Start-up and lifetime of the publishing service: log, command line,
// database, settings, language texts, then install, remove or run. Running,
// it waits for the disk monitor's start-up event, listens on the port of PORT or PUBPORT
// (900) and serves the remote command channel until SIGTERM.
#include "ODRecording.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace mrv::lindqvar {

inline constexpr const char* kServiceName = "lindqvar";
inline constexpr const char* kDisplayName = "Caldrix Pro Publish Service";

// The program, in the application `app` made by main: returns its exit
// code. `cameras` makes the camera controls of on-demand recordings (they
// need a widget application); without it every such start fails.
int runPublishingService(QCoreApplication& app, ODRecording::FrameSourceFactory cameras = {});

} // namespace mrv::lindqvar
